// Stand-ins for services that the runtime-procedure declarations call and
// whose owner (calls, arguments, assignments and addresses of the tree
// layer) has not built them yet. Each is a weak definition with the owner's
// name and meaning in its simplest form; the owner's definition replaces it,
// and this file goes when all are there.
#include "ast.h"
#include "diag.h"
#include "rtl.h"

#define RTL_STANDIN [[gnu::weak]]

namespace {
AstNode* nthParamArg(AstNode* call, int64_t n) {
  AstNode* a = call->left;
  for (int64_t i = 0; a && i < n; i++) a = a->right;
  return a;
}
}  // namespace

// A CALL keeps its ARG nodes as a chain from `left` through their `right`
// words; an ARG holds its expression in `left` and its parameter in `sym`.
RTL_STANDIN AstNode* astNewCall(Symbol* proc, AstNode* ptrExpr) {
  AstNode* call = astNewNode(AST_NODECLASS_CALL, proc->dtype, proc->subtype);
  call->sym = proc;
  call->w1.i = 0;  // argument count; pooled nodes keep stale words
  call->w2.node = ptrExpr;
  if (proc->proc.rtlCallback) proc->proc.rtlCallback(proc);
  return call;
}

RTL_STANDIN AstNode* astNewArg(AstNode* call, AstNode* arg, Dtype dtype, int64_t mode) {
  Symbol* proc = call->sym;
  int64_t index = call->w1.i;
  Symbol* param = proc->proc.paramList.head;
  for (int64_t i = 0; param && i < index; i++) {
    if (param->param.paramMode == PARAM_VARARG) break;
    param = param->next;
  }
  if (!param) {
    diagErrorEx(1, nullptr, 0, 0, nullptr);
    return nullptr;
  }
  if (!arg) {
    if (!param->param.defaultExpr) {
      diagErrorEx(1, nullptr, 0, 0, nullptr);
      return nullptr;
    }
    arg = astCloneTree(param->param.defaultExpr);
  }
  AstNode* node = astNewNode(AST_NODECLASS_ARG, dtype == DT_NOTYPE ? arg->dtype : dtype, arg->subtype);
  node->left = arg;
  node->right = nullptr;
  node->sym = param;
  node->w1.i = mode < 0 ? param->param.paramMode : mode;
  if (index == 0) call->left = node;
  else nthParamArg(call, index - 1)->right = node;
  call->w1.i = index + 1;
  return call;
}

RTL_STANDIN AstNode* astNewAssign(AstNode* dst, AstNode* src, int64_t) {
  AstNode* n = astNewNode(AST_NODECLASS_ASSIGN, dst->dtype, dst->subtype);
  n->left = dst;
  n->right = src;
  return n;
}

RTL_STANDIN AstNode* astNewAddrOf(AstNode* expr, int64_t op) {
  AstNode* n = astNewNode(AST_NODECLASS_ADDROF, dtypeAddrOf(expr->dtype), expr->subtype);
  n->left = expr;
  n->w1.i = op;
  return n;
}

RTL_STANDIN AstNode* astBuildVarClear(AstNode* var) {
  AstNode* n = astNewNode(AST_NODECLASS_MEM, 0, nullptr);
  n->w1.i = AST_OP_MEMCLEAR;
  n->left = astCloneTree(var);
  return n;
}

RTL_STANDIN AstNode* astBuildVarAddrOf(Symbol* sym) {
  return astNewAddrOf(astNewVar(sym, 0, sym->dtype, sym->subtype), AST_OP_ADDROF);
}
