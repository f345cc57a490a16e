// BRANCH nodes: jumps to labels, calls of labels, returns and jumps through
// a pointer, with an optional operand (a condition value or an address).
#include "ast.h"
#include "ir.h"

AstNode* astNewBranch(int64_t op, Symbol* label, AstNode* operand) {
  AstNode* n = astNewNode(AST_NODECLASS_BRANCH, operand ? operand->dtype : 0, operand ? operand->subtype : nullptr);
  n->left = operand;
  n->w1.i = op;
  n->w2.i = 1;
  n->w3.sym = label;
  return n;
}

IrVreg* astLoadBranch(AstNode* node) {
  IrVreg* v = nullptr;
  if (node->left) {
    v = astLoad(node->left);
    astFreeNode(node->left);
    node->left = nullptr;
  }
  if (ast.emit) {
    BackendTable& ir = irActive();
    auto op = static_cast<int32_t>(node->w1.i);
    if (node->w3.sym)
      ir.irEmitBranch(op, node->w3.sym);
    else if (op == AST_OP_JUMPPTR)
      ir.irEmitJumpPtr(v);
    else if (op == AST_OP_RET)
      ir.irEmitReturn(0);
  }
  return v;
}
