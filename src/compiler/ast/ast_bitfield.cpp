// Bitfield accesses of a finished statement become shift-and-mask
// arithmetic on their container, so that neither the optimiser nor the
// back ends see a bitfield. Runs only while bitfieldPending is above 0.
#include "ast/ast.h"
#include "base/cfg.h"

namespace {

bool isBitfieldField(const AstNode* n) {
  return n && n->cls == AST_NODECLASS_FIELD && n->sym && n->sym->var.bits > 0;
}

AstNode* bop(int64_t op, AstNode* left, AstNode* right) {
  return astNewBop(op, left, right, static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
}

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

bool isBoolField(const Symbol* f) { return dtypeBase(f->dtype) == DT_BOOLEAN; }

// The unsigned integer of the container's own width: a BOOLEAN unit is
// written back whole without touching the bytes after it.
Dtype unsignedOfLength(int64_t length) {
  switch (length) {
    case 1: return DT_UBYTE;
    case 2: return DT_USHORT;
    case 4: return DT_ULONG;
    default: return DT_ULONGINT;
  }
}

AstNode* walk(AstNode* node) {
  if (!node || ast.bitfieldPending <= 0) return node;
  if (node->cls == AST_NODECLASS_ASSIGN && isBitfieldField(node->left)) {
    ast.bitfieldPending--;
    AstNode* field = node->left;
    AstNode* container = field->left;
    field->left = nullptr;
    Symbol* sym = field->sym;
    astFreeNode(field);
    AstNode* value = walk(node->right);
    node->right = astBitfieldStore(sym, container, value);
    node->left = container;
    return node;
  }
  if (isBitfieldField(node)) {
    ast.bitfieldPending--;
    AstNode* container = node->left;
    node->left = nullptr;
    Symbol* sym = node->sym;
    astFreeNode(node);
    return walk(astBitfieldLoad(sym, container));
  }
  node->left = walk(node->left);
  node->right = walk(node->right);
  return node;
}

}  // namespace

AstNode* astBitfieldMask(int64_t bits) {
  uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  if (!cfgIs64Bit()) mask &= 0xFFFFFFFFu;
  return astNewConstInt(int64_t(mask), DT_UINTEGER, nullptr);
}

AstNode* astBitfieldMaskAt(int64_t bits, int64_t position) {
  return bop(AST_OP_SHL, astBitfieldMask(bits), intConst(position));
}

AstNode* astBitfieldStore(Symbol* f, AstNode* container, AstNode* value) {
  const int64_t bits = f->var.bits;
  const int64_t position = f->var.bitPos;
  if (isBoolField(f))
    astSetType(container, (f->dtype & ~DT_BASEPTR_MASK) | unsignedOfLength(f->length), nullptr);
  else
    astSetType(container, f->dtype, f->subtype);
  AstNode* kept = bop(AST_OP_AND, astCloneTree(container), astNewUop(AST_OP_NOT, astBitfieldMaskAt(bits, position)));
  AstNode* placed;
  if (isBoolField(f)) {
    if (!(value->cls == AST_NODECLASS_CONV && dtypeBasePtr(value->dtype) == DT_BOOLEAN))
      value = astNewConv(DT_BOOLEAN, nullptr, value, 0, nullptr);
    value = astNewConv(DT_UINTEGER, nullptr, value, 0, nullptr);
    placed = bop(AST_OP_AND, value, astBitfieldMaskAt(bits, position));
  } else {
    placed = bop(AST_OP_AND, value, astBitfieldMask(bits));
    if (position > 0) placed = bop(AST_OP_SHL, placed, intConst(position));
  }
  return bop(AST_OP_OR, kept, placed);
}

AstNode* astBitfieldLoad(Symbol* f, AstNode* container) {
  const int64_t bits = f->var.bits;
  const int64_t position = f->var.bitPos;
  // A BOOLEAN field is read through its whole unit, which may be wider than
  // a byte when it shares one with other fields.
  Dtype view = isBoolField(f) ? unsignedOfLength(f->length) : dtypeBasePtr(f->dtype);
  astSetType(container, (container->dtype & ~DT_BASEPTR_MASK) | view, isBoolField(f) ? nullptr : f->subtype);
  AstNode* value = container;
  if (position > 0) value = bop(AST_OP_SHR, value, intConst(position));
  value = bop(AST_OP_AND, value, astBitfieldMask(bits));
  if (!isBoolField(f)) return value;
  // Any bit set is true: a field wider than one bit holds all ones then.
  return bop(AST_OP_NE, value, astNewConstInt(0, value->dtype, nullptr));
}

AstNode* astExpandBitfields(AstNode* tree) {
  if (ast.bitfieldPending <= 0) return tree;
  return walk(tree);
}
