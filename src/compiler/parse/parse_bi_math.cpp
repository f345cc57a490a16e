// Numeric built-ins and memory access: the math functions become unary or
// binary operations that the tree layer checks and folds; LEN and SIZEOF
// are constants whenever the size is known while compiling; IIF becomes an
// IIF node, PEEK a DEREF and POKE an assignment through one.
#include <array>
#include <cstdint>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

// Passed when a keyword of these built-ins is consumed; punctuation is read with 0 instead.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

struct MathRow {
  TokenId id;
  int64_t op;
};
// Searched from the front by parseMathFunc, so the order of the rows carries no meaning. ATAN2 has
// no row because it takes two operands and is dispatched on its own. A unary function added here
// must also be registered in parseMathInstall.
constexpr std::array<MathRow, 14> mathOps = {{
    {TK_ABS, AST_OP_ABS},    {TK_SGN, AST_OP_SGN},    {TK_FIX, AST_OP_FIX},    {TK_FRAC, AST_OP_FRAC},
    {TK_SIN, AST_OP_SIN},    {TK_ASIN, AST_OP_ASIN},  {TK_COS, AST_OP_COS},    {TK_ACOS, AST_OP_ACOS},
    {TK_TAN, AST_OP_TAN},    {TK_ATN, AST_OP_ATAN},   {TK_SQR, AST_OP_SQRT},   {TK_LOG, AST_OP_LOG},
    {TK_EXP, AST_OP_EXP},    {TK_INT, AST_OP_FLOOR},
}};

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

// A missing parenthesis is reported but nothing is skipped, so the operand is still read from the
// current token.
void expectOpen() {
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
}

void expectClose() {
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    // Moves on to the closing parenthesis after the error, so that leftover tokens of the call are
    // not taken for the code behind it.
    parseSkipUntil(')', true, 0, false);
  }
}

// ABS(x), SIN(x), ...
AstNode* parseMathUnary(int64_t op) {
  lexAdvance(kKw);
  expectOpen();
  AstNode* operand = parseExprOrZero(DT_INTEGER);
  expectClose();
  // The tree layer decides whether the operand type suits the operation and returns null to refuse
  // it. The constant 0 then stands in, so that the enclosing expression still gets a node.
  AstNode* result = astNewUop(op, operand);
  if (!result) {
    diagError(ERR_INVALID_DATA_TYPES);
    return intConst(0);
  }
  return result;
}

// ATAN2(y, x)
AstNode* parseMathAtan2() {
  lexAdvance(kKw);
  expectOpen();
  AstNode* y = parseExprOrZero(DT_INTEGER);
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  AstNode* x = parseExprOrZero(DT_INTEGER);
  expectClose();
  // The operands go in as written, y before x. Swapping them would give the angle of the mirrored
  // point.
  AstNode* result = astNewBop(AST_OP_ATAN2, y, x, nullptr, AST_OPOPT_ALLOCRES);
  if (!result) {
    diagError(ERR_INVALID_DATA_TYPES);
    return intConst(0);
  }
  return result;
}

// The length of a value: a runtime call for variable-length strings, else
// null with the constant in *size (the expression is freed).
AstNode* parseLenOfExpr(AstNode* expr, int64_t* size) {
  int fixed = 0;
  switch (dtypeBasePtr(expr->dtype)) {
    case DT_STRING: return rtlCallStrLen(expr);
    case DT_ZSTRING:
      // The symbol's length counts the terminator, so a literal "AB" has length 3 and yields 2.
      if (Symbol* lit = astGetLiteralSymbol(expr)) {
        *size = lit->length - 1;
        astDeleteTree(expr);
        return nullptr;
      }
      return rtlCallStrLen(expr);
    case DT_WSTRING:
      if (Symbol* lit = astGetLiteralSymbol(expr)) {
        intptr_t count = 0;
        // The stored text holds escape sequences, so its raw length can exceed the number of
        // characters. Only the count from unescaping is wanted; the returned text is ignored.
        wstrUnescapeLiteral(static_cast<const char16_t*>(lit->var.litText), &count);
        *size = count;
        astDeleteTree(expr);
        return nullptr;
      }
      return rtlCallWstrLen(expr);
    // One byte of the storage is the terminator: a size of 11 gives a length of 10.
    case DT_FIXSTR: *size = astGetExprSize(expr, &fixed) - 1; break;
    case DT_STRUCT:
      // A type may supply its own LEN operation, which wins over the byte size. Null means there
      // is none, and expr is still intact for measuring.
      if (AstNode* len = astNewUop(AST_OP_LEN, expr)) return len;
      *size = astGetExprSize(expr, &fixed);
      break;
    default: *size = astGetExprSize(expr, &fixed); break;
  }
  astDeleteTree(expr);
  return nullptr;
}

