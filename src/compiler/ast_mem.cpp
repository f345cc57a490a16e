// MEM nodes (block moves, swaps and clears of a known byte count) and the
// size arithmetic of NEW[]. A block larger than the back end moves inline
// is passed by address; smaller ones keep their lvalue operands.
#include "ast.h"
#include "ir.h"

AstNode* astNewMem(int64_t op, AstNode* dst, AstNode* src, int64_t bytes) {
  BackendTable& be = irActive();
  uint64_t limit = be.irGetOptionValue ? uint64_t(be.irGetOptionValue(1)) : 0;
  uint64_t n = uint64_t(bytes);
  if (op == AST_OP_MEMCLEAR) n = src && src->cls == AST_NODECLASS_CONST ? uint64_t(astConstGetInt(src)) : limit + 1;
  if (limit == 0 || n > limit) {
    dst = astNewAddrOf(dst);
    if (op == AST_OP_MEMMOVE) src = astNewAddrOf(src);
  }
  AstNode* m = astNewNode(AST_NODECLASS_MEM, 0, nullptr);
  m->w1.i = op == AST_OP_MEMCLEAR ? 0 : bytes;
  m->w2.i = op;
  m->left = dst;
  m->right = src;
  return m;
}

IrVreg* astLoadMem(AstNode* node) {
  if (!node->left) return nullptr;
  IrVreg* d = astLoad(node->left);
  astFreeNode(node->left);
  IrVreg* s = nullptr;
  if (node->right) {
    s = astLoad(node->right);
    astFreeNode(node->right);
  }
  node->left = node->right = nullptr;
  if (ast.emit) irActive().irEmitMem(int32_t(node->w2.i), d, s, node->w1.i);
  return nullptr;
}

bool astNewArraySize(uint64_t count, uint64_t size, uint64_t header, uint64_t* total) {
  const uint64_t max = symPointerSize() >= 8 ? UINT64_MAX : UINT32_MAX;
  if (size != 0 && count > (max - header) / size) return false;
  *total = count * size + header;
  return true;
}
