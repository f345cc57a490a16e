// Procedure headers: everything after SUB, FUNCTION, CONSTRUCTOR,
// DESTRUCTOR, OPERATOR or PROPERTY up to the end of the header, for
// prototypes (DECLARE, members inside TYPE) and for definitions, which go on
// with the definition tail. Also the operator and property shape checks.
// A refused header returns null; a definition is never refused after its
// name was read (the tail registers it under an automatic name instead).
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {


// The header's texts; overwritten by the next header.
struct ProcHeaderState {
  // Filled by parseProcName for SUB, FUNCTION and PROPERTY only. It stays empty for constructors,
  // destructors and operators, and the definition tail is told whether it is empty.
  std::string name;
  // parseProcAlias returns a pointer into this string, so that pointer is good only until the next
  // header clears or overwrites it.
  std::string alias;
  bool blockSkipped;  // the refused definition's block was skipped here
};
ProcHeaderState hdr;

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

bool isStrLit(TokenId id) { return id == TK_STRLIT || id == TK_STRLIT_ESC || id == TK_STRLIT_NOESC; }

// The attributes a keyword implies by itself. A destructor is not marked overloaded. An operator
// does not get the METHOD bit here, because it may be global; parseProcHeader adds it once the
// owner is known.
uint64_t kindBits(TokenId kind) {
  switch (kind) {
    case TK_CONSTRUCTOR: return SYM_PATTRIB_METHOD | SYM_PATTRIB_CONSTRUCTOR | SYM_PATTRIB_OVERLOADED;
    case TK_DESTRUCTOR: return SYM_PATTRIB_METHOD | SYM_PATTRIB_DESTRUCTOR;
    case TK_OPERATOR: return SYM_PATTRIB_OPERATOR | SYM_PATTRIB_OVERLOADED;
    case TK_PROPERTY: return SYM_PATTRIB_PROPERTY | SYM_PATTRIB_METHOD | SYM_PATTRIB_OVERLOADED;
    default: return 0;
  }
}

// Counts from 1 and returns null when the list is shorter than index.
const Symbol* nthParam(const Symbol* proc, int index) {
  const Symbol* p = proc->proc.paramList.head;
  for (int i = 1; p && i < index; ++i) p = p->next;
  return p;
}

// Null and pointers answer false: a pointer to a UDT does not make an operator overloadable.
bool isUdtOrEnum(const Symbol* param) {
  if (!param || dtypeIsPtr(param->dtype)) return false;
  DataType base = dtypeBase(param->dtype);
  return base == DT_STRUCT || base == DT_ENUM;
}

// "No result" has two encodings, DT_NOTYPE and 0, and both must be tested.
bool hasResult(const Symbol* header) { return header->dtype != DT_NOTYPE && header->dtype != 0; }

// The text of the current string literal, without its quotes.
std::string literalText() { return lexTokenText(); }

// A result-type check: ERR_OP_INVALID_RESULT and false when the condition fails.
bool resultOk(bool ok) {
  if (!ok) diagError(ERR_OP_INVALID_RESULT, true);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Attribute prefixes and checks shared with the TYPE body

// [STATIC] | [CONST] [ABSTRACT | VIRTUAL]
void parseProcAttribPrefix(Symbol* udt, uint64_t* attrib, uint64_t* pattrib) {
  // STATIC returns at once, so CONST, ABSTRACT or VIRTUAL after it are left unread.
  if (lexPeekTokenId(0) == TK_STATIC) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    *attrib |= SYM_ATTRIB_STATIC;
    return;
  }
  if (lexPeekTokenId(0) == TK_CONST) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    *attrib |= SYM_ATTRIB_CONST;
  }
  TokenId id = lexPeekTokenId(0);
  if (id != TK_ABSTRACT && id != TK_VIRTUAL) return;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  // ABSTRACT always brings VIRTUAL along; parseCheckCtorAttribs depends on this pairing.
  uint64_t bits = id == TK_ABSTRACT ? SYM_PATTRIB_VIRTUAL | SYM_PATTRIB_ABSTRACT : SYM_PATTRIB_VIRTUAL;
  // The keyword is already consumed, so a type without a vtable costs one error and sets no bit.
  // With a null udt the bits are set unchecked, and parseProcHeader takes them away again from
  // non-members.
  if (udt && !(udt->stats & SYM_STATS_HASVTABLE)) {
    diagError(id == TK_ABSTRACT ? ERR_ABSTRACT_WITHOUT_OBJECT : ERR_VIRTUAL_WITHOUT_OBJECT);
    return;
  }
  *pattrib |= bits;
}

void parseCheckMemberNotStatic(uint64_t* attrib, uint64_t*) {
  // Like the checks that follow, this reports and then clears the bit, so later steps see a
  // consistent procedure and do not fail again for the same reason.
  if (!(*attrib & SYM_ATTRIB_STATIC)) return;
  diagError(ERR_MEMBER_CANNOT_BE_STATIC);
  *attrib &= ~uint64_t(SYM_ATTRIB_STATIC);
}

void parseCheckCtorAttribs(uint64_t*, uint64_t* pattrib) {
  // ABSTRACT is tested first because it comes with VIRTUAL set; the other order would report an
  // abstract constructor as merely virtual.
  if (*pattrib & SYM_PATTRIB_ABSTRACT)
    diagError(ERR_CTOR_ABSTRACT);
  else if (*pattrib & SYM_PATTRIB_VIRTUAL)
    diagError(ERR_CTOR_VIRTUAL);
  *pattrib &= ~uint64_t(SYM_PATTRIB_VIRTUAL | SYM_PATTRIB_ABSTRACT);
}