// LEN(type-or-expression) | SIZEOF(type-or-expression)
AstNode* parseLenSizeof(TokenId id, int keepParen) {
  lexAdvance(kKw);
  expectOpen();
  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  int64_t size = 0;
  bool lengthGiven = false;
  bool isLen = id == TK_LEN;
  // Null means that a type was named, and its description is then in dtype, subtype and size.
  // Otherwise the returned expression is what gets measured.
  AstNode* expr = parseTypeOrExpr(id, &dtype, &subtype, &size, &lengthGiven);
  if (expr && expr->cls == AST_NODECLASS_NIDXARRAY) {
    // A whole array measures one element, whatever the keyword.
    expr = astUnwrapNidxArray(expr);
    isLen = false;
  }
  if (!expr) {
    Symbol* lastField = nullptr;
    int strFlag = 0;
    parseFieldChainOffset(&dtype, &subtype, &size, &strFlag, &lastField);
    // A string field named through its type has no expression to pass to parseLenOfExpr, so the
    // terminator is taken off here. For a WSTRING field of 20 bytes with 2-byte characters, (20 -
    // 2) / 2 gives 9 characters. SIZEOF keeps the full 20.
    if (isLen && lastField) {
      switch (dtypeBasePtr(dtype)) {
        case DT_ZSTRING:
        case DT_STRING:
        case DT_FIXSTR: size -= 1; break;
        case DT_WSTRING: size = (size - symWcharSize()) / symWcharSize(); break;
        default: break;
      }
    }
  }
  // Only peeked at, so that keepParen can leave the token in place.
  if (lexPeekTokenId(0) != ')') {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  } else if (!keepParen) {
    lexAdvance(0);
  }
  if (!expr) return intConst(size);
  if (isLen) {
    AstNode* call = parseLenOfExpr(expr, &size);
    return call ? call : intConst(size);
  }
  int fixed = 0;
  // The operand is measured and then deleted, so SIZEOF generates no code for it and its side
  // effects never happen.
  size = astGetExprSize(expr, &fixed);
  astDeleteTree(expr);
  return intConst(size);
}

// PEEK and POKE take any address that is pointer-wide; a floating-point one
// is converted, strings are refused.
AstNode* checkAddress(AstNode* address) {
  const DataTypeInfo& info = symTypeInfo(address->dtype);
  if (info.dclass == DATACLASS_STRING) return nullptr;
  // Tested before the width, so a 4-byte SINGLE is accepted even where pointers take 8 bytes,
  // while a 4-byte integer is refused there.
  if (info.dclass == DATACLASS_FLOAT) return astNewConv(DT_UINTEGER, nullptr, address, 0, nullptr);
  if (info.dclass != DATACLASS_INTEGER || info.size != symPointerSize()) return nullptr;
  return address;
}

// [type ,] address
AstNode* parsePeekPokeAddr(Dtype* dtype, Symbol** subtype) {
  int64_t size = 0;
  bool lengthGiven = false;
  Dtype given = DT_NOTYPE;
  Symbol* givenSub = nullptr;
  AstNode* expr = parseTypeOrExpr(TK_SIZEOF, &given, &givenSub, &size, &lengthGiven);
  if (expr) {
    *dtype = DT_UBYTE;
    *subtype = nullptr;
    return expr;
  }
  // Plain ANY has no size to read or write, though ANY PTR passes because a pointer does. After
  // the error UBYTE takes over, so the address is still parsed.
  if ((dtypeBase(given) == DT_ANY && !dtypeIsPtr(given)) || dtypeBasePtr(given) == DT_FIXSTR) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    given = DT_UBYTE;
    givenSub = nullptr;
  }
  *dtype = given;
  *subtype = givenSub;
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  AstNode* address = parseExpression();
  if (!address) {
    diagError(ERR_EXPECTED_EXPRESSION);
    address = intConst(0);
  }
  return address;
}

}  // namespace

// The caller must not have consumed the keyword, because the chosen helper does that. An id that
// matches nothing returns null with the token stream untouched.
AstNode* parseMathFunc(TokenId id, int keepParen) {
  if (id == TK_LEN || id == TK_SIZEOF) return parseLenSizeof(id, keepParen);
  if (id == TK_ATAN2) return parseMathAtan2();
  for (const MathRow& row : mathOps)
    if (row.id == id) return parseMathUnary(row.op);
  return nullptr;
}

