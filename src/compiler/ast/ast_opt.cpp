// The optimiser: a fixed sequence of algebraic passes over one tree, and the
// statement rewrite that turns a = a op b into an in-place operation and
// string assignments into the runtime's assign and append calls. Every new
// operation goes through the ordinary constructors, so their folding and
// type rules apply again.
#include <bit>
#include <unordered_set>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {

using Pass = AstNode* (*)(AstNode*);

int typeClass(Dtype d) { return symTypeInfo(d).dclass; }
bool isConst(const AstNode* n) { return n && n->cls == AST_NODECLASS_CONST; }
bool isBop(const AstNode* n, int64_t op) { return n && n->cls == AST_NODECLASS_BOP && n->w1.i == op; }
bool isAddSub(const AstNode* n) { return isBop(n, AST_OP_ADD) || isBop(n, AST_OP_SUB); }
bool isUop(const AstNode* n, int64_t op) { return n && n->cls == AST_NODECLASS_UOP && n->w1.i == op; }
bool isStrType(Dtype d) {
  Dtype b = dtypeBasePtr(d);
  return b == DT_STRING || b == DT_FIXSTR || b == DT_WSTRING;
}
bool isIntClass(const AstNode* n) { return typeClass(n->dtype) == DATACLASS_INTEGER; }
bool isSignedType(Dtype d) { return symTypeInfo(d).isSigned != 0; }
int64_t sizeBits(Dtype d) { return 8 * symTypeInfo(d).size; }

AstNode* newBop(int64_t op, AstNode* l, AstNode* r) { return astNewBop(op, l, r, nullptr, AST_OPOPT_ALLOCRES); }
AstNode* intConst(int64_t v) { return astNewConstInt(v, DT_INTEGER, nullptr); }

// The + - and * nodes of the tree in the pass under way whose walk below
// would find no constant to take: a constant-free subtree of a long chain is
// then walked once, not again from every node above it. A settled node is
// never changed or freed while the pass runs: the walks stop at it.
std::unordered_set<const AstNode*>* settled = nullptr;

bool isSettled(const AstNode* n) { return settled && settled->count(n); }
bool addWalkEnds(const AstNode* n) { return !isAddSub(n) || isStrType(n->dtype) || isSettled(n); }
bool mulWalkEnds(const AstNode* n) { return !isBop(n, AST_OP_MUL) || isSettled(n); }

void settle(AstNode* n) {
  if (!settled || !n || isConst(n->right)) return;
  if ((isAddSub(n) && !isStrType(n->dtype) && addWalkEnds(n->left) && addWalkEnds(n->right)) ||
      (isBop(n, AST_OP_MUL) && mulWalkEnds(n->left) && mulWalkEnds(n->right)))
    settled->insert(n);
}

// Rewrites made by the rules: a pass that made none left the tree as it
// was, so what the last look at it found still holds. A rule that changes a
// node in place counts itself; the walks count a rule's new node.
uint64_t rewrites = 0;

AstNode* applied(AstNode* n, AstNode* result) {
  if (result != n) rewrites++;
  return result;
}

template <Pass rule>
AstNode* topDown(AstNode* n) {
  if (!n) return n;
  n = applied(n, rule(n));
  if (!n) return n;
  n->left = topDown<rule>(n->left);
  n->right = topDown<rule>(n->right);
  return n;
}

template <Pass rule>
AstNode* bottomUp(AstNode* n) {
  if (!n) return n;
  n->left = bottomUp<rule>(n->left);
  n->right = bottomUp<rule>(n->right);
  return applied(n, rule(n));
}

template <Pass rule>
AstNode* bottomUpSettling(AstNode* n) {
  if (!n) return n;
  n->left = bottomUpSettling<rule>(n->left);
  n->right = bottomUpSettling<rule>(n->right);
  n = applied(n, rule(n));
  settle(n);
  return n;
}

// A bottom-up pass of the rules that gather constants out of chains.
template <Pass rule>
AstNode* gatheringPass(AstNode* n, bool settling) {
  if (!settling) return bottomUp<rule>(n);
  std::unordered_set<const AstNode*> marks;
  std::unordered_set<const AstNode*>* outer = settled;
  settled = &marks;
  n = bottomUpSettling<rule>(n);
  settled = outer;
  return n;
}

// ---- re-association ----------------------------------------------------------

// Float additions and multiplications are re-associated as well; generated
// code may rely on the resulting order.
AstNode* reassocAdd(AstNode* n) {
  if (!isAddSub(n) || isStrType(n->dtype) || !isAddSub(n->right)) return n;
  AstNode* r = n->right;
  if (dtypeIsPtr(r->dtype)) return n;
  bool outerAdd = n->w1.i == AST_OP_ADD;
  bool innerAdd = r->w1.i == AST_OP_ADD;
  int64_t first = outerAdd ? AST_OP_ADD : AST_OP_SUB;
  int64_t second = outerAdd == innerAdd ? AST_OP_ADD : AST_OP_SUB;
  AstNode* x = n->left;
  AstNode* y = r->left;
  AstNode* z = r->right;
  astFreeNode(r);
  astFreeNode(n);
  return newBop(second, newBop(first, x, y), z);
}