void parseCheckDtorAttribs(uint64_t*, uint64_t* pattrib) {
  // Only ABSTRACT is refused and removed. VIRTUAL stays, since a destructor may be virtual.
  if (!(*pattrib & SYM_PATTRIB_ABSTRACT)) return;
  diagError(ERR_DTOR_ABSTRACT);
  *pattrib &= ~uint64_t(SYM_PATTRIB_ABSTRACT);
}

void parseCheckCtorDtorConst(TokenId kind, uint64_t* attrib, uint64_t*) {
  if (!(*attrib & SYM_ATTRIB_CONST)) return;
  diagError(kind == TK_CONSTRUCTOR ? ERR_CTOR_CONST : ERR_DTOR_CONST);
  *attrib &= ~uint64_t(SYM_ATTRIB_CONST);
}

// word may be either the attrib or the pattrib set, as long as bit belongs to the same one.
void parseClearNonMemberAttrib(uint64_t* word, uint64_t bit, int32_t error) {
  if (!(*word & bit)) return;
  diagError(error, true);
  *word &= ~bit;
}

void parseErrorAtParam(Symbol* proc, int index, int32_t error) { diagErrorAtParam(proc, index, nullptr, error); }

// ---------------------------------------------------------------------------
// Header clauses

// LIB "name"
void parseProcLib() {
  if (lexPeekTokenId(0) != TK_LIB) return;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (!isStrLit(lexPeekTokenId(0))) {
    diagError(ERR_SYNTAX);
    return;
  }
  // Copied before lexAdvance, which moves on from the token that supplies the text. An empty
  // literal is reported but still consumed.
  std::string text = literalText();
  if (text.empty())
    diagError(ERR_EMPTY_LIB);
  else
    cfgAddLibrary(text);
  lexAdvance(0);
}

// ALIAS "name"
const char* parseProcAlias() {
  // Null means that no usable alias was given, whether the clause is absent, is not followed by a
  // literal, or is empty. Callers then fall back on the procedure's name.
  if (lexPeekTokenId(0) != TK_ALIAS) return nullptr;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (!isStrLit(lexPeekTokenId(0))) {
    diagError(ERR_SYNTAX);
    return nullptr;
  }
  hdr.alias = literalText();
  // A link name is taken as written: the assembler would read this one as
  // its own word, and Intel syntax has no quoting for it.
  parseCheckAliasText(hdr.alias);
  if (!hdr.alias.empty() && symNameClashesWithAsmWord(hdr.alias)) diagError(ERR_ALIAS_ASM_WORD);
  lexAdvance(0);
  if (hdr.alias.empty()) {
    diagError(ERR_EMPTY_ALIAS);
    return nullptr;
  }
  return hdr.alias.c_str();
}

// An explicit keyword wins, then the mode of the EXTERN block, then the caller's default, which
// itself falls back on the environment's setting and finally on CDECL.
int parseProcCallConv(int defaultConv, bool* isExplicit) {
  *isExplicit = false;
  int conv = defaultConv == CALLCONV_DEFAULT ? cfgEnv.defaultCallConv : defaultConv;
  if (conv <= 0) conv = CALLCONV_CDECL;
  const int stdcallConv = cfgEnv.stdcallConv ? cfgEnv.stdcallConv : int(CALLCONV_STDCALL_MS);
  TokenId id = lexPeekTokenId(0);
  bool keyword = true;
  switch (id) {
    case TK_PASCAL: conv = CALLCONV_PASCAL; *isExplicit = true; break;
    case TK_CDECL: conv = CALLCONV_CDECL; *isExplicit = true; break;
    case TK_STDCALL: conv = stdcallConv; *isExplicit = true; break;
    // Turned off by an option: the keyword is read and ignored.
    case TK_THISCALL:
      // With the option set, isExplicit stays false, so the EXTERN mode below still applies
      // although a keyword was written.
      if (!cfgGetOption(CFG_OPT_NOTHISCALL)) {
        conv = CALLCONV_THISCALL;
        *isExplicit = true;
      }
      break;
    case TK_FASTCALL:
      if (!cfgGetOption(CFG_OPT_NOFASTCALL)) {
        conv = CALLCONV_FASTCALL;
        *isExplicit = true;
      }
      break;
    default: keyword = false; break;
  }
  // Only a recognised keyword is consumed; otherwise the token belongs to the next clause.
  if (keyword) lexAdvance(LEXCHECK_SUFFIXWARN);
  if (*isExplicit) return conv;
  // The innermost EXTERN block decides what a header without a keyword gets.
  switch (parser.mangleMode) {
    case 1:
    case 4:
      // THISCALL survives because parseProcHeader passes it as the default for instance members
      // under mode 4; overwriting it with CDECL would undo that choice.
      if (conv != CALLCONV_THISCALL) conv = CALLCONV_CDECL;
      break;
    case 2: conv = stdcallConv; break;
    case 3: conv = CALLCONV_STDCALL_MS; break;
    default: break;
  }
  return conv;
}

void parseProcByrefResult(uint64_t* pattrib, bool allowed) {
  if (lexPeekTokenId(0) != TK_BYREF) return;
  // Even where BYREF is not allowed the keyword is read, so that the caller finds AS as the next
  // token.
  if (!allowed) diagError(ERR_SYNTAX);
  lexAdvance(LEXCHECK_SUFFIXWARN);
  *pattrib |= SYM_PATTRIB_RETURNS_BYREF;
}

