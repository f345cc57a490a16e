// Variadic-list operations on a real list type: start, end, copy and the
// read of the next argument, handed to the back end as one operation each.
#include "ast/ast.h"
#include "backend/ir.h"

namespace {

// The type a variadic argument of the requested type was passed as: C
// promotes narrow integers to int and float to double.
Dtype promotedVaType(Dtype dtype) {
  if (dtypeIsPtr(dtype)) return dtype;
  const DataTypeInfo& info = symTypeInfo(dtype);
  Dtype keep = dtype & ~(DT_BASE_MASK | DT_PTR_MASK);
  if (info.dclass == DATACLASS_INTEGER && info.size > 0 && info.size < symDataTypeTable[DT_INTEGER].size)
    return keep | DT_INTEGER;
  if (info.dclass == DATACLASS_FLOAT && info.size < symDataTypeTable[DT_DOUBLE].size) return keep | DT_DOUBLE;
  return dtype;
}

}  // namespace

AstNode* astNewVaListOp(int64_t op, AstNode* list, AstNode* second, Dtype dtype, Symbol* subtype) {
  Dtype readType = op == AST_OP_VA_ARG ? promotedVaType(dtype) : dtype;
  AstNode* n = astNewNode(AST_NODECLASS_MACRO, readType, subtype);
  n->w1.i = op;
  n->sym = list ? list->sym : nullptr;
  n->left = list;
  n->right = second;
  if (op != AST_OP_VA_ARG || readType == dtype) return n;
  n->subtype = nullptr;
  AstNode* conv = astNewConv(dtype, nullptr, n, 0, nullptr);
  return conv ? conv : n;
}

IrVreg* astLoadVaListOp(AstNode* node) {
  int64_t op = node->w1.i;
  IrVreg* list = nullptr;
  IrVreg* second = nullptr;
  IrVreg* result = nullptr;
  switch (op) {
    case AST_OP_VA_START:
    case AST_OP_VA_COPY:
    case AST_OP_VA_ARG:
      list = node->left ? astLoad(node->left) : nullptr;
      second = node->right ? astLoad(node->right) : nullptr;
      if (op == AST_OP_VA_ARG) result = irActive().irAllocVreg(node->dtype, node->subtype);
      break;
    case AST_OP_VA_END:
      list = node->left ? astLoad(node->left) : nullptr;
      break;
    default:
      break;
  }
  if (ast.emit && (op >= AST_OP_VA_START && op <= AST_OP_VA_ARG))
    irActive().irEmitVarArgOp(int32_t(op), list, second, result);
  if (node->left) astFreeNode(node->left);
  if (node->right) astFreeNode(node->right);
  node->left = node->right = nullptr;
  return result;
}
