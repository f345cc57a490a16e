// String built-ins: STRING, WSTRING, STR, WSTR, MID, INSTR, INSTRREV, the
// TRIM family and the case conversions become runtime calls; CHR and WCHR
// of nonzero constant codes fold to literals and ASC of a literal at a
// constant position folds to its code. A refused call yields the INTEGER
// constant 0 after ERR_INVALID_DATA_TYPES, so the enclosing expression goes on. MID, LSET
// and RSET statements overwrite part of a string in place; CVx and MKx turn
// numbers into their bytes and back, folding CVx of a long enough literal.
#include <array>
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

// Size of the argument array in parseChrFunc and the limit of its loop. After 32 codes a further
// comma is not accepted, so expectClose reports a missing parenthesis.
constexpr int kMaxChrArgs = 32;
// Starts an escape sequence inside literal text. It must therefore be escaped itself when it
// occurs as a character.
constexpr char kEsc = 27;

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

void expectComma() {
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
}

void expectClose() {
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
}

bool acceptAny() { return lexAccept(TK_ANY, LEXCHECK_SUFFIXWARN) != 0; }

// A code that cannot stand for itself: ESC, the digit count, the octal digits.
template <typename Text>
void appendEscaped(Text& out, uint64_t value) {
  std::string digits;
  // Takes the lowest three bits each time and inserts in front, so the highest digit ends up
  // first. The test comes last so that zero still produces one digit.
  do {
    digits.insert(digits.begin(), char('0' + (value & 7)));
    value >>= 3;
  } while (value);
  out.push_back(kEsc);
  out.push_back(static_cast<typename Text::value_type>(digits.size()));
  for (char d : digits) out.push_back(static_cast<typename Text::value_type>(d));
}

// Wraps runtime calls whose operands may be refused. A null operand is handled earlier by the
// callers, which return null without coming here.
AstNode* orInvalid(AstNode* call) {
  if (call) return call;
  diagError(ERR_INVALID_DATA_TYPES);
  return intConst(0);
}

// TRIM(s [, [ANY] pattern]) and its relatives; the keyword is consumed.
AstNode* parseTrim(TokenId id) {
  AstNode* text = parseExprOrZero(DT_STRING);
  if (!text) return nullptr;
  // Stays null without a comma, and the runtime call receives it that way; isAny can only be true
  // together with a pattern.
  AstNode* pattern = nullptr;
  bool isAny = false;
  if (lexAccept(',', 0)) {
    isAny = acceptAny();
    pattern = parseExprOrZero(DT_STRING);
    if (!pattern) return nullptr;
  }
  expectClose();
  int any = isAny ? -1 : 0;
  AstNode* call = id == TK_TRIM    ? rtlCallTrim(text, pattern, any)
                  : id == TK_RTRIM ? rtlCallRTrim(text, pattern, any)
                                   : rtlCallLTrim(text, pattern, any);
  return orInvalid(call);
}

// INSTR([start,] s, [ANY] t): ANY before the second operand ends the list.
AstNode* parseInstr() {
  // Whether this is the start or the searched string is known only after the list has been read,
  // so its default is an INTEGER zero.
  AstNode* a = parseExprOrZero(DT_INTEGER);
  if (!a) return nullptr;
  expectComma();
  bool isAny = acceptAny();
  AstNode* b = parseExprOrZero(DT_STRING);
  if (!b) return nullptr;
  AstNode* c = nullptr;
  // ANY belongs to the pattern, so once it precedes the second operand that operand is the pattern
  // and no third one can follow.
  if (!isAny && lexAccept(',', 0)) {
    isAny = acceptAny();
    c = parseExprOrZero(DT_STRING);
    if (!c) return nullptr;
  }
  expectClose();
  // With three operands a is the start; with two, a is the text and the search starts at 1.
  // INSTR(s, t) becomes the call (1, s, t, 0), and INSTR(3, s, ANY t) becomes (3, s, t, -1).
  if (c) return orInvalid(rtlCallInstr(a, b, c, isAny ? -1 : 0));
  return orInvalid(rtlCallInstr(intConst(1), a, b, isAny ? -1 : 0));
}