AstNode* reassocMul(AstNode* n) {
  if (!isBop(n, AST_OP_MUL) || !isBop(n->right, AST_OP_MUL)) return n;
  AstNode* r = n->right;
  AstNode* x = n->left;
  AstNode* y = r->left;
  AstNode* z = r->right;
  astFreeNode(r);
  astFreeNode(n);
  return newBop(AST_OP_MUL, newBop(AST_OP_MUL, x, y), z);
}

// ---- gathering constants ---------------------------------------------------

void addTo(AstNode*& acc, AstNode* c, bool negative) {
  // An addend of an unscaled pointer addition has the pointer's type; as a
  // plain number it can be summed and added back.
  if (dtypeIsPtr(c->dtype)) c = astNewConv(DT_INTEGER, nullptr, c, AST_CONVOPT_NOPTRCHECK, nullptr);
  if (!acc) {
    acc = negative ? astNewUop(AST_OP_NEG, c) : c;
    return;
  }
  acc = newBop(negative ? AST_OP_SUB : AST_OP_ADD, acc, c);
}

// Takes the constant addends of the +/- chain at slot out, with their signs.
void gatherAddConsts(AstNode*& slot, int sign, AstNode*& acc) {
  while (!addWalkEnds(slot)) {
    ast.optSteps++;
    AstNode* n = slot;
    int rsign = n->w1.i == AST_OP_SUB ? -sign : sign;
    if (isConst(n->right)) {
      rewrites++;
      addTo(acc, n->right, rsign < 0);
      slot = n->left;
      astFreeNode(n);
      continue;
    }
    gatherAddConsts(n->left, sign, acc);
    gatherAddConsts(n->right, rsign, acc);
    settle(n);
    return;
  }
}

// Takes the constant addends of a chain of + nodes only.
void gatherAddendConsts(AstNode*& slot, AstNode*& acc) {
  while (isBop(slot, AST_OP_ADD)) {
    ast.optSteps++;
    AstNode* n = slot;
    if (isConst(n->right)) {
      rewrites++;
      addTo(acc, n->right, false);
      slot = n->left;
      astFreeNode(n);
      continue;
    }
    gatherAddendConsts(n->left, acc);
    gatherAddendConsts(n->right, acc);
    return;
  }
}

void gatherMulConsts(AstNode*& slot, AstNode*& acc) {
  while (!mulWalkEnds(slot)) {
    ast.optSteps++;
    AstNode* n = slot;
    if (isConst(n->right)) {
      rewrites++;
      acc = acc ? newBop(AST_OP_MUL, acc, n->right) : n->right;
      slot = n->left;
      astFreeNode(n);
      continue;
    }
    gatherMulConsts(n->left, acc);
    gatherMulConsts(n->right, acc);
    settle(n);
    return;
  }
}

AstNode* distributeConst(AstNode* n) {
  if (!isBop(n, AST_OP_MUL) || !isConst(n->right)) return n;
  AstNode* sum = nullptr;
  gatherAddendConsts(n->left, sum);
  if (!sum) return n;
  AstNode* k = n->right;
  AstNode* rest = n->left;
  astFreeNode(n);
  AstNode* kCopy = astCloneTree(k);
  return newBop(AST_OP_ADD, newBop(AST_OP_MUL, rest, k), newBop(AST_OP_MUL, sum, kCopy));
}

// Whether x + c or x * c, with nothing to gather below x, is the node the
// constructor would build again from its operands: then gathering would free
// and rebuild it as it is.
bool rebuildsAsIs(const AstNode* n) {
  const AstNode* l = n->left;
  const AstNode* r = n->right;
  if (!l || !isConst(r) || isConst(l) || n->w2.i != AST_OPOPT_ALLOCRES || n->w3.ptr || n->vectorWidth) return false;
  if (l->dtype != n->dtype || r->dtype != n->dtype || l->subtype != n->subtype || r->subtype != n->subtype)
    return false;
  Dtype d = n->dtype;
  if (dtypeIsPtr(d) || dtypeBasePtr(d) == DT_BOOLEAN || l->cls == AST_NODECLASS_NIDXARRAY) return false;
  int cls = typeClass(d);
  if (cls == DATACLASS_FLOAT) return true;
  if (cls != DATACLASS_INTEGER || dtypeBasePtr(d) == DT_ENUM) return false;
  // Integer operands below INTEGER's rank, or between it and UINTEGER's, are promoted.
  if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB) return true;
  int rank = symDataTypeTable[symTypeInfo(d).remap].rank;
  int intRank = symDataTypeTable[DT_INTEGER].rank;
  return rank == intRank || rank >= symDataTypeTable[DT_UINTEGER].rank;
}

