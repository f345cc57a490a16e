// The data-type clause after AS, TYPEOF, type-or-expression operands and the
// small constant-expression helpers of the declarations.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"
#include "zq.h"

namespace {

// Reads a data type from the tokens and returns it as a dtype word, a subtype symbol and a byte
// length. parseDataType is the core: it takes a keyword, a procedure signature, a TYPEOF operand
// or a named type, then handles UNSIGNED, a "* n" length and PTR levels. TYPEOF goes through
// parseTypeOrExpr, which calls parseDataType again unless the next token points to an expression,
// so the two are mutually recursive. Many errors are reported and then patched with a usable type
// or zero, so that parsing can go on.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

// The largest object length that size arithmetic keeps; larger requests are
// clamped so that later element-count products cannot wrap.
constexpr int64_t kMaxLength = 0x7FFFFFFF;

// {signed minimum, signed maximum, unsigned maximum} per value kind.
struct Range {
  int64_t min;
  int64_t max;
  uint64_t umax;
};
// Indexed by valueKind, so the row order must match the kinds 0 to 8 that parseConstFitsType lets
// through.
constexpr Range kRanges[] = {
    {-1, 0, 0},
    {-128, 127, 0x7F},
    {0, 127, 0xFF},
    {-32768, 32767, 0x7FFF},
    {0, 32767, 0xFFFF},
    {-2147483648LL, 2147483647LL, 0x7FFFFFFF},
    {0, 2147483647LL, 0xFFFFFFFFu},
    {INT64_MIN, INT64_MAX, 0x7FFFFFFFFFFFFFFFull},
    {0, INT64_MAX, 0xFFFFFFFFFFFFFFFFull},
};

// Swaps the remap field alone; the base type and the other bits of the word stay as they were.
Dtype withRemap(Dtype d, DataType from) {
  return (d & ~DT_REMAP_MASK) | (Dtype(from) << DT_REMAP_SHIFT);
}

// `< n >` after INTEGER or UINTEGER.
Dtype sizedInt(bool isUnsigned) {
  lexAdvance(0);
  AstNode* size = parseExprSizeArg();
  int64_t bits = int64_t(parseConstExpr(size, DT_INTEGER));
  // A missing ">" is reported, but the size already read is still used.
  if (!lexAccept(TK_GT, 0)) diagError(ERR_EXPECTED_GT, true);
  return parseSizedIntType(bits, isUnsigned);
}

// A type name from the current token's lookup chain.
bool typeName(Dtype* dtype, Symbol** subtype, int64_t* length, bool* lengthGiven, int* ptrLevels,
              int64_t options) {
  bool leadingDot = lexPeekTokenId(0) == '.';
  // A type may be named like a built-in keyword (POINT, COLOR).
  const TokenClass first = lexPeekTokenClass(0);
  if (first != TC_NAME && first != TC_BUILTINKW && !leadingDot) return false;
  // Inside WITH, ".name" is a member of the WITH object; "..name" is global.
  if (leadingDot && parser.withStmt && lexLookAheadId(1, LEXCHECK_NOPERIOD) != '.') return false;
  Symbol* parent = nullptr;
  // A TYPEOF operand may turn out to be a variable, so its lookup runs without the flags that a
  // plain type name gets.
  const int64_t lookup = (options & TPF_TYPEOF) ? 0 : QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS;
  const SymbolChain* chain = parseIdentifier(&parent, lookup);
  if (options & TPF_TYPEOF) {
    if (chain && chain->sym &&
        (chain->sym->symClass == SYM_VAR || chain->sym->symClass == SYM_CONST || chain->sym->symClass == SYM_FIELD))
      parser.pendingSymChain = const_cast<SymbolChain*>(chain);
  }
  // The first struct, enum, typedef or forward reference on the chain wins. Other symbols of the
  // same name are skipped, because the continue in the default case goes on with the inner loop.
  for (const SymbolChain* item = chain; item; item = item->next) {
    for (Symbol* s = item->sym; s; s = s->nextNamesake) {
      switch (s->symClass) {
        case SYM_STRUCT:
          lexAdvance(0);
          *dtype = DT_STRUCT;
          *subtype = s;
          *length = s->length;
          parseTypeAliasModifier(dtype, s);
          break;
        case SYM_ENUM:
          lexAdvance(0);
          *dtype = DT_ENUM;
          *subtype = s;
          *length = symDataTypeTable[DT_ENUM].size;
          break;
        case SYM_TYPEDEF:
          // The access error does not stop the parse; the typedef's type is still taken.
          if (!symCheckAccess(s)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
          lexAdvance(0);
          *dtype = s->dtype;
          *subtype = s->subtype;
          *length = s->length;
          *lengthGiven = (s->stats & SYM_STATS_TYPEDEF_LENGTH) != 0;
          *ptrLevels += dtypePtrDepth(s->dtype);
          break;
        case SYM_FWDREF:
          // The zero length marks a type of unknown size. parseDataType later refuses it by value
          // unless TPF_ALLOW_FWDREF is set, while a pointer to it is fine.
          lexAdvance(0);
          *dtype = DT_FWDREF;
          *subtype = s;
          *length = 0;
          break;
        default: continue;
      }
      if (options & TPF_TYPEOF) parser.pendingSymChain = nullptr;
      return true;
    }
  }
  return false;
}

}  // namespace

// SUB|FUNCTION [callconv] [( params )] [BYREF] [AS type], after the keyword.
Symbol* parseProcPtrType(bool isFunction) {
  bool convGiven = false;
  int conv = parseProcCallConv(CALLCONV_DEFAULT, &convGiven);
  Symbol* header = symNewProcHeader({});
  parseParamList(nullptr, header, conv, true);
  uint64_t attrib = 0, pattrib = 0;
  parseProcByrefResult(&pattrib, isFunction);
  // A SUB returns nothing, so a BYREF result flag must not reach the procedure type.
  if (!isFunction) pattrib &= ~uint64_t(SYM_PATTRIB_RETURNS_BYREF);
  Dtype dtype = DT_ANY;
  Symbol* subtype = nullptr;
  if (lexPeekTokenId(0) == TK_AS) {
    if (isFunction) {
      parseProcResultType(&attrib, &pattrib, header, true, &dtype, &subtype);
    } else {
      // A SUB has no result; the type is read and dropped.
      diagError(ERR_SYNTAX);
      Dtype ignored;
      Symbol* ignoredSub;
      parseProcResultType(&attrib, &pattrib, header, true, &ignored, &ignoredSub);
    }
  } else if (isFunction) {
    // A FUNCTION without AS is reported and goes on as one that returns INTEGER.
    diagError(ERR_EXPECTED_RESULT_TYPE);
    dtype = DT_INTEGER;
  }
  return symAddProcPtrType(header, dtype, subtype, attrib, pattrib, conv);
}

// Accepts just the widths 8, 16, 32 and 64. INTEGER<32> gives LONG and INTEGER<64> gives LONGINT;
// another width is reported and falls back to INTEGER before the unsigned step.
Dtype parseSizedIntType(int64_t bits, bool isUnsigned) {
  Dtype d;
  switch (bits) {
    case 8: d = DT_BYTE; break;
    case 16: d = DT_SHORT; break;
    case 32: d = DT_LONG; break;
    case 64: d = DT_LONGINT; break;
    default:
      diagError(ERR_INVALID_SIZE, true);
      d = DT_INTEGER;
      break;
  }
  return isUnsigned ? symToUnsigned(d) : d;
}

// Returns raw bits, so the caller must know from dtype how to read them: for a float type they are
// those of a double, and 1.5 comes back as 0x3FF8000000000000. A SINGLE is rounded first but still
// stored as a double. The tree is consumed on the error paths too, which return 0.
uint64_t parseConstExpr(AstNode* tree, Dtype dtype) {
  if (!tree) {
    diagError(ERR_EXPECTED_EXPRESSION);
    return 0;
  }
  if (tree->cls != AST_NODECLASS_CONST) {
    diagError(ERR_EXPECTED_CONST);
    astDeleteTree(tree);
    return 0;
  }
  uint64_t value;
  if (symTypeInfo(dtype).dclass == DATACLASS_FLOAT) {
    double f = astConstGetFloat(tree);
    if (dtypeBase(dtype) == DT_SINGLE) f = astRoundToSingle(f);
    __builtin_memcpy(&value, &f, sizeof value);
    astDeleteTree(tree);
  } else {
    value = uint64_t(astConstToInt(tree, dtype));  // consumes the tree
  }
  return value;
}

// The value comes back as a full 64-bit integer and is not cut to dtype, which serves only for the
// overflow warning.
int64_t parseConstExprRange(AstNode* tree, Dtype dtype) {
  if (!tree) {
    diagError(ERR_EXPECTED_EXPRESSION);
    return 0;
  }
  if (tree->cls != AST_NODECLASS_CONST) {
    diagError(ERR_EXPECTED_CONST);
    astDeleteTree(tree);
    return 0;
  }
  // Read before the conversion, which consumes the tree. Constants that are not of an integer
  // class skip the range check.
  Dtype source = tree->dtype;
  int64_t value = astConstToInt(tree, DT_LONGINT);  // consumes the tree
  if (symTypeInfo(source).dclass == DATACLASS_INTEGER && !parseConstFitsType(source, value, dtype))
    diagWarning(WARN_CONST_OVERFLOW);
  return value;
}

// Compares by the signedness of both types, because value holds the same 64 bits for either. With
// bounds of 0x7FFF for SHORT and 0xFFFF for USHORT, 40000 fits the second but not the first, and a
// signed -1 fits no unsigned type. A kind outside the table counts as fitting.
bool parseConstFitsType(Dtype source, int64_t value, Dtype target) {
  int kind = symTypeInfo(target).valueKind;
  if (kind < 0 || kind > 8) return true;
  const Range& r = kRanges[kind];
  bool targetSigned = symTypeInfo(target).isSigned != 0;
  if (symTypeInfo(source).isSigned) {
    if (targetSigned) return value >= r.min && value <= r.max;
    if (value < 0) return false;
    if (kind == VK_U64) return true;
    return uint64_t(value) <= r.umax;
  }
  // With an unsigned source a set top bit means a large number, not a negative one, so the test
  // must be done unsigned.
  uint64_t u = uint64_t(value);
  if (kind == VK_S64) return u <= uint64_t(INT64_MAX);
  return u <= r.umax;
}

// Consumes nothing when there is no ALIAS. The string is matched in lower case, so "LONG" and
// "long" are the same, and a string that does not suit the base type is reported and still
// consumed.
void parseTypeAliasModifier(Dtype* dtype, Symbol* subtype) {
  if (lexPeekTokenId(0) != TK_ALIAS) return;
  lexAdvance(kKw);
  if (lexPeekTokenClass(0) != TC_STRING) {
    diagError(ERR_SYNTAX);
    return;
  }
  std::string text = lexTokenText();
  for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  Dtype base = dtypeBasePtr(*dtype);
  if (text.empty()) {
    diagError(ERR_EMPTY_ALIAS);
  } else if (text == "long") {
    // The remap is set only for 64-bit targets without the Unix flag. Elsewhere the modifier is
    // accepted and changes nothing.
    if (base == DT_LONG || base == DT_ULONG) {
      if (cfgIs64Bit() && !(cfgEnv.targetFlags & CFG_TFLAG_UNIX))
        *dtype = withRemap(*dtype, base == DT_LONG ? DT_INTEGER : DT_UINTEGER);
    } else {
      diagError(ERR_SYNTAX);
    }
  } else if (text == "char") {
    if (base == DT_ANY || base == DT_BYTE || base == DT_UBYTE) {
      *dtype = withRemap(*dtype, DT_ZSTRING);
    } else {
      diagError(ERR_SYNTAX);
    }
  } else if (text == "__builtin_va_list" || text == "__builtin_va_list[]") {
    if (base == DT_ANY) {
      *dtype = withRemap(*dtype, DT_VALIST);
    } else if (base == DT_STRUCT && subtype) {
      *dtype = withRemap(*dtype, DT_VALIST);
      // This writes to the struct symbol itself, so the va_list kind holds for each use of that
      // struct. The mask keeps its other flags.
      subtype->udt.udtFlags = (subtype->udt.udtFlags & ~uint32_t(UDT_VALIST_MASK)) |
                              (uint32_t(cfgGetVaListKind()) << 20 & UDT_VALIST_MASK);
    } else {
      diagError(ERR_SYNTAX);
    }
  } else {
    diagError(ERR_SYNTAX);
  }
  lexAdvance(0);
}

bool parseDataType(Dtype* dtype, Symbol** subtype, int64_t* length, bool* lengthGiven, int64_t options) {
  *dtype = DT_NOTYPE;
  *subtype = nullptr;
  *length = 0;
  *lengthGiven = false;
  // Counts pointer levels from a typedef, a TYPEOF result or a procedure pointer as well as the
  // PTR words read below, since the depth limit applies to the sum.
  int ptrLevels = 0;
  bool isConst = false;
  bool isUnsigned = false;
  TokenId id = lexPeekTokenId(0);

  if (id == TK_TYPEOF) {
    lexAdvance(kKw);
    if (!lexAccept('(', 0)) {
      diagError(ERR_EXPECTED_LPAREN);
      parseSkipUntil(')', true, 0, false);
    }
    Symbol* sym = nullptr;
    parseTypeOf(dtype, subtype, length, lengthGiven, &sym);
    if (!lexAccept(')', 0)) {
      diagError(ERR_EXPECTED_RPAREN);
      parseSkipUntil(')', true, 0, false);
    }
    ptrLevels = dtypePtrDepth(*dtype);
  } else {
    if (id == TK_CONST) {
      isConst = true;
      lexAdvance(kKw);
      id = lexPeekTokenId(0);
    }
    if (id == TK_UNSIGNED) {
      isUnsigned = true;
      lexAdvance(kKw);
      id = lexPeekTokenId(0);
    }
    bool found = true;
    bool procPtr = false;
    switch (id) {
      case TK_ANY: *dtype = DT_ANY; break;
      case TK_BOOLEAN: *dtype = DT_BOOLEAN; break;
      case TK_BYTE: *dtype = DT_BYTE; break;
      case TK_UBYTE: *dtype = DT_UBYTE; break;
      case TK_SHORT: *dtype = DT_SHORT; break;
      case TK_USHORT: *dtype = DT_USHORT; break;
      // In the QB dialect INTEGER is the SHORT type.
      case TK_INTEGER: *dtype = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? DT_SHORT : DT_INTEGER; break;
      case TK_UINTEGER: *dtype = DT_UINTEGER; break;
      case TK_LONG: *dtype = DT_LONG; break;
      case TK_ULONG: *dtype = DT_ULONG; break;
      case TK_LONGINT: *dtype = DT_LONGINT; break;
      case TK_ULONGINT: *dtype = DT_ULONGINT; break;
      case TK_SINGLE: *dtype = DT_SINGLE; break;
      case TK_DOUBLE: *dtype = DT_DOUBLE; break;
      case TK_STRING: *dtype = DT_STRING; break;
      case TK_ZSTRING: *dtype = DT_ZSTRING; break;
      case TK_WSTRING: *dtype = DT_WSTRING; break;
      case TK_SUB:
      case TK_FUNCTION: {
        lexAdvance(kKw);
        Symbol* proto = parseProcPtrType(id == TK_FUNCTION);
        if (!proto) {
          *dtype = isConst ? 0x200 : DT_NOTYPE;
          return false;
        }
        *dtype = dtypeAddrOf(DT_FUNCTION);
        *subtype = proto;
        ptrLevels = 1;
        procPtr = true;
        break;
      }
      default: found = false; break;
    }
    if (procPtr) {
      *length = symPointerSize();
    } else if (found) {
      lexAdvance(kKw);
      // Tests the keyword and not *dtype, which may already be SHORT for INTEGER in the QB
      // dialect.
      if ((id == TK_INTEGER || id == TK_UINTEGER) && lexPeekTokenId(0) == TK_LT)
        *dtype = sizedInt(id == TK_UINTEGER);
      if (id == TK_ANY || id == TK_BYTE || id == TK_UBYTE || id == TK_LONG || id == TK_ULONG)
        parseTypeAliasModifier(dtype, nullptr);
      *length = (*dtype == DT_ZSTRING || *dtype == DT_WSTRING) ? 0 : symTypeInfo(*dtype).size;
    } else if (!typeName(dtype, subtype, length, lengthGiven, &ptrLevels, options)) {
      if (isUnsigned) diagError(ERR_SYNTAX);
      *dtype = isConst ? 0x200 : DT_NOTYPE;
      return false;
    }
    if (isUnsigned) {
      // BYTE and LONG may carry a remap from ALIAS, and it has to survive the change of sign: BYTE
      // keeps the "char" mark, and LONG moves from the INTEGER mark to UINTEGER.
      bool hasRemap = (*dtype & DT_REMAP_MASK) != 0;
      switch (dtypeRowType(*dtype)) {
        case DT_BYTE: *dtype = hasRemap ? withRemap(DT_UBYTE, DT_ZSTRING) : Dtype(DT_UBYTE); break;
        case DT_SHORT: *dtype = DT_USHORT; break;
        case DT_INTEGER: *dtype = DT_UINTEGER; break;
        case DT_LONG: *dtype = hasRemap ? withRemap(DT_ULONG, DT_UINTEGER) : Dtype(DT_ULONG); break;
        case DT_LONGINT: *dtype = DT_ULONGINT; break;
        default: diagError(ERR_SYNTAX, true); break;
      }
    }
  }

  // `* n` length.
  if (lexPeekTokenId(0) == '*') {
    lexAdvance(0);
    AstNode* size = parseExprEqEnds();
    int64_t n = int64_t(parseConstExpr(size, DT_INTEGER));
    *lengthGiven = true;
    switch (dtypeRowType(*dtype)) {
      case DT_STRING:
        *dtype = DT_FIXSTR;
        // A fixed string takes one more than its n characters, so STRING * 10 has length 11. A bad
        // n gets 2, the length for n = 1. The clamp starts at n equal to kMaxLength because n + 1
        // would pass it.
        if (n < 1) {
          diagError(ERR_SYNTAX, true);
          *length = 2;
        } else {
          *length = n >= kMaxLength ? kMaxLength : n + 1;
        }
        break;
      case DT_ZSTRING:
        // Here n is the whole length with nothing added, so ZSTRING * 10 has length 10.
        if (n < 1) {
          diagError(ERR_SYNTAX, true);
          n = 1;
        }
        *length = n > kMaxLength ? kMaxLength : n;
        break;
      case DT_WSTRING: {
        if (n < 1) {
          diagError(ERR_SYNTAX, true);
          n = 1;
        }
        // The length is in bytes: with 2-byte characters, WSTRING * 10 gives 20. The limit is
        // tested by division, so n * w is not computed for a value that could overflow.
        int64_t w = symWcharSize();
        *length = n > kMaxLength / w ? kMaxLength : n * w;
        break;
      }
      default: diagError(ERR_SYNTAX, true); break;
    }
    if (options & TPF_BYREF) diagError(ERR_BYREF_FIXSTR, true);
    if (isConst) *dtype |= Dtype(1) << DT_CONST_SHIFT;
    // A "* n" length ends the clause, so a PTR after it is not read here.
    return true;
  }

  // Done before the loop, so a leading CONST marks the named type. A CONST in front of PTR is
  // applied after that level is added and marks the pointer.
  if (isConst) *dtype |= Dtype(1) << DT_CONST_SHIFT;
  for (;;) {
    TokenId t = lexPeekTokenId(0);
    bool constPtr = false;
    if (t == TK_CONST) {
      lexAdvance(kKw);
      t = lexPeekTokenId(0);
      if (t != TK_PTR && t != TK_POINTER) {
        diagError(ERR_EXPECTED_PTR);
        break;
      }
      constPtr = true;
    } else if (t != TK_PTR && t != TK_POINTER) {
      break;
    }
    // Surplus PTR words are consumed and reported without changing the type, so they do not stay
    // behind as stray tokens.
    if (ptrLevels >= DT_MAX_PTR_DEPTH) {
      diagError(ERR_TOO_MANY_PTR_LEVELS);
      lexAdvance(kKw);
      continue;
    }
    lexAdvance(kKw);
    *dtype = dtypeAddrOf(*dtype);
    if (constPtr) *dtype |= Dtype(1) << DT_CONST_SHIFT;
    ptrLevels++;
  }

  // A pointer's length is the pointer size, whatever length the pointed-to type had set before.
  if (ptrLevels > 0 && dtypeIsPtr(*dtype)) {
    *length = symPointerSize();
  } else if (dtypeBase(*dtype) == DT_FWDREF && !dtypeIsPtr(*dtype) && !(options & TPF_ALLOW_FWDREF)) {
    diagError(ERR_INCOMPLETE_TYPE, true);
    *dtype = dtypeAddrOf(DT_ANY);
    *subtype = nullptr;
    *length = symPointerSize();
  } else if (*length <= 0) {
    Dtype b = dtypeBase(*dtype);
    // ZSTRING and WSTRING without "* n" have no length of their own. Callers that need storage set
    // TPF_STRING_NEEDS_PTR, and the type is then turned into a pointer after the error.
    if ((b == DT_ZSTRING || b == DT_WSTRING) && !dtypeIsPtr(*dtype) && (options & TPF_STRING_NEEDS_PTR)) {
      diagError(ERR_EXPECTED_POINTER);
      *dtype = dtypeAddrOf(*dtype);
    }
    *length = symCalcLen(*dtype, *subtype);
  }
  return true;
}

void parseTypeOf(Dtype* dtype, Symbol** subtype, int64_t* length, bool* lengthGiven, Symbol** sym) {
  *sym = nullptr;
  // The operand is parsed for its type and not run, so destructor entries queued for its
  // temporaries are collected under a mark and thrown away.
  astDtorListMarkPush(0);
  AstNode* expr = parseTypeOrExpr(TK_TYPEOF, dtype, subtype, length, lengthGiven);
  astDtorListDiscard(astDtorListMarkPop());
  if (!expr) {
    // A type: ".field" names after it select a field's type.
    int strFlag = *lengthGiven ? -1 : 0;
    parseFieldChainOffset(dtype, subtype, length, &strFlag, sym);
    *lengthGiven = strFlag != 0;
    return;
  }
  expr = astUnwrapNidxArray(expr);
  *dtype = expr->dtype;
  *subtype = expr->subtype;
  int fixed = 0;
  *length = astGetExprSize(expr, &fixed);
  *lengthGiven = fixed != 0;
  // Only a plain variable or field yields a symbol; for other expressions *sym stays null.
  if (expr->cls == AST_NODECLASS_VAR || expr->cls == AST_NODECLASS_FIELD) *sym = expr->sym;
  astDeleteTree(expr);
}

namespace {

struct NameCandidates {
  Symbol* type;
  Symbol* value;
};

// Reads the chain of the current token, so it must run before that token is consumed. It keeps the
// first type and the first value found; enums are not looked at.
NameCandidates parseFindNameCandidates() {
  NameCandidates found{};
  for (const SymbolChain* item = lexCurToken()->chain; item; item = item->next) {
    for (Symbol* s = item->sym; s; s = s->nextNamesake) {
      int64_t c = s->symClass;
      if (!found.type && (c == SYM_STRUCT || c == SYM_TYPEDEF || c == SYM_FWDREF)) found.type = s;
      if (!found.value && (c == SYM_VAR || c == SYM_CONST)) found.value = s;
    }
  }
  return found;
}

const char* parseTypeOpName(TokenId op) {
  if (op == TK_TYPEOF) return "typeof";
  if (op == TK_LEN) return "len";
  return "sizeof";
}

void parseWarnAmbiguousName(const NameCandidates& c, TokenId op, bool typeChosen) {
  if (!c.type || !c.value) return;
  // A variable whose own type is the struct of the same name gives the same answer either way, so
  // no warning is needed.
  if (dtypeBase(c.value->dtype) == DT_STRUCT && !dtypeIsPtr(c.value->dtype) && c.value->subtype == c.type) return;
  std::string chosen = symDumpClassAndName(typeChosen ? c.type : c.value);
  std::string other = symDumpClassAndName(typeChosen ? c.value : c.type);
  std::string text = std::string("Ambigious ") + parseTypeOpName(op) + "(), referring to " + chosen + ", instead of " +
                     other;
  diagWarning(WARN_AMBIGUOUS_NAME, text.c_str());
}

}  // namespace

// A null result means that a type was read into the output parameters. Otherwise the caller owns
// the returned tree and must take the type from it, as parseTypeOf does.
AstNode* parseTypeOrExpr(TokenId op, Dtype* dtype, Symbol** subtype, int64_t* length, bool* lengthGiven) {
  NameCandidates candidates{};
  if (lexPeekTokenClass(0) == TC_NAME && lexLookAheadId(1, 0) == ')') candidates = parseFindNameCandidates();
  TokenId next = lexLookAheadId(1, 0);
  TokenClass nextClass = TokenClass(lexLookAheadClass(1, 0));
  TokenId cur = lexPeekTokenId(0);
  // An operator after the first token points to an expression, except "*" and "<", which also
  // occur in STRING * 10 and INTEGER<32>. So does "(", unless it follows SUB, FUNCTION or TYPEOF.
  // LEN in the QB dialect takes only expressions.
  bool asExpr = (nextClass == TC_OPERATOR && next != '*' && next != TK_LT) || next == '[' ||
                (next == '(' && cur != TK_SUB && cur != TK_FUNCTION && cur != TK_TYPEOF) ||
                (op == TK_LEN && cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB);
  if (!asExpr && lexPeekTokenClass(0) != TC_STRING && lexPeekTokenClass(0) != TC_NUMBER &&
      parseDataType(dtype, subtype, length, lengthGiven, TPF_TYPEOF)) {
    parseWarnAmbiguousName(candidates, op, true);
    parser.pendingSymChain = nullptr;
    return nullptr;
  }
  parseWarnAmbiguousName(candidates, op, false);
  parser.pendingSymChain = nullptr;
  AstNode* expr = parseExprAllowArrays(-1);
  if (!expr) {
    diagError(ERR_EXPECTED_EXPRESSION);
    // Null already stands for "a type was read", so a failed expression has to return a constant 0
    // instead.
    return astNewConstInt(0, DT_INTEGER, nullptr);
  }
  return expr;
}

// A BYREF declaration forbids "* n" lengths but allows a bare ZSTRING or WSTRING; others need a
// pointer for these unless noPlainString is non-null. TPF_ALLOW_FWDREF is not passed, so a forward
// reference by value is an error here.
void parseDataTypeOrDefault(Dtype* dtype, Symbol** subtype, int64_t* length, bool isRef, const void* noPlainString) {
  int64_t options = isRef ? TPF_BYREF : TPF_STRING_NEEDS_PTR;
  if (noPlainString) options &= ~TPF_STRING_NEEDS_PTR;
  bool lengthGiven = false;
  if (!parseDataType(dtype, subtype, length, &lengthGiven, options)) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    *dtype = DT_INTEGER;
    *subtype = nullptr;
    *length = symTypeInfo(DT_INTEGER).size;
    return;
  }
  // ANY has no size by value, so it is reported and becomes ANY PTR.
  bool plainAny = dtypeBase(*dtype) == DT_ANY && !dtypeIsPtr(*dtype);
  if (plainAny) {
    diagError(ERR_INVALID_DATA_TYPES);
    *dtype = dtypeAddrOf(DT_ANY);
    *subtype = nullptr;
    *length = symPointerSize();
  }
}

// Applies to structs by value; a pointer to an abstract type passes.
void parseCheckAbstractUdt(Dtype dtype, Symbol* subtype) {
  if (dtypeBase(dtype) != DT_STRUCT || dtypeIsPtr(dtype) || !subtype) return;
  if (subtype->udt.udtExt && subtype->udt.udtExt->abstractCount > 0) diagError(ERR_UNIMPLEMENTED_ABSTRACT);
}

// On refusal all three outputs change together to INTEGER, so the caller does not go on with the
// struct or its length.
void parseCheckTypeAccess(Dtype* dtype, Symbol** subtype, int64_t* length) {
  if (dtypeBase(*dtype) != DT_STRUCT || dtypeIsPtr(*dtype) || !*subtype) return;
  if (symCheckAccessInScope(*subtype)) return;
  diagError(ERR_ILLEGAL_MEMBER_ACCESS);
  *dtype = DT_INTEGER;
  *subtype = nullptr;
  *length = symTypeInfo(DT_INTEGER).size;
}