// INSTRREV(s, [ANY] t [, start])
AstNode* parseInstrRev() {
  AstNode* text = parseExprOrZero(DT_STRING);
  if (!text) return nullptr;
  expectComma();
  bool isAny = acceptAny();
  AstNode* pattern = parseExprOrZero(DT_STRING);
  if (!pattern) return nullptr;
  AstNode* start = nullptr;
  if (lexAccept(',', 0)) {
    start = parseExprOrZero(DT_INTEGER);
    if (!start) return nullptr;
  } else {
    // Stands for an omitted start. The start comes last in the source but first in the runtime
    // call.
    start = intConst(-1);
  }
  expectClose();
  return orInvalid(rtlCallInstrRev(start, text, pattern, isAny ? -1 : 0));
}

}  // namespace

// CHR(code {, code}) | WCHR(...); the keyword is consumed.
AstNode* parseChrFunc(int isWide) {
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  std::array<AstNode*, kMaxChrArgs> args{};
  int64_t count = 0;
  do {
    AstNode* arg = parseExprOrZero(DT_ULONG);
    if (!arg) return nullptr;
    args[count++] = arg;
  } while (count < kMaxChrArgs && lexAccept(',', 0));
  expectClose();

  // A narrow code keeps its low byte, as the runtime does with a variable's;
  // a zero byte goes to the runtime.
  bool foldable = true;
  // CHR(256) has a zero low byte and is left to the runtime, while WCHR(256) folds. CHR(321) folds
  // to "A", since 321 & 255 is 65.
  for (int64_t i = 0; i < count; i++)
    if (args[i]->cls != AST_NODECLASS_CONST || astIsConstZero(args[i]) ||
        (!isWide && (astConstGetInt(args[i]) & 0xFF) == 0))
      foldable = false;
  if (!foldable) return rtlCallChr(count, args.data(), isWide);

  std::string narrow;
  std::u16string wide;
  for (int64_t i = 0; i < count; i++) {
    // The cast drops any sign extension, so the octal conversion works on at most 32 bits. In the
    // narrow case the mask below leaves 255 for CHR(-1).
    uint64_t value = static_cast<uint32_t>(astConstToInt(args[i], DT_ULONG));
    if (isWide) {
      // Codes from 32 to 127 stand as themselves. ESC lies below that range, so a plain character
      // can never be mistaken for the start of a sequence. WCHR(8364) is stored as ESC, 5 and the
      // digits 20254.
      if (value >= 32 && value <= 127) wide.push_back(static_cast<char16_t>(value));
      else appendEscaped(wide, value);
    } else {
      value &= 0xFF;
      if (value >= 32 && value <= 127) narrow.push_back(static_cast<char>(value));
      else appendEscaped(narrow, value);
    }
  }
  // The count of codes is passed separately because the escaped text is longer: CHR(65, 10) takes
  // five characters of text but is a string of length 2.
  Symbol* lit = isWide ? symAllocWstrConst(wide, count) : symAllocStrConst(narrow, count);
  if (!lit) return intConst(0);
  return astNewVar(lit, 0, DT_NOTYPE, nullptr);
}