// [OPTION ( "SSE" | "FPU" )] after a floating-point result.
int parseProcReturnMethod(Dtype dtype) {
  // Returns 1 for SSE, 0 for FPU and 2 when no choice was made. For a result that is not
  // floating-point, OPTION is left unread.
  if (symTypeInfo(dtype).dclass != DATACLASS_FLOAT || lexPeekTokenId(0) != TK_OPTION) return 2;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  int method = 2;
  if (!isStrLit(lexPeekTokenId(0))) {
    diagError(ERR_SYNTAX);
  } else {
    // Letter case and surrounding blanks do not matter: " sse " gives 1. Any other text gives 2
    // without an error.
    std::string text = symUcase(literalText());
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    // The npos case covers a literal that is empty or all blanks; substr with npos as its start
    // would throw.
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    if (text == "SSE") method = 1;
    else if (text == "FPU") method = 0;
    lexAdvance(0);
  }
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  return method;
}

// AS type [OPTION (...)]
void parseProcResultType(uint64_t*, uint64_t* pattrib, Symbol* header, bool isPrototype, Dtype* dtype,
                         Symbol** subtype) {
  // Must be called with AS as the current token, because it is skipped without a test. After this
  // call dtype and subtype hold a usable type even if an error was reported.
  lexAdvance(LEXCHECK_SUFFIXWARN);
  bool byref = (*pattrib & SYM_PATTRIB_RETURNS_BYREF) != 0;
  // A result by reference may name a type that is only forward-declared, but just in a prototype.
  // In a definition, a result by value asks parseDataType to insist on a pointer for strings.
  int64_t options = byref ? (isPrototype ? int64_t{TPF_BYREF | TPF_ALLOW_FWDREF} : int64_t{TPF_BYREF})
                          : (isPrototype ? int64_t{0} : int64_t{TPF_STRING_NEEDS_PTR});
  int64_t length = 0;
  bool lengthGiven = false;
  if (!parseDataType(dtype, subtype, &length, &lengthGiven, options)) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    *dtype = DT_INTEGER;
    *subtype = nullptr;
  }
  if (!dtypeIsPtr(*dtype)) {
    DataType base = dtypeBase(*dtype);
    // FIXSTR is refused in every case, ZSTRING when returned by value, and WSTRING when returned
    // by value in a definition only. A WSTRING prototype passes.
    bool badString = base == DT_FIXSTR || (base == DT_ZSTRING && !byref) ||
                     (base == DT_WSTRING && !byref && !isPrototype);
    if (badString) {
      // Only the base type is swapped for STRING; the remaining bits of the type, such as const,
      // are kept.
      diagError(ERR_FIXSTR_RESULT);
      *dtype = (*dtype & ~DT_BASE_MASK) | DT_STRING;
      *subtype = nullptr;
    } else if (base == DT_ANY) {
      // ANY has no value to return, so the result continues as a pointer to ANY.
      diagError(ERR_INVALID_DATA_TYPES);
      *dtype = dtypeAddrOf(*dtype);
    } else if (!byref && base == DT_VALIST) {
      int kind = symGetVaListKind(*dtype, *subtype);
      // Only these two kinds are refused by value; the type is then replaced by its address. Other
      // kinds pass unchanged.
      if (kind == VALIST_X86_64_SYSV || kind == VALIST_ARM) {
        diagError(ERR_INVALID_DATA_TYPES);
        *dtype = dtypeAddrOf(*dtype);
        *subtype = nullptr;
      }
    }
  }
  // Returning by reference creates no object, so an abstract UDT is only a problem for a result by
  // value.
  if (!byref) parseCheckAbstractUdt(*dtype, *subtype);
  header->proc.returnMethod = parseProcReturnMethod(*dtype);
}

bool parseProcNameCheck(bool hasOwner) {
  // Only looks at the token and never consumes it. True means that its text may serve as a name,
  // possibly after an error about periods.
  switch (lexPeekTokenClass(0)) {
    case TC_NAME:
      // A period inside a namespace is reported, yet the name is accepted so the header can be
      // read to its end.
      if (cfgDialectHas(DIALECT_PERIOD_NAMES) && symCurrentNamespace() != symGlobalNamespace() &&
          std::string_view(lexTokenText()).find('.') != std::string_view::npos)
        diagError(ERR_IDENTIFIER_PERIODS);
      return true;
    case TC_KEYWORD:
    case TC_OPERATOR:
      if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB) return true;
      diagError(ERR_DUPLICATED_DEFINITION);
      return false;
    case TC_BUILTINKW:
      // Built-in keywords may name a member, provided the header stands at scope level 0; ordinary
      // keywords and operators have no such exception.
      if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB || (hasOwner && symCtx().scopeLevel == 0)) return true;
      diagError(ERR_DUPLICATED_DEFINITION);
      return false;
    default:
      diagError(ERR_EXPECTED_IDENTIFIER);
      return false;
  }
}

Symbol* parseProcName(Symbol* owner, std::string* name, Dtype* suffix, bool refuseSuffix) {
  Symbol* existing = nullptr;
  // The lookup must come before the token is consumed, since it needs the token's text or its
  // symbol chain.
  if (owner) {
    existing = symChainFindByClass(symLookupAt(owner, lexTokenText(), false, false), SYM_PROC);
  } else {
    existing = symChainFindByClass(lexCurToken()->chain, SYM_PROC);
  }
  // A refused name is replaced by an automatic one, and tokens are dropped up to '(' or the end of
  // the statement. The parameter list can then be parsed normally, and no existing procedure is
  // reported back.
  if (!parseProcNameCheck(owner != nullptr)) {
    *name = symNewLabelName();
    *suffix = DT_NOTYPE;
    for (TokenId id = lexPeekTokenId(0); id != '(' && id != TK_EOL && id != TK_EOF && id != TK_STMTSEP;
         id = lexPeekTokenId(0))
      lexAdvance(0);
    return nullptr;
  }
  *name = lexTokenText();
  *suffix = lexCurToken()->dtype;
  // Cleared in the token as well as in the result, so neither the caller nor the lexer's next step
  // sees the refused type.
  if (refuseSuffix && *suffix != DT_NOTYPE) {
    diagError(ERR_INVALID_CHAR);
    *suffix = DT_NOTYPE;
    lexCurToken()->dtype = DT_NOTYPE;
  }
  lexAdvance(LEXCHECK_SUFFIXDIALECT);
  return existing;
}