AstNode* regather(AstNode* n) {
  if ((isBop(n, AST_OP_ADD) ? addWalkEnds(n->left) : isBop(n, AST_OP_MUL) && mulWalkEnds(n->left)) &&
      rebuildsAsIs(n)) {
    ast.optSteps++;
    return n;
  }
  if (isAddSub(n) || isBop(n, AST_OP_ADD)) {
    AstNode* acc = nullptr;
    AstNode* slot = n;
    gatherAddConsts(slot, +1, acc);
    return acc ? newBop(AST_OP_ADD, slot, acc) : slot;
  }
  AstNode* acc = nullptr;
  AstNode* slot = n;
  gatherMulConsts(slot, acc);
  return acc ? newBop(AST_OP_MUL, slot, acc) : slot;
}

// Pointer sums keep their shape: their constant was converted to the
// pointer's type, and two pointers cannot be added again.
AstNode* foldConstOperand(AstNode* n) {
  if (!n || n->cls != AST_NODECLASS_BOP || !isConst(n->right) || isStrType(n->dtype) || dtypeIsPtr(n->dtype))
    return n;
  if (isAddSub(n) || isBop(n, AST_OP_MUL)) return regather(n);
  return n;
}

AstNode* foldConstChains(AstNode* n) {
  if (n && dtypeIsPtr(n->dtype)) return n;
  if (isBop(n, AST_OP_ADD) && !isStrType(n->dtype)) return regather(n);
  if (isBop(n, AST_OP_MUL)) return regather(n);
  return n;
}

AstNode* negAddToSub(AstNode* n) {
  if (!isBop(n, AST_OP_ADD) || !isUop(n->left, AST_OP_NEG) || !isConst(n->right)) return n;
  AstNode* neg = n->left;
  if (!neg->left || neg->left->cls != AST_NODECLASS_VAR) return n;
  // Built as a node of its own: the constructor would turn c - v back into
  // -v + c.
  rewrites++;
  n->w1.i = AST_OP_SUB;
  n->left = n->right;
  n->right = neg->left;
  astFreeNode(neg);
  return n;
}

// ---- memory accesses -------------------------------------------------------

bool isParamOrAutoLocal(const Symbol* s) {
  if (!s) return true;
  if (s->attrib & (SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF)) return true;
  return (s->attrib & SYM_ATTRIB_LOCAL) && !(s->attrib & SYM_ATTRIB_STATIC);
}

void idxScale(AstNode* idx) {
  AstNode* index = idx->left;
  if (isBop(index, AST_OP_MUL) && isConst(index->right) && (irActive().capFlags & IRCAP_MULCONST)) {
    int64_t k = index->right->w1.i;
    bool take = k == 1 || k == 2 || k == 4 || k == 8;
    if ((k == 3 || k == 5 || k == 9) && !isParamOrAutoLocal(idx->sym)) take = true;
    if (take) {
      idx->w2.i = k;
      idx->left = index->left;
      astFreeNode(index->right);
      astFreeNode(index);
    }
  }
  index = idx->left;
  if (!(isIntClass(index) && symTypeInfo(index->dtype).size == symPointerSize()))
    idx->left = astNewConv(DT_INTEGER, nullptr, index, 0, nullptr);
}

AstNode* derefAddr(AstNode* deref) {
  AstNode* addr = deref->left;
  if (!addr || addr->cls != AST_NODECLASS_ADDROF || addr->w1.i != AST_OP_ADDROF || !addr->left) return deref;
  AstNode* operand = addr->left;
  if (!astTreeAddOffset(operand, deref->w1.i)) return deref;
  astSetType(operand, deref->dtype, deref->subtype);
  astFreeNode(addr);
  astFreeNode(deref);
  return operand;
}

AstNode* foldIndexOffsets(AstNode* n) {
  if (!n || (n->cls != AST_NODECLASS_IDX && n->cls != AST_NODECLASS_DEREF) || !n->left) return n;
  rewrites++;  // the index may be converted or scaled in place
  int64_t scale = n->cls == AST_NODECLASS_IDX ? n->w2.i : 1;
  AstNode* acc = nullptr;
  gatherAddConsts(n->left, +1, acc);
  // astConstToInt takes the constant over.
  if (acc) n->w1.i += astConstToInt(acc, DT_INTEGER) * scale;
  if (isConst(n->left)) {
    n->w1.i += astConstToInt(n->left, DT_INTEGER) * scale;
    n->left = nullptr;
    return n;
  }
  if (n->cls == AST_NODECLASS_IDX) {
    idxScale(n);
    return n;
  }
  return derefAddr(n);
}

// ---- strength reduction ----------------------------------------------------

int64_t log2Exact(uint64_t c) {
  if (c == 0 || (c & (c - 1)) != 0) return 0;
  int64_t n = std::countr_zero(c);
  return n >= 1 && n <= 63 ? n : 0;
}