// IIF(condition, value-if-true, value-if-false)
AstNode* parseIifFunc() {
  lexAdvance(kKw);
  expectOpen();
  AstNode* cond = parseExprOrZero(DT_INTEGER);
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  // Only one of the two values is evaluated at run time, so the destructor entries of each must be
  // kept apart. Each value is parsed between its own push and pop, and its mark travels with it to
  // astNewIif.
  astDtorListMarkPush(0);
  AstNode* whenTrue = parseExprOrZero(DT_INTEGER);
  int64_t markTrue = astDtorListMarkPop();
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  astDtorListMarkPush(0);
  // A missing third operand becomes a zero of the second one's type, which keeps the two sides
  // compatible.
  AstNode* whenFalse = parseExprOrZero(whenTrue->dtype);
  int64_t markFalse = astDtorListMarkPop();
  expectClose();
  AstNode* result = astNewIif(cond, whenTrue, markTrue, whenFalse, markFalse);
  if (!result) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    return intConst(0);
  }
  return result;
}

// PEEK([type ,] address) [. member]
AstNode* parsePeekFunc() {
  lexAdvance(kKw);
  expectOpen();
  Dtype dtype = DT_UBYTE;
  Symbol* subtype = nullptr;
  AstNode* address = parsePeekPokeAddr(&dtype, &subtype);
  expectClose();
  AstNode* checked = checkAddress(address);
  if (!checked) {
    diagError(ERR_INVALID_DATA_TYPES);
    // A zero address lets parsing go on after the error, including a member access that follows.
    checked = intConst(0);
  }
  if (lexPeekTokenId(0) == '.') {
    // Only a UDT has members. The period is consumed here and parseUdtMember builds the access
    // from the address, so no DEREF is made on this path.
    if (dtypeBasePtr(dtype) == DT_STRUCT) {
      lexAdvance(LEXCHECK_NOPERIOD);
      return parseUdtMember(dtype, subtype, checked, -1, 0);
    }
    diagError(ERR_NOT_UDT_SYMBOL, true);
    parseSkipUntil(-1, false, 0, false);
    return nullptr;
  }
  return astNewDeref(checked, dtype, subtype, 0);
}

// POKE [type ,] address, value
int parsePokeStmt() {
  lexAdvance(kKw);
  Dtype dtype = DT_UBYTE;
  Symbol* subtype = nullptr;
  AstNode* address = parsePeekPokeAddr(&dtype, &subtype);
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  // Read before the address is judged, so a refused address still leaves the whole statement
  // consumed.
  AstNode* value = parseExprOrZero(DT_INTEGER);
  AstNode* checked = checkAddress(address);
  if (!checked) {
    diagError(ERR_INVALID_DATA_TYPES);
    astDeleteTree(address);
    astDeleteTree(value);
    return 0;
  }
  if (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_CONSTNESS) {
    // The const checks of the store see the target type.
    AstNode* typed = astNewConv(dtypeAddrOf(dtype), subtype, checked, 0, nullptr);
    // If no typed pointer can be built, the plain address stays in use; the DEREF below carries
    // the type in either case.
    if (typed) checked = typed;
  }
  AstNode* target = astNewDeref(checked, dtype, subtype, 0);
  AstNode* assign = astNewAssign(target, value, 0);
  if (!assign) {
    diagError(ERR_INVALID_DATA_TYPES);
    return -1;
  }
  astAppendStatement(assign);
  return -1;
}

namespace {

AstNode* mathFunc(TokenId id) { return parseMathFunc(id, 0); }
AstNode* iifFunc(TokenId) {
  // The result may be followed by postfix operators, which parseIifFunc leaves unread.
  AstNode* result = parseIifFunc();
  return result ? parsePostfixChain(result) : nullptr;
}
AstNode* peekFunc(TokenId) { return parsePeekFunc(); }
int pokeStmt(TokenId) { return parsePokeStmt(); }

}  // namespace

void parseMathInstall() {
  // Relies on the token ids from TK_ABS to TK_ATAN2 being consecutive. An id placed in that range
  // is registered too, so it needs a row in mathOps or a branch in parseMathFunc.
  for (TokenId id = TK_ABS; id <= TK_ATAN2; id++) parseBuiltinRegisterFunc(id, mathFunc, true);
  parseBuiltinRegisterFunc(TK_LEN, mathFunc, true);
  parseBuiltinRegisterFunc(TK_SIZEOF, mathFunc, true);
  parseBuiltinRegisterFunc(TK_PEEK, peekFunc, true);
  parseBuiltinRegisterFunc(TK_IIF, iifFunc, false);
  parseBuiltinRegisterStmt(TK_POKE, pokeStmt);
}