// ASC(s [, position]); the keyword is consumed.
AstNode* parseAscFunc() {
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  AstNode* text = parseExprOrZero(DT_STRING);
  if (!text) return nullptr;
  AstNode* position = nullptr;
  if (lexAccept(',', 0)) {
    position = parseExprOrZero(DT_INTEGER);
    if (!position) return nullptr;
  }
  expectClose();

  if (!position)
    if (AstNode* inPlace = rtlCallAscOfSlice(text, false)) return inPlace;
  Symbol* lit = astGetLiteralSymbol(text);
  bool wideLit = lit && dtypeBasePtr(lit->dtype) == DT_WSTRING;
  // The fold reads 16-bit units, so a wide literal qualifies only if the target's wide characters
  // have that size. A position must be constant as well.
  bool foldable = lit && (dtypeBasePtr(lit->dtype) == DT_ZSTRING || (wideLit && cfgEnv.wcharIs16Bit)) &&
                  (!position || position->cls == AST_NODECLASS_CONST);
  if (!foldable) return rtlCallAsc(text, position);

  int64_t pos = 1;
  if (position) {
    pos = astConstToInt(position, DT_INTEGER);
    // Position 0 is already outside the string, so negative positions join it and yield 0.
    // ASC("AB", 2) gives 66, while ASC("AB", 5) and ASC("AB", -1) give 0.
    if (pos < 0) pos = 0;
  }
  uint64_t value = 0;
  intptr_t length = 0;
  if (wideLit) {
    // Positions count characters and not stored escape units, so the text is unescaped before it
    // is indexed.
    const char16_t* raw = wstrUnescapeLiteral(static_cast<const char16_t*>(lit->var.litText), &length);
    if (pos > 0 && pos <= length) value = static_cast<uint16_t>(raw[pos - 1]);
  } else {
    const char* raw = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &length);
    // Going through unsigned char keeps codes above 127 positive: the byte E9 gives 233 and not
    // -23.
    if (pos > 0 && pos <= length) value = static_cast<unsigned char>(raw[pos - 1]);
  }
  astFreeNode(text);
  // The runtime's type, so that arithmetic on a folded code and on a
  // variable's code takes the same types.
  return astNewConstInt(static_cast<int64_t>(value), DT_ULONG, nullptr);
}

// Works in two steps: the first switch consumes the keyword with the suffix check of its group,
// the second reads the operands. A new function needs a case in both. A null operand abandons the
// call with null.
AstNode* parseStrFunc(TokenId id) {
  switch (id) {
    case TK_STRING:
    case TK_CHR:
    case TK_STR:
    case TK_MID:
    case TK_TRIM:
    case TK_RTRIM:
    case TK_LTRIM:
    case TK_LCASE:
    case TK_UCASE: lexAdvance(LEXCHECK_SUFFIXSTRING); break;
    case TK_WSTRING:
    case TK_ASC:
    case TK_WCHR:
    case TK_WSTR:
    case TK_INSTR:
    case TK_INSTRREV: lexAdvance(LEXCHECK_SUFFIXWARN); break;
    default: return nullptr;
  }
  // ASC, CHR and WCHR read their own opening parenthesis, so they must branch off before it is
  // consumed here.
  if (id == TK_ASC) return parseAscFunc();
  if (id == TK_CHR || id == TK_WCHR) return parseChrFunc(id == TK_WCHR ? -1 : 0);
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);

  switch (id) {
    case TK_STRING:
    case TK_WSTRING: {
      AstNode* count = parseExprOrZero(DT_INTEGER);
      if (!count) return nullptr;
      expectComma();
      AstNode* character = parseExprOrZero(DT_INTEGER);
      if (!character) return nullptr;
      expectClose();
      return orInvalid(id == TK_STRING ? rtlCallStrFill(count, character) : rtlCallWstrFill(count, character));
    }
    case TK_STR:
    case TK_WSTR: {
      AstNode* value = parseExprOrZero(DT_INTEGER);
      if (!value) return nullptr;
      expectClose();
      if (id == TK_WSTR) return orInvalid(rtlCallToWstr(value));
      // The second argument is -1 only in the QB dialect, which lets the runtime call tell the two
      // number formats apart.
      return orInvalid(rtlCallToStr(value, cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? -1 : 0));
    }
    case TK_MID: {
      AstNode* text = parseExprOrZero(DT_STRING);
      if (!text) return nullptr;
      expectComma();
      AstNode* start = parseExprOrZero(DT_INTEGER);
      if (!start) return nullptr;
      AstNode* length = nullptr;
      if (lexAccept(',', 0)) {
        length = parseExprOrZero(DT_INTEGER);
        if (!length) return nullptr;
      } else {
        // The mark for an omitted length, also used by the MID statement.
        length = intConst(-1);
      }
      expectClose();
      return orInvalid(rtlCallStrMid(text, start, length));
    }
    case TK_INSTR: return parseInstr();
    case TK_INSTRREV: return parseInstrRev();
    case TK_TRIM:
    case TK_RTRIM:
    case TK_LTRIM: return parseTrim(id);
    case TK_LCASE:
    case TK_UCASE: {
      AstNode* text = parseExprOrZero(DT_STRING);
      if (!text) return nullptr;
      // Stays null when no mode is written; the direction of the conversion is a separate flag, -1
      // for LCASE and 0 for UCASE.
      AstNode* mode = nullptr;
      if (lexAccept(',', 0)) {
        mode = parseExprOrZero(DT_INTEGER);
        if (!mode) return nullptr;
      }
      expectClose();
      return rtlCallCaseConv(text, mode, id == TK_LCASE ? -1 : 0);
    }
    default: return nullptr;
  }
}