AstNode* signedDivPow2(AstNode* node, int64_t n) {
  AstNode* x = node->left;
  if (x->cls != AST_NODECLASS_VAR) return node;
  int64_t s = sizeBits(x->dtype) - 1;
  if (s == 7) s = sizeBits(DT_INTEGER) - 1;
  AstNode* bias;
  if (n == 1) {
    AstNode* u = astNewConv(symToUnsigned(x->dtype), x->subtype, astCloneTree(x), AST_CONVOPT_INTONLY, nullptr);
    bias = newBop(AST_OP_SHR, u, intConst(s));
  } else {
    // A mask of 32 bits or more needs the dividend's 64-bit type: as a 32-bit
    // INTEGER it would be -1 and the AND would vanish.
    Dtype maskType = sizeBits(x->dtype) > sizeBits(DT_INTEGER) ? x->dtype : Dtype(DT_INTEGER);
    bias = newBop(AST_OP_AND, newBop(AST_OP_SHR, astCloneTree(x), intConst(s)),
                  astNewConstInt((int64_t{1} << n) - 1, maskType, nullptr));
  }
  AstNode* sum = newBop(AST_OP_ADD, x, bias);
  AstNode* back = astNewConv(x->dtype, x->subtype, sum, AST_CONVOPT_INTONLY, nullptr);
  if (!back) return node;
  node->left = back;
  node->w1.i = AST_OP_SHR;
  node->right->w1.i = n;
  return node;
}

AstNode* pow2(AstNode* n) {
  if (!n || n->cls != AST_NODECLASS_BOP || !isIntClass(n) || !isConst(n->right)) return n;
  int64_t op = n->w1.i;
  if (op != AST_OP_MUL && op != AST_OP_INTDIV && op != AST_OP_MOD) return n;
  AstNode* c = n->right;
  int64_t v = c->w1.i;
  if (v == 0 || (isSignedType(c->dtype) && v < 0)) return n;
  int64_t e = log2Exact(static_cast<uint64_t>(v));
  if (e == 0) return n;
  rewrites++;  // at most a recount when nothing below matches
  int64_t bits = sizeBits(n->left->dtype);
  switch (op) {
    case AST_OP_MUL:
      if (e <= bits) {
        n->w1.i = AST_OP_SHL;
        c->w1.i = e;
      }
      break;
    case AST_OP_INTDIV:
      if (e > bits) break;
      if (isSignedType(n->left->dtype)) return signedDivPow2(n, e);
      n->w1.i = AST_OP_SHR;
      c->w1.i = e;
      break;
    default:
      if (!isSignedType(n->left->dtype)) {
        n->w1.i = AST_OP_AND;
        c->w1.i = v - 1;
      }
      break;
  }
  return n;
}

// ---- NOT rules ---------------------------------------------------------------

AstNode* notRules(AstNode* n);

AstNode* complement(AstNode* c) {
  c->w1.i = ~c->w1.i;
  return c;
}

AstNode* notOf(AstNode* x) { return astNewUop(AST_OP_NOT, x); }

AstNode* notRules(AstNode* n) {
  if (!n || !isIntClass(n)) return n;
  if (isUop(n, AST_OP_NOT) && n->left) {
    AstNode* x = n->left;
    if (isUop(x, AST_OP_NOT)) {
      AstNode* inner = x->left;
      astFreeNode(x);
      astFreeNode(n);
      return bottomUp<notRules>(inner);
    }
    if (isBop(x, AST_OP_XOR) && (isConst(x->right) || isConst(x->left))) {
      complement(isConst(x->right) ? x->right : x->left);
      astFreeNode(n);
      return bottomUp<notRules>(x);
    }
    return n;
  }
  if (n->cls != AST_NODECLASS_BOP) return n;
  int64_t op = n->w1.i;
  if (op != AST_OP_AND && op != AST_OP_OR && op != AST_OP_XOR) return n;
  int64_t dual = op == AST_OP_AND ? AST_OP_OR : op == AST_OP_OR ? AST_OP_AND : AST_OP_XOR;
  AstNode* l = n->left;
  AstNode* r = n->right;
  auto unwrap = [](AstNode* notNode) {
    AstNode* x = notNode->left;
    astFreeNode(notNode);
    return x;
  };
  AstNode* result = nullptr;
  if (isUop(l, AST_OP_NOT) && isUop(r, AST_OP_NOT)) {
    AstNode* a = bottomUp<notRules>(unwrap(l));
    AstNode* b = bottomUp<notRules>(unwrap(r));
    result = op == AST_OP_XOR ? newBop(AST_OP_XOR, a, b) : notOf(newBop(dual, a, b));
  } else if (isConst(l) && isUop(r, AST_OP_NOT)) {
    AstNode* x = unwrap(r);
    result = op == AST_OP_XOR ? newBop(AST_OP_XOR, complement(l), x) : notOf(newBop(dual, complement(l), x));
  } else if (isUop(l, AST_OP_NOT) && isConst(r)) {
    AstNode* x = unwrap(l);
    result = op == AST_OP_XOR ? newBop(AST_OP_XOR, x, complement(r)) : notOf(newBop(dual, x, complement(r)));
  } else if (op == AST_OP_XOR && isUop(l, AST_OP_NOT)) {
    result = notOf(newBop(AST_OP_XOR, unwrap(l), r));
  } else if (op == AST_OP_XOR && isUop(r, AST_OP_NOT)) {
    result = notOf(newBop(AST_OP_XOR, l, unwrap(r)));
  } else {
    return n;
  }
  astFreeNode(n);
  return result;
}

