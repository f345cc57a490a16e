// The expression entry, in a first form: number and string literals,
// variables, parentheses, unary minus and plus, and + - * / with their usual
// precedence. Trees are built only through the checking constructors of the
// tree layer; a refused operation is error 20 and becomes INTEGER 0.
#include "ast.h"
#include "diag.h"
#include "parse.h"
#include "zq.h"

namespace {

// Builds an expression tree from the lexer's current token onward by recursive descent:
// parseExpression enters parseAdditive, which calls parseMultiplicative, which calls parseAtom.
// The deeper level binds tighter, so 1 + 2 * 3 groups as 1 + (2 * 3). A null result means that no
// operand starts at the current token; it travels up unreported until a place that needs an
// operand reports it.
AstNode* parseAdditive();

AstNode* numberLiteral() {
  const Token* token = lexCurToken();
  Dtype dtype = token->dtype;
  ZQSTRING* text = zq_StrAllocTempDescZ(lexTokenText());
  AstNode* node;
  // The token's type picks the converter. Unsigned values go through zq_VALULNG and keep their
  // bits in the cast: 18446744073709551615 is stored as -1, and only dtype tells the two apart.
  if (symDataTypeTable[dtypeRowType(dtype)].dclass == 1) {
    node = astNewConstFloat(zq_VAL(text), dtype);
  } else if (symDataTypeTable[dtypeRowType(dtype)].isSigned) {
    node = astNewConstInt(zq_VALLNG(text), dtype, nullptr);
  } else {
    node = astNewConstInt(static_cast<int64_t>(zq_VALULNG(text)), dtype, nullptr);
  }
  // Advancing comes last because the type and text above are read from the current token.
  lexAdvance(0);
  return node;
}

AstNode* stringLiteral() {
  const Token* token = lexCurToken();
  AstNode* node = lexTokenIsWide(token) ? astNewWstrLiteral(token->wtext) : astNewStrLiteral(lexTokenText());
  lexAdvance(0);
  return node;
}

AstNode* variable() {
  Symbol* var = symChainFindByClass(lexCurToken()->chain, SYM_VAR);
  if (!var) return nullptr;
  lexAdvance(LEXCHECK_SUFFIXDIALECT);
  return astNewVar(var, 0, DT_NOTYPE, nullptr);
}

// atom: number | string | variable | '(' expression ')' | ('-' | '+') atom
AstNode* parseAtom() {
  switch (lexPeekTokenClass(0)) {
    case TC_NUMBER: return numberLiteral();
    case TC_STRING: return stringLiteral();
    case TC_NAME: return variable();
    default: break;
  }
  TokenId id = lexPeekTokenId(0);
  if (id == '-' || id == '+') {
    lexAdvance(0);
    // Recursing into parseAtom makes a sign bind tighter than * and /, so -2 * 3 is (-2) * 3, and
    // signs may be stacked.
    AstNode* operand = parseAtom();
    if (!operand) {
      diagError(9);
      return astNewConstInt(0, DT_INTEGER, nullptr);
    }
    AstNode* node = astNewUop(id == '-' ? AST_OP_NEG : AST_OP_PLUS, operand);
    if (node) return node;
    diagError(20);
    astDeleteTree(operand);
    return astNewConstInt(0, DT_INTEGER, nullptr);
  }
  if (id == '(') {
    lexAdvance(0);
    parser.parenDepth++;
    AstNode* inner = parseExprOrZero(DT_INTEGER);
    parser.parenDepth--;
    if (!lexAccept(')', 0)) {
      diagError(7);
      parseSkipUntil(')', true, 0, false);
    }
    return inner;
  }
  return nullptr;
}

AstNode* binary(int64_t op, AstNode* left, AstNode* right) {
  int64_t options = AST_OPOPT_ALLOCRES;
  // Only + and - may take a pointer on either side.
  if (op == AST_OP_ADD || op == AST_OP_SUB) options |= AST_OPOPT_LPTRARITH | AST_OPOPT_RPTRARITH;
  AstNode* node = astNewBop(op, left, right, static_cast<Symbol*>(nullptr), options);
  if (node) return node;
  diagError(20);
  return astNewConstInt(0, DT_INTEGER, nullptr);
}

// The right operand of a binary operator; a missing one is error 9 and 0.
AstNode* rightOperand(AstNode* (*level)()) {
  AstNode* right = level();
  if (right) return right;
  diagError(9);
  return astNewConstInt(0, DT_INTEGER, nullptr);
}

AstNode* parseMultiplicative() {
  AstNode* left = parseAtom();
  if (!left) return nullptr;
  for (;;) {
    TokenId id = lexPeekTokenId(0);
    if (id != '*' && id != '/') return left;
    lexAdvance(0);
    // The tree so far becomes the left operand, which makes equal operators group from the left: 8
    // / 4 / 2 is (8 / 4) / 2 = 1.
    left = binary(id == '*' ? AST_OP_MUL : AST_OP_DIV, left, rightOperand(parseAtom));
  }
}

AstNode* parseAdditive() {
  AstNode* left = parseMultiplicative();
  if (!left) return nullptr;
  for (;;) {
    TokenId id = lexPeekTokenId(0);
    if (id != '+' && id != '-') return left;
    lexAdvance(0);
    left = binary(id == '+' ? AST_OP_ADD : AST_OP_SUB, left, rightOperand(parseMultiplicative));
  }
}

}  // namespace

AstNode* parseExpression() {
  // The old bit is put back rather than cleared, so a nested call leaves the flag set for the
  // expression around it.
  int64_t saved = parser.flags & PCTX_IN_EXPR;
  parser.flags |= PCTX_IN_EXPR;
  AstNode* tree = parseAdditive();
  parser.flags = (parser.flags & ~PCTX_IN_EXPR) | saved;
  return tree;
}
