// Parameter lists of procedure headers, prototypes and procedure-pointer
// types. A refused parameter still leaves a placeholder on the procedure, so
// that the parameter numbers in later messages stay right.
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {

// Reads a parameter list and adds one symbol to the procedure for each parameter. parseParamList
// puts a method's hidden instance first, then calls parseParam until no ',' follows, a null comes
// back or a vararg ends the list. parseParam settles mode, name, dimensions, type, symbol and
// default in that order, because each step uses the earlier ones: a '(' fixes the mode, and the
// mode selects the type options. listDepth is shared by lists nested through procedure-pointer
// types.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
constexpr int kMaxDepth = 8;

// Parameter lists being read inside one another (a parameter's type may be a
// procedure-pointer type with its own list).
int listDepth = 0;

bool isDefaultDialect() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_ZQ; }
uint64_t warnFlags() { return uint64_t(cfgGetOption(CFG_OPT_WARNFLAGS)); }

// Skips the rest of a refused parameter: to its ',' or the list's ')'.
void skipParam() { parseSkipUntil(')', false, 0, true); }

// The parameters declared before this one, the hidden instance left out.
int64_t visibleParamCount(const Symbol* proc) {
  // The hidden instance is included in paramCount, so a method with a count of 3 has 2 visible
  // parameters.
  int64_t n = proc->proc.paramCount;
  if (proc->pattrib & SYM_PATTRIB_METHOD) n--;
  return n;
}

// A pointer keeps the base of its target, so ANY PTR must be ruled out separately from ANY.
bool isPlain(Dtype dtype, DataType base) { return dtypeBase(dtype) == base && !dtypeIsPtr(dtype); }

// Step 12 of a parameter: bases that cannot be passed as declared; each
// becomes a pointer to itself after ERR_ILLEGAL_SPECIFICATION.
void checkParamType(Symbol* proc, const std::string& name, Dtype* dtype, Symbol* subtype, int mode,
                    bool prototype, bool lengthGiven, bool dottedName) {
  if (dtypeIsPtr(*dtype)) return;
  switch (dtypeBase(*dtype)) {
    case DT_ANY:
      // ANY without a pointer is accepted only in a prototype and only when it is not passed
      // BYVAL.
      if (prototype && mode != PARAM_BYVAL) return;
      parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
      *dtype = dtypeAddrOf(*dtype);
      return;
    case DT_ZSTRING:
    case DT_WSTRING:
      // These strings pass as declared only without a fixed length and not BYVAL.
      if (mode != PARAM_BYVAL && !lengthGiven) return;
      parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
      *dtype = dtypeAddrOf(*dtype);
      return;
    case DT_FIXSTR:
      parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
      *dtype = dtypeAddrOf(*dtype);
      return;
    case DT_STRUCT:
      // The struct case reports the dotted name but leaves the type unchanged.
      if (!prototype && dottedName && subtype) parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
      return;
    default: return;
  }
}

// "..." as a parameter; the three periods are the current token.
Symbol* parseVarargParam(Symbol* proc, int callConv) {
  // The current token is the first period, so the next two are tested before any is consumed.
  if (lexLookAheadId(1, 0) != '.' || lexLookAheadId(2, 0) != '.') {
    parseParamError(proc, "...", ERR_ILLEGAL_SPECIFICATION, 1);
    parseSkipUntil(')', false, 0, false);
    return parseParamPlaceholder(proc, PARAM_VARARG);
  }
  for (int i = 0; i < 3; ++i) lexAdvance(0);
  // A variable part needs a declared parameter before it, and a method's hidden instance does not
  // count as one.
  if (visibleParamCount(proc) == 0) {
    diagError(ERR_VARARG_FIRST_PARAM);
    return parseParamPlaceholder(proc, PARAM_VARARG);
  }
  // Under cdecl the caller removes the arguments, and only the caller knows how many it passed.
  if (callConv != CALLCONV_CDECL) {
    diagError(ERR_VARARG_NOT_CDECL);
    return parseParamPlaceholder(proc, PARAM_VARARG);
  }
  return symAddParameter(proc, "", DT_NOTYPE, nullptr, 0, PARAM_VARARG, 0);
}