namespace {

// UDTs pass this first test, but parseLsetRsetStmt later accepts them only in pairs and never for
// RSET.
bool isLsetType(Dtype d) {
  switch (dtypeBasePtr(d)) {
    case DT_ZSTRING:
    case DT_WSTRING:
    case DT_STRING:
    case DT_FIXSTR:
    case DT_STRUCT: return true;
    default: return false;
  }
}

// Replaces an operand that was reported as wrong, so that the rest of the statement can still be
// parsed and checked. Null means that no temporary could be made.
AstNode* stringTemp() {
  Symbol* temp = symAddTempVar(DT_STRING, nullptr);
  return temp ? astNewVar(temp, 0, DT_STRING, nullptr) : nullptr;
}

// A type that converts to a zstring or wstring stands as that string.
void castStringLikeUdt(AstNode** expr) {
  if (dtypeBasePtr((*expr)->dtype) == DT_STRUCT) astTryUdtStrCast(expr);
}

// A dereference often has no symbol of its own, so the pointer's symbol serves instead. It looks
// one level down only and can return null.
Symbol* symbolOf(const AstNode* node) {
  if (node->sym) return node->sym;
  if (node->cls == AST_NODECLASS_DEREF && node->left) return node->left->sym;
  return nullptr;
}

int64_t udtLength(const AstNode* node) { return node->subtype ? node->subtype->length : 0; }

}  // namespace

// MID(dest, start [, length]) = source
int parseMidStmt() {
  lexAdvance(LEXCHECK_SUFFIXSTRING);
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  AstNode* dst = parseExprOrZero(DT_STRING);
  if (!dst) return 0;
  // Reported without stopping, so that the remaining operands are still read.
  if (astIsConst(dst)) diagError(ERR_CANNOT_MODIFY_CONST, true);
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  AstNode* start = parseExprOrZero(DT_INTEGER);
  if (!start) return 0;
  AstNode* length = nullptr;
  if (lexAccept(',', 0)) {
    length = parseExprOrZero(DT_INTEGER);
    if (!length) return 0;
  } else {
    // Matches the omitted length of the MID function.
    length = intConst(-1);
  }
  expectClose();
  if (!parseMatchAssignOp()) diagError(ERR_EXPECTED_EQ);
  AstNode* src = parseExprOrZero(DT_STRING);
  if (!src) return 0;
  return rtlCallStrAssignMid(dst, start, length, src) ? -1 : 0;
}

