// Conversion functions (CBOOL ... CUNSG, CINT<n> and CUINT<n>) and values
// of a type built without naming a variable (TYPE<T>(...), TYPE(...)).
// Each gives one expression tree; after an error the tree is still usable
// (the INTEGER constant 0 or the INTEGER type) so the expression goes on.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

// Target type by keyword, from CBOOL to CUNSG; CINT, CSIGN and CUNSG are
// settled by the dialect or the operand.
constexpr std::array<DataType, 15> convTargets = {
    DT_BOOLEAN, DT_BYTE,  DT_UBYTE,    DT_SHORT,  DT_USHORT, DT_INTEGER, DT_UINTEGER, DT_LONG,
    DT_ULONG,   DT_LONGINT, DT_ULONGINT, DT_SINGLE, DT_DOUBLE, DT_INTEGER, DT_INTEGER,
};
static_assert(convTargets.size() == TK_CUNSG - TK_CBOOL + 1);

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

}  // namespace

// CBOOL(x) ... CUNSG(x), CINT<bits>(x), CUINT<bits>(x)
AstNode* parseTypeConvFunc(TokenId id, bool leaveParen) {
  if (id < TK_CBOOL || id > TK_CUNSG) return nullptr;
  lexAdvance(kKw);
  Dtype target = convTargets[id - TK_CBOOL];
  if (id == TK_CINT && cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB) target = DT_SHORT;
  if ((id == TK_CINT || id == TK_CUINT) && lexAccept(TK_LT, 0)) {
    AstNode* size = parseExprSizeArg();
    int64_t bits = int64_t(parseConstExpr(size, DT_INTEGER));
    target = parseSizedIntType(bits, id == TK_CUINT);
    if (!lexAccept(TK_GT, 0)) diagError(ERR_EXPECTED_GT, true);
  }
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  AstNode* operand = parseExpression();
  if (!operand) {
    diagError(ERR_EXPECTED_EXPRESSION);
    operand = intConst(0);
  }
  if (id == TK_CSIGN) target = symToSigned(operand->dtype & DT_BASEPTR_MASK);
  if (id == TK_CUNSG) target = symToUnsigned(operand->dtype & DT_BASEPTR_MASK);
  int64_t errNum = 0;
  AstNode* result =
      astNewConv(target, nullptr, operand, AST_CONVOPT_EXPLICIT | AST_CONVOPT_EXACTCAST, &errNum);
  if (!result) {
    diagError(errNum ? int32_t(errNum) : ERR_TYPE_MISMATCH, true);
    result = intConst(0);
  }
  if (lexPeekTokenId(0) != ')') {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  } else if (!leaveParen) {
    lexAdvance(0);
  }
  return result;
}

// TYPE<T>(values) | TYPE(values), the type then coming from the context.
AstNode* parseAnonTypeValue() {
  lexAdvance(kKw);
  Dtype dtype = DT_INTEGER;
  Symbol* subtype = nullptr;
  bool named = lexAccept(TK_LT, 0) != 0;
  if (named) {
    int64_t length = 0;
    bool lengthGiven = false;
    if (!parseDataType(&dtype, &subtype, &length, &lengthGiven, TPF_STRING_NEEDS_PTR)) {
      diagError(ERR_EXPECTED_IDENTIFIER);
      dtype = DT_INTEGER;
      subtype = nullptr;
    }
  } else {
    dtype = parser.expectedDtype;
    subtype = parser.expectedSubtype;
    Dtype base = dtypeBase(dtype);
    if (dtype == DT_NOTYPE || (base == DT_ANY && !dtypeIsPtr(dtype)) || base == DT_FWDREF) {
      diagError(ERR_INCOMPLETE_TYPE);
      dtype = DT_INTEGER;
      subtype = nullptr;
    }
  }
  parseCheckAbstractUdt(dtype, subtype);
  if (named && !lexAccept(TK_GT, 0)) {
    diagError(ERR_SYNTAX);
    parseSkipUntil(TK_GT, true, 0, false);
  }
  const int64_t savedNoParens = parser.flags & PCTX_ARGS_NOPARENS;
  AstNode* result = nullptr;
  if (dtypeBase(dtype) == DT_STRUCT && !dtypeIsPtr(dtype)) {
    if (lexPeekTokenId(0) == '(') parser.flags &= ~PCTX_ARGS_NOPARENS;
    if (subtype && symUdtGetCtorHead(subtype)) {
      result = parseTypeCtorCall(subtype);
      parser.flags = (parser.flags & ~PCTX_ARGS_NOPARENS) | savedNoParens;
      return result;
    }
  }
  Symbol* temp = symAddTempVar(dtype, subtype);
  if (temp) {
    result = parseVarInitializer(temp, 0, DT_NOTYPE, nullptr);
    if (result) astReplaceSymbolInTree(result, temp, nullptr);
    symDelete(temp, false);
  }
  parser.flags = (parser.flags & ~PCTX_ARGS_NOPARENS) | savedNoParens;
  return result ? result : intConst(0);
}

namespace {

AstNode* convFunc(TokenId id) { return parseTypeConvFunc(id, false); }
AstNode* anonTypeFunc(TokenId) { return parsePostfixChain(parseAnonTypeValue()); }

}  // namespace

void parseConvInstall() {
  for (TokenId id = TK_CBOOL; id <= TK_CUNSG; id++) parseBuiltinRegisterFunc(id, convFunc, false);
  parseBuiltinRegisterFunc(TK_TYPE, anonTypeFunc, false);
}