// ---- identities --------------------------------------------------------------

AstNode* giveOperand(AstNode* node, AstNode* keep, AstNode* constant) {
  astFreeNode(constant);
  astFreeNode(node);
  return keep;
}

AstNode* giveConst(AstNode* node, AstNode* drop, AstNode* constant) {
  astDeleteTree(drop);
  astFreeNode(node);
  return constant;
}

AstNode* convZero(AstNode* n) {
  if (n && n->cls == AST_NODECLASS_CONV && isConst(n->left) && isIntClass(n->left) && n->left->w1.i == 0 &&
      isIntClass(n)) {
    AstNode* zero = astNewConstInt(0, n->dtype, n->subtype);
    astDeleteTree(n);
    return zero;
  }
  return n;
}

AstNode* identitiesOf(AstNode* n) {
  if (!n || n->cls != AST_NODECLASS_BOP || !isIntClass(n) || !n->left || !n->right) return n;
  AstNode* l = n->left;
  AstNode* r = n->right;
  int64_t op = n->w1.i;
  if (isConst(r) && !isConst(l)) {
    int64_t c = r->w1.i;
    // Asked only where a rule needs it: the walk is as long as l.
    auto noCall = [l] { return !astTreeHasCall(l); };
    switch (op) {
      case AST_OP_ADD: case AST_OP_SUB: case AST_OP_XOR: case AST_OP_SHL: case AST_OP_SHR:
        if (c == 0) return giveOperand(n, l, r);
        break;
      case AST_OP_MUL:
        if (c == 1) return giveOperand(n, l, r);
        if (c == 0 && noCall()) return giveConst(n, l, r);
        if (c == 0) {
          n->w1.i = AST_OP_AND;
          rewrites++;
        }
        break;
      case AST_OP_INTDIV:
        if (c == 1) return giveOperand(n, l, r);
        break;
      case AST_OP_MOD:
        if ((c == 1 || (c == -1 && isSignedType(r->dtype))) && noCall()) {
          r->w1.i = 0;
          return giveConst(n, l, r);
        }
        break;
      case AST_OP_AND:
        if (c == -1) return giveOperand(n, l, r);
        if (c == 0 && noCall()) return giveConst(n, l, r);
        break;
      case AST_OP_OR:
        if (c == 0) return giveOperand(n, l, r);
        if (c == -1 && noCall()) return giveConst(n, l, r);
        break;
      case AST_OP_IMP:
        if (c == -1 && noCall()) return giveConst(n, l, r);
        break;
      default:
        break;
    }
    return n;
  }
  if (isConst(l) && !isConst(r) && l->w1.i == 0 && !astTreeHasCall(r)) {
    switch (op) {
      case AST_OP_MUL: case AST_OP_INTDIV: case AST_OP_MOD: case AST_OP_SHL: case AST_OP_SHR:
        return giveConst(n, r, l);
      default:
        break;
    }
  }
  return n;
}

AstNode* identities(AstNode* n) { return convZero(identitiesOf(n)); }

// ---- which walks can match --------------------------------------------------

// What the nodes reached through left and right links hold, as far as the
// rules look: a rule can rewrite a tree only where its shape is present, so
// a walk is skipped when the shape is absent.
enum : uint32_t {
  SHAPE_BOP = 1,               // any operator
  SHAPE_ADDSUB_OF_ADDSUB = 2,  // + or - with a + or - on its right
  SHAPE_MUL_OF_MUL = 4,        // * with a * on its right
  SHAPE_ARITH_CONST = 8,       // + - or * with a constant on its right
  SHAPE_MULDIV_CONST = 16,     // * \ or MOD with a constant on its right
  SHAPE_IDENTITY = 32,         // an operator with a constant -1, 0 or 1 on its right or 0 on its left
  SHAPE_IDX_DEREF = 64,
  SHAPE_NOT = 128,
  SHAPE_CONV_CONST = 256,      // a conversion of a constant
};