// LSET dest, source | RSET dest, source (also with '=')
int parseLsetRsetStmt(TokenId id) {
  bool isRset = id == TK_RSET;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  AstNode* dst = parseVarExpression(0);
  if (!dst) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    dst = stringTemp();
    // Without even a temporary there is nothing to go on with; -1 still marks the statement as
    // handled.
    if (!dst) return -1;
  }
  castStringLikeUdt(&dst);
  if (!isLsetType(dst->dtype)) {
    diagError(ERR_INVALID_DATA_TYPES);
    astDeleteTree(dst);
    dst = stringTemp();
    if (!dst) return -1;
  } else {
    if (dtypeBasePtr(dst->dtype) == DT_STRUCT && isRset) {
      // RSET has no form for UDTs. After the error the statement goes on as LSET.
      diagError(ERR_INVALID_DATA_TYPES);
      isRset = false;
    }
    // The target must trace back to a symbol, because constness can sit either on that symbol or
    // on the type of the expression. Both places are checked.
    Symbol* sym = symbolOf(dst);
    if (!sym) diagError(ERR_EXPECTED_IDENTIFIER, true);
    else if ((sym->attrib & SYM_ATTRIB_CONST) || dtypeIsConstAt(dst->dtype, 0))
      diagError(ERR_CANNOT_MODIFY_CONST, true);
  }
  if (!lexAccept(',', 0) && !parseMatchAssignOp()) diagError(ERR_EXPECTED_COMMA);
  // A missing source takes the type of the target, which may by now be the temporary string.
  AstNode* src = parseExprOrZero(dtypeBasePtr(dst->dtype));
  if (!src) return 0;
  castStringLikeUdt(&src);
  if (!isLsetType(src->dtype)) {
    diagError(ERR_INVALID_DATA_TYPES);
    astDeleteTree(src);
    src = stringTemp();
    if (!src) return -1;
  }
  // Computed after the string conversions, so a UDT that turned into a string counts as a string
  // here. A UDT paired with a string is refused, since one side would be raw bytes and the other
  // text.
  bool dstUdt = dtypeBasePtr(dst->dtype) == DT_STRUCT, srcUdt = dtypeBasePtr(src->dtype) == DT_STRUCT;
  if (dstUdt || srcUdt) {
    if (dstUdt != srcUdt) {
      diagError(ERR_INVALID_DATA_TYPES);
    } else if (!symbolOf(dst) || !symbolOf(src)) {
      diagError(ERR_EXPECTED_IDENTIFIER);
    } else {
      // Both lengths are passed because the two types need not be equally long.
      int64_t dstLen = udtLength(dst), srcLen = udtLength(src);
      return rtlCallMemCopyClear(dst, dstLen, src, srcLen);
    }
    // No call took the operands over on the error paths, so they are deleted here.
    astDeleteTree(dst);
    astDeleteTree(src);
    return -1;
  }
  return rtlCallStrLRset(dst, src, isRset ? -1 : 0);
}

namespace {

// The type of CVI and MKI without a size suffix: 16 bits in the QB dialect, the target's INTEGER
// elsewhere.
Dtype dialectInteger() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? DT_SHORT : DT_INTEGER; }

// `< bits >` after CVI and MKI; 8 bits is no integer size of its own here.
Dtype sizeSuffix() {
  if (!lexAccept(TK_LT, 0)) return dialectInteger();
  int64_t bits = int64_t(parseConstExpr(parseExprSizeArg(), DT_INTEGER));
  // CVI<8> and MKI<8> are thus handled exactly like a size of 0.
  if (bits == 8) bits = 0;
  Dtype dtype = parseSizedIntType(bits, false);
  if (!lexAccept(TK_GT, 0)) diagError(ERR_EXPECTED_GT, true);
  return dtype;
}

// ( operand ), read as a string by default.
AstNode* parenOperand() {
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  AstNode* arg = parseExprOrZero(DT_STRING);
  if (!arg) return nullptr;
  expectClose();
  return arg;
}