void parseProcNaked(uint64_t* pattrib) {
  // NAKED is recognised by its text, in any letter case, rather than by a token of its own.
  if (symUcase(lexTokenText()) != "NAKED") return;
  lexAdvance(0);
  *pattrib |= SYM_PATTRIB_NAKED;
}

void parseProcOverride(Symbol* proc) {
  // The check runs for every procedure passed in, with or without the word OVERRIDE; the word only
  // adds the demand that something really is overridden.
  symCheckOverride(proc, false);
  TokenId id = lexPeekTokenId(0);
  if (id == TK_EOL || id == TK_EOF || id == TK_STMTSEP) return;
  if (symUcase(lexTokenText()) != "OVERRIDE") return;
  if (!symProcGetOverridden(proc)) diagError(ERR_NOT_OVERRIDING);
  lexAdvance(0);
}

// ---------------------------------------------------------------------------
// Operator and property shapes

bool parseIsCloneByValSelf(Symbol* owner, Symbol* header, int options) {
  // Detects a constructor or assignment that takes its own type by value: passing the argument
  // would itself need such a copy. Further parameters matter only if they lack a default, so
  // (BYVAL a AS T, b AS INTEGER = 0) matches while the same list without "= 0" does not.
  if (!owner) return false;
  const Symbol* p = header->proc.paramList.head;
  if ((options & PROCHDR_PROTOTYPE) && p) p = p->next;
  if (!p) return false;
  if (dtypeBasePtr(p->dtype) != DT_STRUCT || p->subtype != owner || p->param.paramMode != PARAM_BYVAL) return false;
  for (p = p->next; p; p = p->next)
    if (!p->param.defaultExpr) return false;
  return true;
}