[[gnu::always_inline]] inline uint32_t nodeShape(const AstNode* n) {
  switch (n->cls) {
    case AST_NODECLASS_BOP: {
      uint32_t shape = SHAPE_BOP;
      int64_t op = n->w1.i;
      bool rightConst = isConst(n->right);
      if ((rightConst && n->right->w1.i >= -1 && n->right->w1.i <= 1) || (isConst(n->left) && n->left->w1.i == 0))
        shape |= SHAPE_IDENTITY;
      if (op == AST_OP_ADD || op == AST_OP_SUB) {
        if (isAddSub(n->right)) shape |= SHAPE_ADDSUB_OF_ADDSUB;
        if (rightConst) shape |= SHAPE_ARITH_CONST;
      } else if (op == AST_OP_MUL) {
        if (isBop(n->right, AST_OP_MUL)) shape |= SHAPE_MUL_OF_MUL;
        if (rightConst) shape |= SHAPE_ARITH_CONST | SHAPE_MULDIV_CONST;
      } else if ((op == AST_OP_INTDIV || op == AST_OP_MOD) && rightConst) {
        shape |= SHAPE_MULDIV_CONST;
      }
      return shape;
    }
    case AST_NODECLASS_IDX: case AST_NODECLASS_DEREF: return SHAPE_IDX_DEREF;
    case AST_NODECLASS_UOP: return n->w1.i == AST_OP_NOT ? uint32_t{SHAPE_NOT} : 0;
    case AST_NODECLASS_CONV: return isConst(n->left) ? uint32_t{SHAPE_CONV_CONST} : 0;
    default: return 0;
  }
}

// The shapes of the tree, and how many operators it has.
uint32_t treeShapes(const AstNode* n, int64_t& bops) {
  uint32_t shapes = 0;
  for (; n; n = n->right) {
    uint32_t shape = nodeShape(n);
    bops += shape & SHAPE_BOP;
    shapes |= shape;
    const AstNode* l = n->left;
    if (!l) continue;
    // Most left operands are leaves: those are looked at without a call.
    if (!l->left && !l->right) {
      uint32_t leaf = nodeShape(l);
      bops += leaf & SHAPE_BOP;
      shapes |= leaf;
    } else {
      shapes |= treeShapes(l, bops);
    }
  }
  return shapes;
}

// ---- root rules and the x86 ones ---------------------------------------------

AstNode* selfAssignNop(AstNode* n) {
  if (!n || n->cls != AST_NODECLASS_ASSIGN || !astIsTreeEqualStrict(n->left, n->right)) return n;
  astDeleteTree(n);
  return astNewNop();
}

AstNode* sameCompare(AstNode* n) {
  if (!n || n->cls != AST_NODECLASS_BOP || n->w1.i < AST_OP_EQ || n->w1.i > AST_OP_LE) return n;
  if (!astIsTreeEqualStrict(n->left, n->right)) return n;
  int64_t op = n->w1.i;
  bool yes = op == AST_OP_EQ || op == AST_OP_GE || op == AST_OP_LE;
  Symbol* label = n->w3.sym;
  astDeleteTree(n);
  // A compare-and-branch keeps its jump when it always holds.
  if (label) return yes ? astNewBranch(AST_OP_JMP, label, nullptr) : astNewNop();
  return intConst(yes ? -1 : 0);
}

bool isMemoryAccess(const AstNode* n) {
  return n->cls == AST_NODECLASS_VAR || n->cls == AST_NODECLASS_IDX || n->cls == AST_NODECLASS_FIELD ||
         n->cls == AST_NODECLASS_DEREF;
}

AstNode* x87IntOperand(AstNode* n) {
  if (!n || n->cls != AST_NODECLASS_BOP) return n;
  Dtype t = dtypeBasePtr(n->dtype);
  if (t != DT_SINGLE && t != DT_DOUBLE) return n;
  if (!n->left || n->left->cls == AST_NODECLASS_CONV) return n;
  AstNode* c = n->right;
  if (!c || c->cls != AST_NODECLASS_CONV || !c->left) return n;
  Dtype ct = dtypeBasePtr(c->dtype);
  if (ct != DT_SINGLE && ct != DT_DOUBLE) return n;
  AstNode* m = c->left;
  int64_t size = symTypeInfo(m->dtype).size;
  if (!isMemoryAccess(m) || !isIntClass(m) || dtypeIsPtr(m->dtype) || !isSignedType(m->dtype) ||
      (size != 2 && size != 4))
    return n;
  n->right = m;
  astFreeNode(c);
  rewrites++;
  return n;
}

AstNode* fastRecip(AstNode* n) {
  if (!isBop(n, AST_OP_DIV) || !isConst(n->left) || dtypeBasePtr(n->left->dtype) != DT_SINGLE ||
      n->left->w1.f != 1.0 || !n->right)
    return n;
  AstNode* r = n->right;
  int cls = typeClass(r->dtype);
  if (cls != DATACLASS_INTEGER && cls != DATACLASS_FLOAT) return n;
  if (isUop(r, AST_OP_SQRT)) {
    r->w1.i = AST_OP_RSQRT;
    astFreeNode(n->left);
    astFreeNode(n);
    return r;
  }
  if (dtypeBasePtr(r->dtype) != DT_SINGLE) return n;
  astFreeNode(n->left);
  astFreeNode(n);
  return astNewUop(AST_OP_RCP, r);
}

}  // namespace