// The dimensions of an array parameter after its '(': ANY per dimension, or
// nothing for a count that is not known.
int64_t parseParamDims(Symbol* proc, const std::string& name) {
  // Empty parentheses mean a dimension count that is not known, stored as -1.
  if (lexAccept(')', 0)) return -1;
  int64_t dimCount = 0, hasBounds = 0;
  ParseBoundExprs table[PARSE_MAX_DIMS] = {};
  parseArrayDims(&dimCount, &hasBounds, table);
  // Bounds such as 1 TO 5 are refused, and the parameter then counts as one written with empty
  // parentheses.
  if (hasBounds) {
    parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
    dimCount = -1;
  }
  // A parameter keeps no bound expressions, so the trees are released whether or not they were
  // refused.
  for (auto& b : table) {
    if (b.lower) astDeleteTree(b.lower);
    if (b.upper) astDeleteTree(b.upper);
  }
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  return dimCount;
}

// "= default" or, for an array, "= ANY"; the '=' is current.
void parseParamInit(Symbol* proc, const std::string& name, Symbol* param) {
  lexAdvance(0);
  // An array parameter passed by descriptor cannot take a value as its default, only ANY, which is
  // recorded as a flag.
  if (param->param.paramMode == PARAM_BYDESC) {
    if (lexAccept(TK_ANY, kKw)) {
      param->stats |= SYM_STATS_PARAM_ANYINI;
    } else {
      parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 0);
      skipParam();
    }
    return;
  }
  AstNode* tree = parseParamDefault(proc, name.c_str(), param);
  if (tree) {
    symParamSetDefault(proc, param, tree);
  } else {
    parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 0);
    skipParam();
  }
}

}  // namespace

// With two parameters in place, offset 1 names the third before it is added; once it has been
// added the count is 3 and offset 0 gives the same number.
void parseParamError(Symbol* proc, const char* name, int32_t number, int32_t offset) {
  diagErrorAtParam(proc, int32_t(proc->proc.paramCount + offset), name, number);
}

void parseParamWarning(Symbol* proc, const char* name, int32_t number, int32_t offset) {
  diagWarningAtParam(proc, int32_t(proc->proc.paramCount + offset), name, number);
}

Symbol* parseParamPlaceholder(Symbol* proc, int mode) {
  // -1 asks for the module's default mode, as set by OPTION BYVAL for example.
  if (mode == -1) mode = cfgEnv.paramModeDefault;
  Dtype dtype = mode == PARAM_VARARG ? DT_NOTYPE : Dtype(DT_INTEGER);
  // An array placeholder gets a dimension count of -1, the same as empty parentheses.
  return symAddParameter(proc, "", dtype, nullptr, mode == PARAM_BYDESC ? -1 : 0, mode, 0);
}

AstNode* parseParamDefault(Symbol* proc, const char* name, Symbol* param) {
  int mode = param->param.paramMode;
  // Null tells parseParamInit to report the default and skip it.
  if (mode != PARAM_BYVAL && mode != PARAM_BYREF) return nullptr;
  if (isPlain(param->dtype, DT_ANY) || isPlain(param->dtype, DT_FWDREF)) {
    diagError(ERR_INCOMPLETE_TYPE);
    skipParam();
    // The error has already been reported and the text skipped, so a 0 is returned to keep
    // parseParamInit from doing both again.
    return astNewConstInt(0, DT_INTEGER, nullptr);
  }
  AstNode* tree = parseVarInitializer(param, 0x1, DT_NOTYPE, nullptr);
  if (!tree) return nullptr;
  astForgetBitfields(tree);
  // The compiler's own temporaries (a constructor's argument copies) are
  // made again at every call that takes the default.
  if (astTreeHasLocalVar(tree, SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED | SYM_ATTRIB_TEMP | SYM_ATTRIB_DESCRIPTOR)) {
    // The default is evaluated at the call, where a local variable of the declaring code cannot be
    // relied on.
    parseParamError(proc, name, ERR_LOCAL_SYMBOL_REF, 0);
    astTypeIniDelete(tree);
    return nullptr;
  }
  return tree;
}

