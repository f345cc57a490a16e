// Stand-ins for tree-layer services that the expression and statement
// parsers call before their owners have them in the build: weak
// definitions, each the plainest form that keeps the parsers' trees sound.
// The parser's own statement hooks are installed here as well.
#include "ast.h"
#include "parse.h"
#include "rtl.h"

#define PARSE_STANDIN [[gnu::weak]]

// dst = dst op src, with dst evaluated twice: only for side-effect-free
// destinations, which is what the stand-in sees in practice.
PARSE_STANDIN AstNode* astNewSelfOp(int64_t op, AstNode* dst, AstNode* src, Symbol*, int64_t) {
  int64_t binary = AstOpTable[op].pairedOp;
  int64_t options = AST_OPOPT_ALLOCRES;
  if (binary == AST_OP_ADD || binary == AST_OP_SUB) options |= AST_OPOPT_LPTRARITH;
  AstNode* value = astNewBop(binary, astCloneTree(dst), src, static_cast<Symbol*>(nullptr), options);
  if (!value) return nullptr;
  return astNewAssign(dst, value, 0);
}

PARSE_STANDIN AstNode* astCallAsStatement(AstNode* call) { return call; }

PARSE_STANDIN AstNode* astDerefCallResult(AstNode* call) {
  if (!call || !(call->sym && (call->sym->pattrib & SYM_PATTRIB_RETURNS_BYREF))) return call;
  return astNewDeref(call, dtypeDeref(call->dtype), call->subtype, 0);
}

PARSE_STANDIN AstNode* astNewDecl(Symbol*, int64_t) { return nullptr; }

void parseExprInstallHandlers() {
  parseStmtHandlers.identStmt = parseIdentStmt;
  parseStmtHandlers.assignStmt = parseAssignStmt;
  parseStmtHandlers.callArgsInit = parseCallArgModInit;
  parseStmtHandlers.callArgsEnd = parseCallArgModEnd;
  parseStmtHandlers.letInit = parseAssignModInit;
  parseStmtHandlers.letEnd = parseAssignModEnd;
}