// Builds a runtime call with a single argument. Null covers both a call that could not be created
// and an argument that was refused; the callers report the error.
AstNode* callWith(const char* name, int32_t slot, AstNode* arg) {
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, arg)) return nullptr;
  return call;
}

bool isStringType(Dtype d) {
  Dtype b = dtypeBasePtr(d);
  return b == DT_ZSTRING || b == DT_STRING || b == DT_FIXSTR || b == DT_WSTRING;
}

}  // namespace

// CVD(s), CVS(s), CVI[<bits>](s), CVL(s), CVSHORT(s), CVLONGINT(s)
AstNode* parseCvxFunc(TokenId id) {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  Dtype result;
  switch (id) {
    case TK_CVD: result = DT_DOUBLE; break;
    case TK_CVS: result = DT_SINGLE; break;
    // The suffix stands between the keyword and the parenthesis, so it must be read before
    // parenOperand.
    case TK_CVI: result = sizeSuffix(); break;
    case TK_CVL: result = DT_LONG; break;
    case TK_CVSHORT: result = DT_SHORT; break;
    case TK_CVLONGINT: result = DT_LONGINT; break;
    default: return nullptr;
  }
  AstNode* arg = parenOperand();
  if (!arg) return nullptr;
  int64_t size = symCalcLen(result, nullptr);
  bool isFloat = result == DT_DOUBLE || result == DT_SINGLE;
  // Only narrow literals are considered. For a wide one the stored units are not the bytes of the
  // value.
  Symbol* lit = dtypeBasePtr(arg->dtype) == DT_ZSTRING ? astGetLiteralSymbol(arg) : nullptr;
  if (lit && !isFloat) {
    intptr_t length = 0;
    const char* raw = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &length);
    // Guarantees that the copies below stay inside the text. A shorter literal goes to the
    // runtime. The length is that of the unescaped text, so CHR(1, 0 + 2) counts as two bytes.
    if (length >= size) {
      // The first bytes of the text are the value, as the runtime reads them.
      int64_t value = 0;
      // The bytes pass through a signed variable of the exact width, so the sign is extended: two
      // bytes FF give -1. On a little-endian host CVSHORT("AB") is 65 + 66 * 256 = 16961.
      if (size == 2) {
        int16_t v16;
        std::memcpy(&v16, raw, 2);
        value = v16;
      } else if (size == 4) {
        int32_t v32;
        std::memcpy(&v32, raw, 4);
        value = v32;
      } else {
        std::memcpy(&value, raw, 8);
      }
      astDeleteTree(arg);
      return astNewConstInt(value, result, nullptr);
    }
  }
  AstNode* call;
  // A string operand supplies bytes to be read. A numeric one selects a FROM routine that takes
  // the bits of a number of the same size, such as CVD of a LONGINT. The 2-byte result has a
  // single routine for both.
  bool stringForm = isStringType(arg->dtype) || size == 2;
  if (result == DT_DOUBLE)
    call = stringForm ? callWith("zq_CVD", RTL_PROC_CVD, arg) : callWith("zq_CVDFROMLONGINT", RTL_PROC_CVDFROMLONGINT, arg);
  else if (result == DT_SINGLE)
    call = stringForm ? callWith("zq_CVS", RTL_PROC_CVS, arg) : callWith("zq_CVSFROML", RTL_PROC_CVSFROML, arg);
  else if (size == 2)
    call = callWith("zq_CVSHORT", RTL_PROC_CVSHORT, arg);
  else if (size == 4)
    call = stringForm ? callWith("zq_CVL", RTL_PROC_CVL, arg) : callWith("zq_CVLFROMS", RTL_PROC_CVLFROMS, arg);
  else
    call = stringForm ? callWith("zq_CVLONGINT", RTL_PROC_CVLONGINT, arg)
                      : callWith("zq_CVLONGINTFROMD", RTL_PROC_CVLONGINTFROMD, arg);
  // Routines are picked by size, so their own return type can differ from the requested one. Where
  // INTEGER has 8 bytes, CVI calls the LONGINT routine and the result is converted to INTEGER
  // here.
  AstNode* converted = call ? astNewConv(result, nullptr, call, 0, nullptr) : nullptr;
  if (!converted) {
    diagError(ERR_INVALID_DATA_TYPES);
    return nullptr;
  }
  return converted;
}