// Works in three stages: number of parameters, kind of parameters, then result. The first failure
// is reported and gives false, after which the caller deletes the header. The header's dtype,
// subtype and pattrib must already be filled in.
bool parseOperatorHeaderCheck(Symbol* owner, int64_t op, Symbol* header) {
  const AstOpInfo& info = AstOpTable[size_t(op)];
  bool memberOnly = (info.flags & AST_OPFLAG_MEMBERONLY) != 0;
  int count = header->proc.paramCount;
  // The instance parameter of a method is in the count but is not written by the user. A member
  // such as += has count 2, besides 1, which fits the 1 required of member-only binary operators.
  int besides = (header->pattrib & SYM_PATTRIB_METHOD) ? count - 1 : count;

  int minCount, maxCount;
  switch (info.nodeClass) {
    case AST_NODECLASS_ASSIGN: minCount = maxCount = 1; break;
    case AST_NODECLASS_BOP: minCount = maxCount = memberOnly ? 1 : 2; break;
    case AST_NODECLASS_UOP: minCount = maxCount = op == AST_OP_ATAN2 ? 2 : 1; break;
    case AST_NODECLASS_CONV: minCount = maxCount = 0; break;
    // Address-of takes nothing besides the instance, while the other operators of this class, such
    // as ->, take the object as their one parameter.
    case AST_NODECLASS_ADDROF: minCount = maxCount = op == AST_OP_ADDROF ? 0 : 1; break;
    case AST_NODECLASS_MEM: minCount = maxCount = 1; break;
    case AST_NODECLASS_COMP:
      // FOR and STEP accept one optional parameter. NEXT always needs one and accepts a second.
      if (op == AST_OP_FOR || op == AST_OP_STEP) {
        minCount = 0;
        maxCount = 1;
      } else if (op == AST_OP_NEXT) {
        minCount = 1;
        maxCount = 2;
      } else {
        minCount = maxCount = 2;
      }
      break;
    default: minCount = maxCount = memberOnly ? 1 : 2; break;
  }
  if (besides < minCount || besides > maxCount) {
    diagError(ERR_ARG_COUNT_MISMATCH, true);
    return false;
  }
  const Symbol* first = header->proc.paramList.head;
  if (first) {
    if (first->param.paramMode == PARAM_VARARG) {
      parseErrorAtParam(header, 1, ERR_OVERLOAD_VARARG);
      return false;
    }
    if (first->param.defaultExpr) {
      parseErrorAtParam(header, 1, ERR_PARAM_NOT_OPTIONAL);
      return false;
    }
  }
  bool isComparison = info.nodeClass == AST_NODECLASS_COMP && op >= AST_OP_EQ && op <= AST_OP_LE;
  switch (info.nodeClass) {
    case AST_NODECLASS_BOP:
    case AST_NODECLASS_COMP:
      if (info.nodeClass == AST_NODECLASS_BOP || isComparison) {
        // With at least two parameters counted, nthParam(header, 2) has an entry to return and is
        // used without a null test.
        if (count >= 2) {
          const Symbol* second = nthParam(header, 2);
          if (second->param.paramMode == PARAM_VARARG) {
            parseErrorAtParam(header, 2, ERR_OVERLOAD_VARARG);
            return false;
          }
          if (second->param.defaultExpr) {
            parseErrorAtParam(header, 2, ERR_PARAM_NOT_OPTIONAL);
            return false;
          }
          // One UDT or enum operand is enough, on either side. Two built-in operands are refused,
          // because the operator already has a meaning for them.
          if (!isUdtOrEnum(first) && !isUdtOrEnum(second)) {
            parseErrorAtParam(header, 2, ERR_OP_NEEDS_UDT_PARAM);
            return false;
          }
        }
      } else if (op == AST_OP_FOR || op == AST_OP_STEP || op == AST_OP_NEXT) {
        if (count >= 2) {
          // In a method the first entry is the instance, so the parameter to compare with the
          // owner is the second.
          const Symbol* p = (header->pattrib & SYM_PATTRIB_METHOD) ? nthParam(header, 2) : first;
          if (!p || !owner) {
            parseErrorAtParam(header, 1, ERR_OP_PARAM_NOT_PARENT);
            return false;
          }
          if (p->param.paramMode == PARAM_VARARG) {
            parseErrorAtParam(header, 1, ERR_OVERLOAD_VARARG);
            return false;
          }
          if (p->param.defaultExpr) {
            parseErrorAtParam(header, 1, ERR_PARAM_NOT_OPTIONAL);
            return false;
          }
          // The parameter must be the owner type itself, not a pointer to it. An owner whose dtype
          // is still 0 is treated as DT_STRUCT.
          if (dtypeBasePtr(p->dtype) != dtypeBasePtr(owner->dtype ? owner->dtype : Dtype(DT_STRUCT)) ||
              p->subtype != owner) {
            parseErrorAtParam(header, 1, ERR_OP_PARAM_NOT_PARENT);
            return false;
          }
        }
      }
      break;
    case AST_NODECLASS_UOP:
    case AST_NODECLASS_CONV:
    case AST_NODECLASS_ADDROF:
      if (!isUdtOrEnum(first)) {
        parseErrorAtParam(header, 1, ERR_OP_NEEDS_UDT_PARAM);
        return false;
      }
      break;
    case AST_NODECLASS_MEM:
      // The NEW operators receive a size and need an integer; the other operators of this class
      // receive the memory block and need a pointer.
      if (op == AST_OP_NEW_SELF || op == AST_OP_NEW_VEC_SELF) {
        DataType base = first ? dtypeBase(first->dtype) : DT_ANY;
        // The integer class alone is not enough: ZSTRING and WSTRING are excluded separately.
        bool ok = first && !dtypeIsPtr(first->dtype) && symTypeInfo(first->dtype).dclass == DATACLASS_INTEGER &&
                  base != DT_ZSTRING && base != DT_WSTRING;
        if (!ok) {
          parseErrorAtParam(header, 1, ERR_PARAM_NOT_INTEGER);
          return false;
        }
      } else if (!first || !dtypeIsPtr(first->dtype)) {
        parseErrorAtParam(header, 1, ERR_PARAM_NOT_POINTER);
        return false;
      }
      break;
    default: break;
  }

  bool result = hasResult(header);
  switch (info.nodeClass) {
    case AST_NODECLASS_CONV:
      // A cast to the owner's own type is refused; a cast to a pointer to that type is allowed.
      if (result && header->subtype && header->subtype == owner && !dtypeIsPtr(header->dtype)) {
        diagError(ERR_OP_SAME_PARAM_RESULT, true);
        return false;
      }
      return resultOk(result);
    case AST_NODECLASS_UOP: return resultOk(result);
    case AST_NODECLASS_ASSIGN: return resultOk(!result);
    case AST_NODECLASS_ADDROF:
      if (op == AST_OP_ADDROF) return resultOk(result && dtypeIsPtr(header->dtype));
      if (op == AST_OP_FLDDEREF) return resultOk(result && dtypeBasePtr(header->dtype) == DT_STRUCT);
      return resultOk(result);
    case AST_NODECLASS_MEM:
      if (op == AST_OP_NEW_SELF || op == AST_OP_NEW_VEC_SELF) return resultOk(result && dtypeIsPtr(header->dtype));
      return resultOk(!result);
    case AST_NODECLASS_BOP:
      // Indexing must be tested before memberOnly: it is the one binary operator singled out to
      // need a result, while the other member-only ones must have none.
      if (op == AST_OP_PTRINDEX) return resultOk(result);
      if (memberOnly) return resultOk(!result);
      return resultOk(result);
    case AST_NODECLASS_COMP:
      // NEXT answers whether the loop goes on, so its result must be INTEGER. FOR and STEP have
      // none, and comparisons may return any type.
      if (op == AST_OP_NEXT) return resultOk(result && dtypeBasePtr(header->dtype) == DT_INTEGER);
      if (op == AST_OP_FOR || op == AST_OP_STEP) return resultOk(!result);
      return resultOk(result);
    default: return true;
  }
}

// The counts include the instance: a getter has 1, or 2 with an index, and a setter has 2, or 3
// with an index before the value. Errors are only reported; the header is kept.
void parsePropertyParamCheck(Symbol* header, bool isGetter) {
  int count = header->proc.paramCount;
  if (isGetter ? (count < 1 || count > 2) : (count < 2 || count > 3))
    diagError(isGetter ? ERR_PROPERTY_GET_PARAMS : ERR_PROPERTY_SET_PARAMS, true);
  int index = 1;
  for (Symbol* p = header->proc.paramList.head; p; p = p->next, ++index)
    if (p->param.defaultExpr) parseErrorAtParam(header, index, ERR_PARAM_NOT_OPTIONAL);
}

// Records which of the four accessor forms the type has: plain or indexed, get or set. An owner
// that is not a struct is ignored.
void parsePropertyMarkUdt(Symbol* owner, bool isIndexed, bool isGetter) {
  if (!owner || owner->symClass != SYM_STRUCT) return;
  uint32_t bit = isIndexed ? (isGetter ? UDT_IDXPROPGET : UDT_IDXPROPSET) : (isGetter ? UDT_PROPGET : UDT_PROPSET);
  owner->udt.udtFlags |= bit;
}

// ---------------------------------------------------------------------------
// The header

