// The expression entries and the fourteen precedence levels, loosest first.
// Trees are built only through the checking and folding constructors of the
// tree layer; a refused operation is ERR_TYPE_MISMATCH and the level goes on with its
// fallback constant. An entry that changes a context bit restores exactly
// that bit on every return path.
#include "ast/ast.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

// Sets or clears one context bit for the lifetime of the guard.
class FlagScope {
 public:
  FlagScope(int64_t bit, bool set) : bit_(bit), saved_(parser.flags & bit) {
    parser.flags = set ? (parser.flags | bit) : (parser.flags & ~bit);
  }
  ~FlagScope() { parser.flags = (parser.flags & ~bit_) | saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  int64_t bit_;
  int64_t saved_;
};

AstNode* intZero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

struct OpRow {
  TokenId token;
  int64_t op;
};

// One binary operator of a level: its operand reader, the constructor
// options and the fallback after a refused operation.
struct Level {
  AstNode* (*operand)();
  int64_t options;
  LexCheckFlags consumeFlags;
  AstNode* (*fallback)();
};

int64_t findOp(const OpRow* rows, int count, TokenId id) {
  for (int i = 0; i < count; i++)
    if (rows[i].token == id) return rows[i].op;
  return -1;
}

AstNode* emptyZstring() { return astNewStrLiteral(""); }
AstNode* doubleZero() { return astNewConstFloat(0.0, DT_DOUBLE); }

// left {op right}, left-associative; an operator followed by '=' or '=>'
// belongs to a self-assignment (x AND= y) and ends the level unconsumed.
AstNode* tooDeep();
bool countOperator();

template <int N>
AstNode* binaryLevel(const OpRow (&rows)[N], const Level& level) {
  AstNode* tree = level.operand();
  if (!tree) return nullptr;
  for (;;) {
    int64_t op = findOp(rows, N, lexPeekTokenId(0));
    if (op < 0) return tree;
    if (parseIsAssignToken(lexLookAheadId(1, 0))) return tree;
    if (!countOperator()) {
      astDeleteTree(tree);
      return tooDeep();
    }
    lexAdvance(level.consumeFlags);
    AstNode* right = level.operand();
    if (!right) {
      diagError(ERR_EXPECTED_EXPRESSION);
      return tree;
    }
    AstNode* node = astNewBop(op, tree, right, static_cast<Symbol*>(nullptr), level.options);
    if (!node) {
      diagError(ERR_TYPE_MISMATCH);
      node = level.fallback();
    }
    tree = node;
  }
}

constexpr int64_t kValue = AST_OPOPT_ALLOCRES;

// ERR_RECURSION_TOO_DEEP once, and the statement's rest is skipped so the levels unwind.
AstNode* tooDeep() {
  diagError(ERR_RECURSION_TOO_DEEP);
  parseSkipUntil(TK_EOL, false, 0, false);
  return intZero();
}

// One more operator in a chain; false when the line has too many.
bool countOperator() { return ++parser.exprOps <= PARSE_MAX_EXPR_OPS; }

// Holds one level of expression nesting for its lifetime.
class DepthScope {
 public:
  DepthScope() : ok_(parser.exprDepth < PARSE_MAX_EXPR_DEPTH) {
    if (ok_) parser.exprDepth++;
  }
  ~DepthScope() {
    if (ok_) parser.exprDepth--;
  }
  bool ok() const { return ok_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  bool ok_;
};

// An operand read ahead by parseExpression: the levels go down to the
// unary level before they look at a token, so the first one to ask for an
// operand gets this one.
AstNode* readAhead = nullptr;

// Whether the token continues an expression at one of the levels.
bool isBinaryOperator(TokenId id) {
  switch (id) {
    case TK_ANDALSO: case TK_ORELSE: case TK_XOR: case TK_EQV: case TK_IMP: case TK_OR: case TK_AND:
    case TK_EQ: case TK_GT: case TK_LT: case TK_NE: case TK_LE: case TK_GE: case TK_IS:
    case '&': case '+': case '-': case TK_SHL: case TK_SHR: case TK_MOD: case '\\': case '*': case '/': case '^':
      return true;
    default:
      return false;
  }
}

}  // namespace

AstNode* parseExpression() {
  if (parser.exprDepth == 0) parser.exprOps = 0;
  DepthScope depth;
  if (!depth.ok()) return tooDeep();
  FlagScope inExpr(PCTX_IN_EXPR, true);
  // Most expressions are one operand: every level would hand it back at
  // once, so they are entered only when an operator follows.
  AstNode* first = parseUnaryExpr();
  if (!first || !isBinaryOperator(lexPeekTokenId(0))) return first;
  readAhead = first;
  return parseShortCircuitExpr();
}

AstNode* parseExprAllowArrays(int64_t mode) {
  FlagScope arrays(PCTX_ARRAY_NEEDS_INDEX, mode != -1);
  return parseExpression();
}

AstNode* parseExprEqEnds() {
  FlagScope eq(PCTX_EQ_ENDS_EXPR, true);
  return parseExpression();
}

AstNode* parseExprSizeArg() {
  FlagScope gt(PCTX_GT_ENDS_EXPR, true);
  return parseExpression();
}

// a ANDALSO b | a ORELSE b: the temporaries of the right operand get a marker
// of their own, so they are destroyed only on the path that evaluates it.
AstNode* parseShortCircuitExpr() {
  AstNode* tree = parseXorEqvImpExpr();
  if (!tree) return nullptr;
  for (;;) {
    TokenId id = lexPeekTokenId(0);
    if (id != TK_ANDALSO && id != TK_ORELSE) return tree;
    if (parseIsAssignToken(lexLookAheadId(1, 0))) return tree;
    if (!countOperator()) {
      astDeleteTree(tree);
      return tooDeep();
    }
    lexAdvance(LEXCHECK_SUFFIXWARN);
    astDtorListMarkPush(0);
    AstNode* right = parseXorEqvImpExpr();
    int64_t marker = astDtorListMarkPop();
    if (!right) {
      diagError(ERR_EXPECTED_EXPRESSION);
      return tree;
    }
    AstNode* node = astNewBop(id == TK_ANDALSO ? AST_OP_ANDALSO : AST_OP_ORELSE, tree, right,
                              astWordOf(marker), kValue);
    if (!node) {
      diagError(ERR_TYPE_MISMATCH);
      node = intZero();
    }
    tree = node;
  }
}

AstNode* parseXorEqvImpExpr() {
  static constexpr OpRow rows[] = {{TK_XOR, AST_OP_XOR}, {TK_EQV, AST_OP_EQV}, {TK_IMP, AST_OP_IMP}};
  return binaryLevel(rows, {parseOrExpr, kValue, LEXCHECK_SUFFIXWARN, intZero});
}

AstNode* parseOrExpr() {
  static constexpr OpRow rows[] = {{TK_OR, AST_OP_OR}};
  return binaryLevel(rows, {parseAndExpr, kValue, LEXCHECK_SUFFIXWARN, intZero});
}

AstNode* parseAndExpr() {
  static constexpr OpRow rows[] = {{TK_AND, AST_OP_AND}};
  return binaryLevel(rows, {parseRelationalExpr, kValue, LEXCHECK_SUFFIXWARN, intZero});
}

// The '=' here is always a comparison; the context may end the expression
// at '=' (before an initialiser) or at '>' (after a size).
AstNode* parseRelationalExpr() {
  static constexpr OpRow rows[] = {{TK_EQ, AST_OP_EQ}, {TK_GT, AST_OP_GT}, {TK_LT, AST_OP_LT},
                                   {TK_NE, AST_OP_NE}, {TK_LE, AST_OP_LE}, {TK_GE, AST_OP_GE}};
  AstNode* tree = parseIsExpr();
  if (!tree) return nullptr;
  for (;;) {
    TokenId id = lexPeekTokenId(0);
    int64_t op = findOp(rows, 6, id);
    if (op < 0) return tree;
    if (id == TK_EQ) {
      parser.eqAtTopLevel = parser.parenDepth == 0 ? -1 : 0;
      if (parser.flags & PCTX_EQ_ENDS_EXPR) return tree;
    }
    if (id == TK_GT && (parser.flags & PCTX_GT_ENDS_EXPR)) return tree;
    lexAdvance(0);
    AstNode* right = parseIsExpr();
    if (!right) {
      diagError(ERR_EXPECTED_EXPRESSION);
      return tree;
    }
    AstNode* node = astNewBop(op, tree, right, static_cast<Symbol*>(nullptr), kValue);
    if (!node) {
      diagError(ERR_TYPE_MISMATCH);
      node = intZero();
    }
    tree = node;
  }
}

// expr IS TypeName: a run-time type test, at most once.
AstNode* parseIsExpr() {
  AstNode* left = parseConcatExpr();
  if (!left || lexPeekTokenId(0) != TK_IS) return left;
  auto checkUdt = [](Dtype dtype, Symbol* subtype) -> int {
    if (dtypeBasePtr(dtype) != DT_STRUCT || !subtype) return ERR_EXPECTED_UDT;
    if (!(subtype->stats & SYM_STATS_HASVTABLE)) return ERR_NO_RTTI;
    return 0;
  };
  if (int err = checkUdt(left->dtype, left->subtype)) {
    diagError(err);
    astDeleteTree(left);
    left = intZero();
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  int64_t length = 0;
  uint64_t attrib = 0;
  if (!parseExprHandlers.dataType || !parseExprHandlers.dataType(&dtype, &subtype, &length, &attrib, 1)) {
    if (!parseExprHandlers.dataType) diagError(ERR_SYNTAX);
    astDeleteTree(left);
    return nullptr;
  }
  int err = checkUdt(dtype, subtype);
  if (!err && (dtypeBasePtr(left->dtype) != DT_STRUCT || symUdtBaseDistance(subtype, left->subtype) == 0))
    err = ERR_TYPES_UNRELATED;
  Symbol* rtti = nullptr;
  if (!err) {
    rtti = subtype->udt.udtExt ? subtype->udt.udtExt->rttiVar : nullptr;
    if (!rtti) err = ERR_NO_RTTI;
  }
  if (err) {
    diagError(err);
    astDeleteTree(left);
    return intZero();
  }
  AstNode* node = astNewBop(AST_OP_IS, left, astNewVar(rtti, 0, DT_NOTYPE, nullptr),
                            static_cast<Symbol*>(nullptr), kValue);
  if (node) return node;
  diagError(ERR_TYPE_MISMATCH);
  return intZero();
}

AstNode* parseConcatExpr() {
  static constexpr OpRow rows[] = {{'&', AST_OP_CONCAT}};
  return binaryLevel(rows, {parseAddSubExpr, kValue, 0, emptyZstring});
}

AstNode* parseAddSubExpr() {
  static constexpr OpRow rows[] = {{'+', AST_OP_ADD}, {'-', AST_OP_SUB}};
  return binaryLevel(rows, {parseShiftExpr, kValue | AST_OPOPT_LPTRARITH | AST_OPOPT_RPTRARITH, 0, intZero});
}

AstNode* parseShiftExpr() {
  static constexpr OpRow rows[] = {{TK_SHL, AST_OP_SHL}, {TK_SHR, AST_OP_SHR}};
  return binaryLevel(rows, {parseModExpr, kValue, LEXCHECK_SUFFIXWARN, intZero});
}

AstNode* parseModExpr() {
  static constexpr OpRow rows[] = {{TK_MOD, AST_OP_MOD}};
  return binaryLevel(rows, {parseIntDivExpr, kValue, LEXCHECK_SUFFIXWARN, intZero});
}

AstNode* parseIntDivExpr() {
  static constexpr OpRow rows[] = {{'\\', AST_OP_INTDIV}};
  return binaryLevel(rows, {parseMulDivExpr, kValue, 0, intZero});
}

AstNode* parseMulDivExpr() {
  static constexpr OpRow rows[] = {{'*', AST_OP_MUL}, {'/', AST_OP_DIV}};
  return binaryLevel(rows, {parseExponentExpr, kValue, 0, intZero});
}

// Both operands of '^' are unary-level, so 2 ^ -1 is 2 ^ (-1) and
// 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2.
AstNode* parseExponentExpr() {
  static constexpr OpRow rows[] = {{'^', AST_OP_POW}};
  return binaryLevel(rows, {parseUnaryExpr, kValue, 0, doubleZero});
}

// -a ^ b is -(a ^ b); NOT a = b is NOT (a = b), NOT a AND b is (NOT a) AND b.
AstNode* parseUnaryExpr() {
  if (AstNode* first = readAhead) {
    readAhead = nullptr;
    return first;
  }
  TokenId id = lexPeekTokenId(0);
  int64_t op;
  AstNode* (*operand)();
  if (id == '-' || id == '+') {
    lexAdvance(0);
    op = id == '-' ? AST_OP_NEG : AST_OP_PLUS;
    operand = parseExponentExpr;
  } else if (id == TK_NOT) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    op = AST_OP_NOT;
    operand = parseRelationalExpr;
  } else {
    return parseAtom(nullptr, nullptr);
  }
  DepthScope depth;
  if (!depth.ok()) return tooDeep();
  AstNode* value = operand();
  if (!value) {
    diagError(ERR_EXPECTED_EXPRESSION);
    return intZero();
  }
  AstNode* node = astNewUop(op, value);
  if (node) return node;
  diagError(ERR_TYPE_MISMATCH);
  return intZero();
}

// ( expression ): inside the parentheses '=' and '>' compare again and the
// initialiser rules do not apply. Under an unparenthesised argument list the
// '(' may open the first argument only, and the argument parser balances it.
AstNode* parseParenExpr() {
  if (lexPeekTokenId(0) != '(') return nullptr;
  lexAdvance(0);
  parser.parenDepth++;
  bool argsNoParens = (parser.flags & PCTX_ARGS_NOPARENS) != 0;
  parser.flags &= ~PCTX_ARGS_NOPARENS;
  AstNode* tree;
  {
    FlagScope eq(PCTX_EQ_ENDS_EXPR, false);
    FlagScope gt(PCTX_GT_ENDS_EXPR, false);
    FlagScope init(PCTX_IN_INITIALIZER, false);
    tree = parseExpression();
  }
  if (!tree) {
    if (argsNoParens) return nullptr;
    diagError(ERR_EXPECTED_EXPRESSION);
    parseSkipUntil(')', true, 0, false);
    parser.parenDepth--;
    return intZero();
  }
  if (lexPeekTokenId(0) == ')') {
    lexAdvance(0);
    parser.parenDepth--;
    return tree;
  }
  if (argsNoParens && parser.parenDepth != 0) return tree;
  diagError(ERR_EXPECTED_RPAREN);
  parseSkipUntil(')', true, 0, false);
  parser.parenDepth--;
  return tree;
}