// MKD(x), MKS(x), MKI[<bits>](x), MKL(x), MKSHORT(x), MKLONGINT(x)
AstNode* parseMkxFunc(TokenId id) {
  lexAdvance(LEXCHECK_SUFFIXSTRING);
  const char* name;
  int32_t slot;
  switch (id) {
    case TK_MKD: name = "zq_MKD", slot = RTL_PROC_MKD; break;
    case TK_MKS: name = "zq_MKS", slot = RTL_PROC_MKS; break;
    case TK_MKI: {
      // Read before the parenthesis, as in parseCvxFunc. MKI<16> uses the same routine as MKSHORT,
      // and so does plain MKI in the QB dialect; a type without its own case, such as INTEGER,
      // falls to MKI.
      Dtype dtype = sizeSuffix();
      switch (dtypeBase(dtype)) {
        case DT_SHORT: name = "zq_MKSHORT", slot = RTL_PROC_MKSHORT; break;
        case DT_LONG: name = "zq_MKL", slot = RTL_PROC_MKL; break;
        case DT_LONGINT: name = "zq_MKLONGINT", slot = RTL_PROC_MKLONGINT; break;
        default: name = "zq_MKI", slot = RTL_PROC_MKI; break;
      }
      break;
    }
    case TK_MKL: name = "zq_MKL", slot = RTL_PROC_MKL; break;
    case TK_MKSHORT: name = "zq_MKSHORT", slot = RTL_PROC_MKSHORT; break;
    case TK_MKLONGINT: name = "zq_MKLONGINT", slot = RTL_PROC_MKLONGINT; break;
    default: return nullptr;
  }
  AstNode* arg = parenOperand();
  if (!arg) return nullptr;
  AstNode* call = callWith(name, slot, arg);
  // Unlike the functions that use orInvalid, this one returns null after the error.
  if (!call) diagError(ERR_INVALID_DATA_TYPES);
  return call;
}

namespace {

// Adapts the signature: statement handlers receive the token id, which parseMidStmt does not need.
// LSET and RSET share one handler that does need it.
int midStmt(TokenId) { return parseMidStmt(); }

}  // namespace

void parseStringInstall() {
  for (TokenId id : {TK_STRING, TK_WSTRING, TK_ASC, TK_CHR, TK_WCHR, TK_STR, TK_WSTR, TK_MID, TK_INSTR, TK_INSTRREV,
                     TK_TRIM, TK_RTRIM, TK_LTRIM, TK_LCASE, TK_UCASE})
    parseBuiltinRegisterFunc(id, parseStrFunc, true);
  // Both loops rely on consecutive token ids. An id added inside either range is registered as
  // well and needs a case in the matching parser, which otherwise returns null with the keyword
  // already consumed.
  for (TokenId id = TK_CVD; id <= TK_CVLONGINT; id++) parseBuiltinRegisterFunc(id, parseCvxFunc, true);
  for (TokenId id = TK_MKD; id <= TK_MKLONGINT; id++) parseBuiltinRegisterFunc(id, parseMkxFunc, true);
  // MID is registered twice, as a function above and as a statement here; the two tables are
  // filled by different calls.
  parseBuiltinRegisterStmt(TK_MID, midStmt);
  parseBuiltinRegisterStmt(TK_LSET, parseLsetRsetStmt);
  parseBuiltinRegisterStmt(TK_RSET, parseLsetRsetStmt);
}