AstNode* astOptimizeTree(AstNode* tree) {
  if (!tree) return tree;
  ast.optNesting++;
  // Most trees offer no rule anything to rewrite: a walk runs only where the
  // tree has the shape its rule needs, looked at again after a walk that
  // rewrote something.
  int64_t bops = 0;
  uint32_t shapes = treeShapes(tree, bops);
  // A short chain is walked again from every node above it at less cost
  // than the settled nodes' bookkeeping.
  bool settling = bops >= 64;
  auto pass = [&](uint32_t needs, auto walk) {
    if (!(shapes & needs)) return;
    uint64_t before = rewrites;
    tree = walk(tree);
    if (rewrites != before) {
      int64_t count = 0;
      shapes = tree ? treeShapes(tree, count) : 0;
    }
  };
  if (shapes & ~uint32_t{SHAPE_BOP}) {
    pass(SHAPE_ADDSUB_OF_ADDSUB, topDown<reassocAdd>);
    pass(SHAPE_MUL_OF_MUL, topDown<reassocMul>);
    pass(SHAPE_ARITH_CONST, bottomUp<distributeConst>);
    pass(SHAPE_ARITH_CONST, [settling](AstNode* t) { return gatheringPass<foldConstOperand>(t, settling); });
    pass(SHAPE_ARITH_CONST, [settling](AstNode* t) { return gatheringPass<foldConstChains>(t, settling); });
    pass(SHAPE_ARITH_CONST, bottomUp<negAddToSub>);
    pass(SHAPE_IDX_DEREF, bottomUp<foldIndexOffsets>);
    pass(SHAPE_MULDIV_CONST, topDown<pow2>);
    pass(SHAPE_NOT, bottomUp<notRules>);
    pass(SHAPE_IDENTITY | SHAPE_CONV_CONST, bottomUp<identities>);
  }
  tree = selfAssignNop(tree);
  tree = sameCompare(tree);
  if (tree && (shapes & SHAPE_BOP)) {
    uint32_t caps = irActive().capFlags;
    if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS && !(caps & IRCAP_SSE)) tree = topDown<x87IntOperand>(tree);
    if (!(caps & IRCAP_HIGHLEVEL) && cfgGetOption(CFG_OPT_FPMODE) == 1) tree = topDown<fastRecip>(tree);
  }
  ast.optNesting--;
  return tree;
}

