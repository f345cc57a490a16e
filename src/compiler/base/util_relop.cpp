// Relational tokens to comparison operators, for the parsers of CASE IS and
// the preprocessor's conditions.
#include "util.h"

#include "ast.h"
#include "diag.h"
#include "lex.h"

namespace {

constexpr int32_t kExpectedRelOp = 285;

}  // namespace

AstOp utilRelOpFromToken(int32_t tokenId) {
  switch (tokenId) {
    case TK_EQ: return AST_OP_EQ;
    case TK_GT: return AST_OP_GT;
    case TK_LT: return AST_OP_LT;
    case TK_NE: return AST_OP_NE;
    case TK_LE: return AST_OP_LE;
    case TK_GE: return AST_OP_GE;
    default:
      diagError(kExpectedRelOp);
      return AST_OP_EQ;
  }
}