// [BYVAL | BYREF] name [( [ANY {, ANY}] )] [AS type] [= default]  |  ...
Symbol* parseParam(Symbol* proc, int callConv, bool prototype) {
  if (lexPeekTokenId(0) == '.') return parseVarargParam(proc, callConv);

  int mode = PARAM_NONE;
  bool explicitMode = false;
  TokenId id = lexPeekTokenId(0);
  if (id == TK_BYVAL || id == TK_BYREF) {
    mode = id == TK_BYVAL ? PARAM_BYVAL : PARAM_BYREF;
    explicitMode = true;
    lexAdvance(kKw);
  }

  // The name; prototypes may leave it out or use a keyword for it.
  std::string name;
  bool hasName = false;
  switch (lexPeekTokenClass(0)) {
    case TC_NAME: hasName = true; break;
    case TC_KEYWORD:
    case TC_BUILTINKW:
      if (!prototype) {
        parseParamError(proc, lexTokenText(), ERR_ILLEGAL_SPECIFICATION, 1);
        skipParam();
        return parseParamPlaceholder(proc, mode ? mode : -1);
      }
      // A prototype takes a keyword as the parameter's name, except AS, which starts the type of
      // an unnamed one.
      hasName = lexPeekTokenId(0) != TK_AS;
      break;
    default:
      // Without any name a prototype may still go straight to the '(' of an array.
      if (!prototype || lexPeekTokenId(0) != '(') {
        parseParamError(proc, nullptr, ERR_ILLEGAL_SPECIFICATION, 1);
        skipParam();
        return parseParamPlaceholder(proc, mode ? mode : -1);
      }
      break;
  }

  // The outermost list runs at depth 0, so eight lists may nest and a parameter of the ninth is
  // refused before its type can recurse further.
  if (listDepth >= kMaxDepth) {
    diagError(ERR_RECURSION_TOO_DEEP);
    skipParam();
    return parseParamPlaceholder(proc, mode ? mode : -1);
  }

  Dtype suffixType = DT_NOTYPE;
  bool dottedName = false;
  if (hasName) {
    lexCheckSuffix(LEXCHECK_SUFFIXDIALECT);
    name = lexTokenText();
    // The suffix and the name belong to the current token, so both are saved before the advance.
    if (parseTokenHasSuffix()) suffixType = lexCurToken()->dtype;
    dottedName = name.find('.') != std::string::npos;
    lexAdvance(0);
  }

  int64_t dimCount = 0;
  if (lexAccept('(', 0)) {
    if (explicitMode) parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
    // Arrays are passed by descriptor, so this mode replaces even a BYVAL or BYREF that has just
    // been reported.
    mode = PARAM_BYDESC;
    dimCount = parseParamDims(proc, name);
  }

  bool implicitMode = false;
  if (mode == PARAM_NONE) {
    mode = cfgEnv.paramModeDefault;
    // Remembered because the default dialect chooses the mode again once the type is known.
    implicitMode = true;
    if (warnFlags() & CFG_WARN_PARAM) parseParamWarning(proc, name.c_str(), WARN_NO_BYREF_OR_BYVAL, 1);
  }

  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  bool lengthGiven = false;
  bool skipPending = false;
  uint64_t attrib = 0;
  if (lexPeekTokenId(0) != TK_AS) {
    if (isDefaultDialect()) {
      diagErrorLangOnly(DIALECT_DEFTYPES, ERR_DEFTYPE_ONLY_IN_LANG);
      // The skip is put off until the type is settled, so the refused parameter still gets its
      // symbol and its place in the count.
      skipPending = true;
    } else if (!hasName) {
      parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
      skipPending = true;
    }
    attrib |= SYM_ATTRIB_SUFFIXED;
    dtype = suffixType;
  } else {
    lexAdvance(kKw);
    // A type may come from a suffix or from AS, not both. The null returned here ends the whole
    // list.
    if (suffixType != DT_NOTYPE) {
      parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
      return nullptr;
    }
    int64_t options = TPF_STRING_NEEDS_PTR;
    if (mode == PARAM_BYREF) options = prototype ? TPF_BYREF | TPF_ALLOW_FWDREF : TPF_BYREF;
    int64_t length = 0;
    // Raised only around the type, the one place where another parameter list can begin.
    listDepth++;
    bool ok = parseDataType(&dtype, &subtype, &length, &lengthGiven, options);
    listDepth--;
    if (!ok) {
      parseParamError(proc, name.c_str(), ERR_ILLEGAL_SPECIFICATION, 1);
      // INTEGER stands in for the unreadable type, so the parameter can still be added.
      dtype = DT_INTEGER;
      subtype = nullptr;
      skipPending = true;
    } else if (mode == PARAM_BYVAL) {
      parseCheckAbstractUdt(dtype, subtype);
    }
    // Here the default mode depends on the type, so it can be chosen only now and replaces the one
    // taken from cfgEnv.
    if (isDefaultDialect() && implicitMode) mode = symDefaultParamMode(dtype);
  }

  // With neither AS nor a suffix, the type follows from the parameter's name.
  if (dtype == DT_NOTYPE) dtype = symGetDefType(name);
  // The skip ends at the ',' or ')', so a refused parameter's default is passed over and the test
  // for '=' below does not match.
  if (skipPending) skipParam();

  checkParamType(proc, name, &dtype, subtype, mode, prototype, lengthGiven, dottedName);

  // A prototype's names are dropped, so a repeated name there does not clash.
  Symbol* param = symAddParameter(proc, prototype ? "" : std::string_view(name), dtype, subtype, dimCount, mode,
                                  attrib);
  if (!param) {
    diagError(ERR_DUPLICATED_DEFINITION);
    return nullptr;
  }
  // With 8-byte pointers the limit is 32 bytes. The offset is 0 because the parameter is already
  // counted.
  if (!prototype && (warnFlags() & CFG_WARN_PEDANTIC4) && param->length > 4 * symPointerSize())
    parseParamWarning(proc, name.c_str(), WARN_TYPE_TOO_LARGE_BYVAL, 0);

  id = lexPeekTokenId(0);
  if (id == TK_EQ || id == TK_DBLARROW) parseParamInit(proc, name, param);
  return param;
}

void parseParamList(Symbol* ownerUdt, Symbol* proc, int callConv, bool prototype) {
  int64_t total = 0;
  if ((proc->pattrib & SYM_PATTRIB_METHOD) && ownerUdt) {
    symAddThisParam(ownerUdt, proc);
    // The instance is passed as a pointer, so it adds one pointer size to the total.
    total = symPointerSize();
  }
  // A header without parentheses is valid and has no visible parameters, just like one with an
  // empty pair.
  if (!lexAccept('(', 0)) return;
  if (lexAccept(')', 0)) return;
  for (;;) {
    Symbol* param = parseParam(proc, callConv, prototype);
    if (!param) break;
    total += param->length;
    // A vararg must come last: a ',' after it is not consumed and leads to the missing ')' error
    // below.
    if (param->param.paramMode == PARAM_VARARG) break;
    if (!lexAccept(',', 0)) break;
  }
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  // With 8-byte pointers the warning starts above 512 bytes for all parameters together.
  if (total > 64 * symPointerSize()) {
    if (proc->name) {
      diagWarning(WARN_PARAMS_TOO_LARGE, proc->name, DIAG_COMMA);
    } else {
      diagWarning(WARN_PARAMS_TOO_LARGE);
    }
  }
}