int astTreeAddOffset(AstNode* node, int64_t delta) {
  if (!node) return 0;
  switch (node->cls) {
    case AST_NODECLASS_VAR: case AST_NODECLASS_IDX: case AST_NODECLASS_DEREF:
      node->w1.i += delta;
      return -1;
    case AST_NODECLASS_FIELD: case AST_NODECLASS_IIF:
      return astTreeAddOffset(node->left, delta);
    case AST_NODECLASS_LINK:
      if (node->w1.i == 1) return astTreeAddOffset(node->left, delta);
      if (node->w1.i == 2) return astTreeAddOffset(node->right, delta);
      return 0;
    case AST_NODECLASS_CONV:
      return node->w1.i == 0 ? astTreeAddOffset(node->left, delta) : 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Self-assignment and string assignment

namespace {

bool isParamByDescOrRef(const Symbol* s) {
  return s && (s->attrib & (SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYREF));
}

bool isVarOrIdx(const AstNode* n) { return n && (n->cls == AST_NODECLASS_VAR || n->cls == AST_NODECLASS_IDX); }

AstNode* appendTo(bool wide, AstNode* dst, AstNode* segment, int byRef) {
  return wide ? rtlCallWstrConcatAssign(dst, segment) : rtlCallStrConcatAssign(dst, segment, byRef);
}

AstNode* assignTo(bool wide, AstNode* dst, AstNode* segment) {
  return wide ? rtlCallWstrAssign(dst, segment, 0) : rtlCallStrAssign(dst, segment, 0);
}

// The segments of a left-leaning chain, left to right: the first assigned
// (when acc is empty), every further one appended.
AstNode* concatChain(AstNode* acc, bool wide, AstNode* dst, AstNode* bop) {
  AstNode* l = bop->left;
  AstNode* r = bop->right;
  astFreeNode(bop);
  if (l && l->cls == AST_NODECLASS_BOP)
    acc = concatChain(acc, wide, dst, l);
  else
    acc = acc ? astNewLink(acc, appendTo(wide, astCloneTree(dst), astRewriteStrConcat(l), 0), 0)
              : assignTo(wide, astCloneTree(dst), astRewriteStrConcat(l));
  return astNewLink(acc, appendTo(wide, astCloneTree(dst), astRewriteStrConcat(r), 0), 0);
}

// The symbol a destination stands for, when the value may be joined segment
// by segment into it.
Symbol* chainTarget(AstNode* dst) {
  if (isVarOrIdx(dst)) return isParamByDescOrRef(dst->sym) ? nullptr : dst->sym;
  if ((dst->cls == AST_NODECLASS_FIELD || dst->cls == AST_NODECLASS_IIF) && isVarOrIdx(dst->left)) return dst->sym;
  return nullptr;
}

}  // namespace

int astStrConcatIsSafe(AstNode* dst, AstNode* value) {
  if (!value || value->cls != AST_NODECLASS_BOP || !dst) return 0;
  Symbol* s = chainTarget(dst);
  if (!s) return 0;
  return astTreeMayAccessSymbol(s, value) ? 0 : -1;
}

namespace {

AstNode* strAssign(AstNode* assign) {
  AstNode* dst = assign->left;
  AstNode* value = assign->right;
  bool wide = dtypeBasePtr(assign->dtype) == DT_WSTRING;
  int byRef = 0;

  Symbol* selfSym = nullptr;
  if (value && value->cls == AST_NODECLASS_BOP && astIsTreeEqualStrict(value->left, dst)) {
    if (isVarOrIdx(dst) && dst->sym && !isParamByDescOrRef(dst->sym)) {
      selfSym = dst->sym;
    } else if ((dst->cls == AST_NODECLASS_FIELD || dst->cls == AST_NODECLASS_IIF) &&
               dtypeBasePtr(dst->dtype) == DT_STRING && dst->left && dst->left->sym) {
      selfSym = dst->left->sym;
      byRef = 1;
    } else if (dst->cls == AST_NODECLASS_DEREF && isVarOrIdx(dst->left) && dst->sym) {
      selfSym = dst->sym;
      byRef = dtypeBasePtr(dst->dtype) == DT_STRING;
    }
    if (selfSym && astTreeMayAccessSymbol(selfSym, value->right)) selfSym = nullptr;
  }

  if (selfSym) {
    astDeleteTree(dst);
    AstNode* l = value->left;
    AstNode* r = value->right;
    astFreeNode(value);
    if (astStrConcatIsSafe(l, r)) {
      AstNode* acc = nullptr;
      AstNode* segments = r;
      // Every segment of r appended to l in turn.
      std::vector<AstNode*> order;
      while (segments && segments->cls == AST_NODECLASS_BOP) {
        order.push_back(segments->right);
        AstNode* next = segments->left;
        astFreeNode(segments);
        segments = next;
      }
      order.push_back(segments);
      for (auto it = order.rbegin(); it != order.rend(); ++it) {
        AstNode* step = appendTo(wide, astCloneTree(l), astRewriteStrConcat(*it), byRef);
        acc = acc ? astNewLink(acc, step, 0) : step;
      }
      astDeleteTree(l);
      return acc;
    }
    return appendTo(wide, l, astRewriteStrConcat(r), byRef);
  }
  if (astStrConcatIsSafe(dst, value)) {
    AstNode* chain = concatChain(nullptr, wide, dst, value);
    astDeleteTree(dst);
    return chain;
  }
  return assignTo(wide, dst, astRewriteStrConcat(value));
}

}  // namespace

AstNode* astOptStrAssign(AstNode* assign) {
  AstNode* result = strAssign(assign);
  assign->left = assign->right = nullptr;
  astFreeNode(assign);
  return result;
}

AstNode* astOptimizeSelfAssign(AstNode* tree) {
  if (!tree) return tree;
  if (tree->cls == AST_NODECLASS_LINK || tree->cls == AST_NODECLASS_LOOP) {
    tree->left = astOptimizeSelfAssign(tree->left);
    tree->right = astOptimizeSelfAssign(tree->right);
    return tree;
  }
  if (tree->cls != AST_NODECLASS_ASSIGN) return tree;
  if (isStrType(tree->dtype)) return astOptStrAssign(tree);

  uint32_t caps = irActive().capFlags;
  int cls = typeClass(tree->dtype);
  bool inPlace = cls == DATACLASS_INTEGER ? (caps & IRCAP_INTSELFOP) != 0 : (caps & IRCAP_FLOATSELFOP) != 0;
  if (!inPlace) {
    if (cls == DATACLASS_FLOAT && isConst(tree->right) && isIntClass(tree->right))
      tree->right = astNewConv(tree->dtype, nullptr, tree->right, 0, nullptr);
    return tree;
  }
  if (symTypeInfo(tree->dtype).size == 1) return tree;
  AstNode* d = astSkipNoopConv(tree->left);
  AstNode* s = astSkipNoopConv(tree->right);
  if (!d || !s) return tree;
  bool dOk = d->cls == AST_NODECLASS_VAR || d->cls == AST_NODECLASS_IDX || d->cls == AST_NODECLASS_DEREF ||
             d->cls == AST_NODECLASS_IIF || (d->cls == AST_NODECLASS_FIELD && !(d->sym && d->sym->var.bits > 0));
  bool sOk = (s->cls == AST_NODECLASS_UOP ||
              (s->cls == AST_NODECLASS_BOP && !(AstOpTable[s->w1.i].flags & AST_OPFLAG_COMPARISON))) &&
             isIntClass(s);
  if (!dOk || !sOk || !astIsTreeEqualStrict(d, astSkipNoopConv(s->left))) return tree;
  s->w2.i &= ~AST_OPOPT_ALLOCRES;
  AstNode* dst = tree->left;
  AstNode* value = tree->right;
  astFreeNode(tree);
  astDeleteTree(dst);
  if (value != s) astFreeNode(value);
  return s;
}