Symbol* parseProcHeader(uint64_t attrib, uint64_t pattrib, int* contextPushed, int options, TokenId kind) {
  // Clauses are read in the fixed order of the syntax: owner, name or operator, NAKED, calling
  // convention, OVERLOAD, LIB, ALIAS, parameters, result. A definition then goes to
  // parseProcDefTail, while a prototype is registered here. contextPushed becomes -1 only if a
  // definition entered its owner's context.
  const bool isPrototype = (options & PROCHDR_PROTOTYPE) != 0;
  const bool inType = (options & PROCHDR_INTYPE) != 0;
  pattrib |= kindBits(kind);
  *contextPushed = 0;
  hdr.name.clear();
  hdr.blockSkipped = false;

  // Owner.
  Symbol* owner = nullptr;
  bool ownerExplicit = false;
  if (inType) {
    // Inside a TYPE body the current namespace is the type itself, so no prefix is looked for.
    owner = symCurrentNamespace();
  } else {
    int64_t qopts = QN_REPORT | QN_DECL | QN_TYPE_QUALIFIES;
    if (kind == TK_OPERATOR) qopts |= QN_BRACKET_ENDS;
    if (kind == TK_CONSTRUCTOR || kind == TK_DESTRUCTOR) qopts |= QN_NOPERIOD_OK;
    // A definition may name a member that is not accessible from where it stands, as with the body
    // of a private method.
    if (!isPrototype) qopts |= QN_NO_ACCESSCHECK;
    Symbol* prefix = parseDeclParent(qopts);
    // A prototype outside the type cannot add a member to it. The prefix is dropped after the
    // error and the header continues under the current namespace.
    if (prefix && isPrototype) {
      diagError(ERR_OUTSIDE_NAMESPACE_OR_CLASS);
      prefix = nullptr;
    }
    if (prefix) {
      owner = prefix;
      ownerExplicit = true;
    } else if (symCurrentNamespace() != symGlobalNamespace()) {
      owner = symCurrentNamespace();
    }
  }

  // Member or not.
  const bool isMember = owner && owner->symClass == SYM_STRUCT;
  // Set here for prototypes only. Constructors, destructors and properties already carry the bit
  // from kindBits.
  if (isMember && isPrototype && !(attrib & SYM_ATTRIB_STATIC)) pattrib |= SYM_PATTRIB_METHOD;
  if (!isMember) {
    if (kind == TK_CONSTRUCTOR || kind == TK_DESTRUCTOR || kind == TK_PROPERTY) {
      // These three kinds cannot exist without a type. The message depends on whether some other
      // kind of owner, such as a namespace, was found or none at all.
      diagError(owner ? ERR_PARENT_NOT_UDT : ERR_EXPECTED_UDT_IDENTIFIER);
      if (isPrototype)
        skipStmt();
      else
        parseSkipBlock(kind, -1, 0);
      // Tells the caller, through parseProcHeaderSkippedBlock, that the body is already gone;
      // otherwise it could not distinguish this null from one that leaves the body unread.
      hdr.blockSkipped = !isPrototype;
      return nullptr;
    }
    parseClearNonMemberAttrib(&attrib, SYM_ATTRIB_STATIC, ERR_STATIC_NON_MEMBER);
    parseClearNonMemberAttrib(&attrib, SYM_ATTRIB_CONST, ERR_CONST_NON_MEMBER);
    parseClearNonMemberAttrib(&pattrib, SYM_PATTRIB_ABSTRACT, ERR_ABSTRACT_NON_MEMBER);
    parseClearNonMemberAttrib(&pattrib, SYM_PATTRIB_VIRTUAL, ERR_VIRTUAL_NON_MEMBER);
  }

  // Name or operator.
  int64_t op = -1;
  Symbol* existing = nullptr;
  Dtype suffix = DT_NOTYPE;
  if (kind == TK_OPERATOR) {
    op = parseOperatorToken(-1);
    // The short-circuit operators cannot be overloaded, since a call would evaluate both operands.
    // ADD takes over so the rest of the header can still be parsed.
    if (op == -1 || op == AST_OP_ANDALSO || op == AST_OP_ORELSE || op == AST_OP_ANDALSO_SELF ||
        op == AST_OP_ORELSE_SELF) {
      diagError(ERR_EXPECTED_OPERATOR);
      op = AST_OP_ADD;
    }
    bool memberOnly = (AstOpTable[size_t(op)].flags & AST_OPFLAG_MEMBERONLY) != 0;
    if (memberOnly && !isMember) {
      diagError(ERR_OP_MUST_BE_MEMBER, true);
      op = AST_OP_ADD;
    } else if (!memberOnly && isMember) {
      diagError(ERR_OP_CANNOT_BE_MEMBER, false, " (TODO)");
    }
    if (isMember) {
      // Relies on the NEW and DELETE operators being adjacent in the enumeration. They work on raw
      // memory without an instance, so they become static and lose METHOD, and VIRTUAL, ABSTRACT
      // and CONST are removed as meaningless.
      if (op >= AST_OP_NEW_SELF && op <= AST_OP_DEL_VEC_SELF) {
        if (pattrib & (SYM_PATTRIB_VIRTUAL | SYM_PATTRIB_ABSTRACT)) {
          diagError(ERR_STATIC_OP_VIRTUAL, true);
          pattrib &= ~uint64_t(SYM_PATTRIB_VIRTUAL | SYM_PATTRIB_ABSTRACT);
        }
        if (attrib & SYM_ATTRIB_CONST) {
          diagError(ERR_STATIC_OP_CONST, true);
          attrib &= ~uint64_t(SYM_ATTRIB_CONST);
        }
        attrib |= SYM_ATTRIB_STATIC;
        pattrib &= ~uint64_t(SYM_PATTRIB_METHOD);
      } else {
        // The remaining member operators act on an instance, so STATIC is refused and METHOD is
        // set, for definitions too.
        if (attrib & SYM_ATTRIB_STATIC) {
          diagError(ERR_OP_CANNOT_BE_STATIC);
          attrib &= ~uint64_t(SYM_ATTRIB_STATIC);
        }
        pattrib |= SYM_PATTRIB_METHOD;
      }
    }
  } else if (kind == TK_SUB || kind == TK_FUNCTION || kind == TK_PROPERTY) {
    // Only a FUNCTION may carry a type suffix; for SUB and PROPERTY it is reported and cleared.
    existing = parseProcName(owner, &hdr.name, &suffix, kind != TK_FUNCTION);
    if (cfgDialectHas(DIALECT_SUFFIXES) && suffix != DT_NOTYPE) attrib |= SYM_ATTRIB_SUFFIXED;
  }

  parseProcNaked(&pattrib);

  // Constructors and destructors start from CDECL rather than the environment's default
  // convention.
  int defaultConv = (kind == TK_CONSTRUCTOR || kind == TK_DESTRUCTOR) ? int(CALLCONV_CDECL) : int(CALLCONV_DEFAULT);
  if (isMember && !(attrib & SYM_ATTRIB_STATIC) && parser.mangleMode == 4 &&
      cfgGetOption(CFG_OPT_TARGET) == 0 && !cfgIs64Bit() && !cfgGetOption(CFG_OPT_NOTHISCALL))
    defaultConv = CALLCONV_THISCALL;
  bool convExplicit = false;
  int conv = parseProcCallConv(defaultConv, &convExplicit);

  if (lexPeekTokenId(0) == TK_OVERLOAD) {
    if (cfgDialectHas(DIALECT_OVERLOAD))
      pattrib |= SYM_PATTRIB_OVERLOADED;
    else
      diagErrorLangOnly(DIALECT_OVERLOAD, ERR_ONLY_IN_LANG);
    lexAdvance(LEXCHECK_SUFFIXWARN);
  }

  if (isPrototype) parseProcLib();
  // Cleared for each header so that an alias from the previous one cannot remain.
  hdr.alias.clear();
  const char* alias = parseProcAlias();
  // Without an alias the link name comes from the procedure's own name, so that name is checked
  // instead. Members are left out of this check.
  if (!alias && !isMember && (kind == TK_SUB || kind == TK_FUNCTION)) parseCheckExternLinkName(hdr.name);

  // The owner's context is entered before the parameter list is parsed, so that types and
  // constants of the owner can be named there without a prefix.
  if (!isPrototype && owner && owner != symCurrentNamespace()) {
    symPushContext(owner, true);
    *contextPushed = -1;
  }

  Symbol* header = symNewProcHeader(hdr.name);
  header->attrib = attrib;
  header->pattrib = pattrib;
  header->proc.callConv = conv;
  header->proc.returnMethod = 2;
  parseParamList(isMember ? owner : nullptr, header, conv, isPrototype);
  // Read back because the parameter list works on the header and may have changed the attributes
  // there. Keeping the old local copy would lose that when it is stored again below.
  pattrib = header->pattrib;

  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  switch (kind) {
    case TK_DESTRUCTOR:
      // The first parameter is the instance, so a count of 2 means that the user wrote one.
      if (header->proc.paramCount >= 2) diagError(ERR_DTOR_PARAMS);
      break;
    case TK_CONSTRUCTOR: {
      if (parseIsCloneByValSelf(owner, header, options)) {
        diagError(ERR_CLONE_BYVAL_PARENT, true);
        symDelete(header, false);
        return nullptr;
      }
      Symbol* last = header->proc.paramList.tail;
      if (last && last->param.paramMode == PARAM_VARARG) {
        parseErrorAtParam(header, 0, ERR_OVERLOAD_VARARG);
        symFree(last);
        header->proc.paramCount--;
      }
      break;
    }
    case TK_OPERATOR: {
      // One parameter in total selects the unary form: "-" with (a) becomes NEG, with (a, b) it
      // stays SUB. This must precede the flag lookup and the shape check, which both depend on the
      // final op.
      if (header->proc.paramCount == 1) {
        if (op == AST_OP_SUB) op = AST_OP_NEG;
        else if (op == AST_OP_ADD) op = AST_OP_PLUS;
        else if (op == AST_OP_MUL) op = AST_OP_DEREF;
      }
      // Self-assigning operators such as += have no result clause, so BYREF and AS are not looked
      // for.
      if (!(AstOpTable[size_t(op)].flags & AST_OPFLAG_SELF)) {
        parseProcByrefResult(&pattrib, true);
        if (lexPeekTokenId(0) == TK_AS) {
          parseProcResultType(&attrib, &pattrib, header, isPrototype, &dtype, &subtype);
        } else {
          diagError(ERR_EXPECTED_RESULT_TYPE);
          dtype = DT_INTEGER;
        }
      }
      // Stored before the checks, because parseOperatorHeaderCheck reads the result and the
      // attributes from the header rather than from the locals.
      header->dtype = dtype;
      header->subtype = subtype;
      header->pattrib = pattrib;
      symProcGetExtension(header)->opIndex = op;
      if (op == AST_OP_ASSIGN && parseIsCloneByValSelf(owner, header, options)) {
        diagError(ERR_CLONE_BYVAL_PARENT, true);
        symDelete(header, false);
        return nullptr;
      }
      if (!parseOperatorHeaderCheck(isMember ? owner : nullptr, op, header)) {
        symDelete(header, false);
        return nullptr;
      }
      break;
    }
    case TK_PROPERTY: {
      parseProcByrefResult(&pattrib, true);
      bool isGetter;
      bool isIndexed;
      // AS alone decides the direction: a property with a result type is a getter, one without is
      // a setter.
      if (lexPeekTokenId(0) == TK_AS) {
        parseProcResultType(&attrib, &pattrib, header, isPrototype, &dtype, &subtype);
        isGetter = true;
        isIndexed = header->proc.paramCount == 2;
      } else {
        if (pattrib & SYM_PATTRIB_RETURNS_BYREF) {
          diagError(ERR_EXPECTED_RESULT_TYPE);
          pattrib &= ~uint64_t(SYM_PATTRIB_RETURNS_BYREF);
        }
        isGetter = false;
        // A setter's value takes one more place than a getter needs: instance, index and value
        // make 3, against instance and index making 2.
        isIndexed = header->proc.paramCount == 3;
      }
      header->dtype = dtype;
      header->subtype = subtype;
      header->pattrib = pattrib;
      parsePropertyParamCheck(header, isGetter);
      if (isPrototype) parsePropertyMarkUdt(owner, isIndexed, isGetter);
      break;
    }
    default: {
      Symbol* last = header->proc.paramList.tail;
      // Members can be overloaded without the keyword, except when the list ends in "...", which
      // overload resolution does not accept.
      if (isMember && !(last && last->param.paramMode == PARAM_VARARG)) pattrib |= SYM_PATTRIB_OVERLOADED;
      parseProcByrefResult(&pattrib, kind == TK_FUNCTION);
      if (lexPeekTokenId(0) == TK_AS) {
        // A type given twice, or on a SUB, is an error, but it is still parsed so its tokens do
        // not disturb what follows. The SUB then discards it.
        if (suffix != DT_NOTYPE || kind == TK_SUB) diagError(ERR_SYNTAX);
        parseProcResultType(&attrib, &pattrib, header, isPrototype, &dtype, &subtype);
        if (kind == TK_SUB) {
          dtype = DT_NOTYPE;
          subtype = nullptr;
        }
      } else if (kind == TK_FUNCTION) {
        // Without AS the type comes from the suffix, then from the DEFtype setting for the name
        // where the dialect has one, and otherwise INTEGER is assumed after an error.
        if (suffix != DT_NOTYPE) {
          dtype = suffix;
        } else if (cfgDialectHas(DIALECT_DEFTYPES)) {
          dtype = symGetDefType(hdr.name);
        } else {
          diagErrorLangOnly(DIALECT_DEFTYPES, ERR_DEFTYPE_ONLY_IN_LANG);
          dtype = DT_INTEGER;
        }
      }
      header->dtype = dtype;
      header->subtype = subtype;
      header->pattrib = pattrib;
      break;
    }
  }
  // A SUB-like header has no result: the creator reads DT_NOTYPE as "from
  // the name", so pass 0 for none.
  Dtype resultDtype = dtype == DT_NOTYPE ? Dtype(0) : dtype;

  if (!isPrototype) {
    // The tail receives op in its final form and the alias as a pointer into hdr, so it must use
    // or copy the alias before another header is parsed.
    ProcDefHeader def{header, owner, ownerExplicit, existing, kind, op, alias, resultDtype, subtype,
                      attrib, pattrib, conv, convExplicit, !hdr.name.empty()};
    return parseProcDefTail(def);
  }

  Symbol* proc;
  if (kind == TK_CONSTRUCTOR || kind == TK_DESTRUCTOR)
    proc = symAddSpecialProc(header, alias, attrib, pattrib, conv, 0);
  else if (kind == TK_OPERATOR)
    proc = symAddOperatorDecl(header, int(op), alias, resultDtype, subtype, attrib, pattrib, conv, 0);
  else
    proc = symAddProcDecl(header, hdr.name, alias, resultDtype, subtype, attrib, pattrib, conv, 0);
  // A header that could not be registered still belongs to this function and must be deleted here.
  if (!proc) {
    diagError(ERR_DUPLICATED_DEFINITION);
    symDelete(header, false);
    return nullptr;
  }
  // Constructors are left out, since they cannot override anything.
  if (inType && kind != TK_CONSTRUCTOR) parseProcOverride(proc);
  // Under this mangling a destructor gets a second entry with its own header, holding just the
  // instance. DESTRUCTOR is exchanged for DESTRUCTOR0 while the other bits, such as VIRTUAL, carry
  // over. If it cannot be added, its header is deleted and the first destructor remains the
  // result.
  if (kind == TK_DESTRUCTOR && isMember && owner->mangling == 4) {
    Symbol* deleting = symNewProcHeader({});
    symAddThisParam(owner, deleting);
    uint64_t dpattrib = (pattrib & ~uint64_t(SYM_PATTRIB_DESTRUCTOR)) | SYM_PATTRIB_DESTRUCTOR0;
    if (!symAddSpecialProc(deleting, nullptr, attrib, dpattrib, conv, 0)) symDelete(deleting, false);
  }
  return proc;
}

// Refers to the latest header only; the next call of parseProcHeader resets it, so ask right after
// a null result.
bool parseProcHeaderSkippedBlock() { return hdr.blockSkipped; }

// DECLARE {SUB | FUNCTION | OPERATOR} header
void parseDeclareStmt() {
  if (!parseStmtAllowed(STMT_DECL)) {
    skipStmt();
    return;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  TokenId kind = lexPeekTokenId(0);
  // Constructors, destructors and properties are not accepted here, because outside a TYPE body a
  // prototype has no type to belong to.
  if (kind != TK_SUB && kind != TK_FUNCTION && kind != TK_OPERATOR) {
    diagError(ERR_SYNTAX);
    skipStmt();
    return;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  // A prototype never enters its owner's context, so pushed stays 0 and there is nothing to leave
  // afterwards.
  int pushed = 0;
  parseProcHeader(0, 0, &pushed, PROCHDR_PROTOTYPE, kind);
}
