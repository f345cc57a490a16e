// Addresses, link-time offsets and local declarations. An address known at
// link time (a static variable, a constant element of a static array) is an
// OFFSET or a constant; every other address is an ADDROF node. A DECL marks
// where a local comes into existence and carries its default initialisation.
#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"

namespace {

// Excludes locals that are SHARED, STATIC or COMMON. What remains has no address known at link
// time, so astNewAddrOf must not fold it into an OFFSET.
bool isLocalAuto(const Symbol* sym) {
  return (sym->attrib & SYM_ATTRIB_LOCAL) &&
         !(sym->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON));
}

AstNode* newAddrOfNode(AstNode* operand) {
  AstNode* n = astNewNode(AST_NODECLASS_ADDROF, dtypeAddrOf(operand->dtype), operand->subtype);
  n->w1.i = AST_OP_ADDROF;
  n->left = operand;
  return n;
}

bool nullPtrChecks() { return cfgGetOption(CFG_OPT_NULLPTRCHECK) != 0; }

AstNode* intConst(int64_t v) { return astNewConstInt(v, DT_INTEGER, nullptr); }

}  // namespace

// Follows the left operands of BOP nodes down to the base pointer and splices out a PTRCHK found
// there. The slot points at the link itself, so one store serves whether the check hangs under the
// DEREF or under a BOP.
void astDropNullPtrCheck(AstNode* deref) {
  if (!deref || !deref->left) return;
  AstNode** slot = &deref->left;
  while (*slot && (*slot)->cls == AST_NODECLASS_BOP) slot = &(*slot)->left;
  AstNode* check = *slot;
  if (!check || check->cls != AST_NODECLASS_PTRCHK) return;
  *slot = check->left;
  // Cut the pointer loose first, or deleting the check would delete the subtree just spliced in.
  check->left = nullptr;
  astDeleteTree(check);
}

// Takes over expr: the result either contains it or replaces it, so callers must go on with the
// returned node. Null gives null.
AstNode* astNewAddrOf(AstNode* expr, int64_t) {
  if (!expr) return nullptr;
  AstNode* n = astSkipNoopConv(expr);
  AstNode* folded = nullptr;
  switch (n->cls) {
    case AST_NODECLASS_DEREF:
      if (nullPtrChecks()) astDropNullPtrCheck(n);
      if (!n->left) {
        // With no pointer below, the DEREF's offset is the whole address: an offset of 16 folds to
        // the constant 16.
        folded = intConst(n->w1.i);
      } else if (n->w1.i == 0) {
        // The address is the pointer itself.
        AstNode* address = n->left;
        n->left = nullptr;
        if (n != expr) {
          expr->left = nullptr;
          astFreeNode(expr);
        }
        astFreeNode(n);
        return address;
      }
      break;
    case AST_NODECLASS_FIELD: {
      AstNode* d = n->left;
      if (d && d->cls == AST_NODECLASS_DEREF) {
        if (nullPtrChecks()) astDropNullPtrCheck(d);
        if (!d->left) folded = intConst(d->w1.i);
      }
      break;
    }
    case AST_NODECLASS_VAR:
      if (n->sym && !isLocalAuto(n->sym)) folded = astNewOffset(n);
      break;
    case AST_NODECLASS_IDX:
      // A constant index folds into the offset first.
      if (n->left && (n == expr || expr->left == n)) {
        // The optimiser may return a different node, so the result is linked back into expr or its
        // conversion before n is used again.
        AstNode* opt = astOptimizeTree(n);
        if (n == expr)
          expr = opt;
        else
          expr->left = opt;
        n = opt;
        if (n->cls != AST_NODECLASS_IDX) break;
      }
      // An index expression still on the left, a dynamic array or a by-descriptor parameter places
      // the element at run time, so these stay ADDROF.
      if (!n->left && n->sym && !isLocalAuto(n->sym) &&
          !(n->sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)))
        folded = astNewOffset(n);
      break;
    default:
      break;
  }
  if (!folded) return newAddrOfNode(expr);

  Dtype dtype = dtypeAddrOf(n->dtype);
  Symbol* subtype = n->subtype;
  // A constant holds no link to n, which must go here; an OFFSET keeps n as its left child until
  // it is loaded. The types were read above because n may now vanish.
  if (folded->cls == AST_NODECLASS_CONST) astDeleteTree(n);
  if (n != expr) {
    expr->left = nullptr;
    astFreeNode(expr);
  }
  return astNewConv(dtype, subtype, folded, AST_CONVOPT_NOPTRCHECK | AST_CONVOPT_NOCONSTWARN, nullptr);
}

IrVreg* astLoadAddrOf(AstNode* node) {
  AstNode* operand = node->left;
  if (!operand) return nullptr;
  IrVreg* v = astLoad(operand);
  IrVreg* result = nullptr;
  if (ast.emit && v) {
    const DataTypeInfo& info = symTypeInfo(v->dtype);
    // An operand that loads as a pointer-sized integer register is taken as the address itself;
    // for anything else the address is emitted into a new register.
    bool isAddress = v->kind == IR_VREGTYPE_REG && info.dclass == DATACLASS_INTEGER && info.size == symPointerSize();
    if (isAddress) {
      result = v;
    } else {
      result = irActive().irAllocVreg(node->dtype, node->subtype);
      irActive().irEmitAddr(AST_OP_ADDROF, v, result);
    }
  }
  astFreeNode(operand);
  node->left = nullptr;
  return result;
}

// For an element the parts add up: w1.i 8, a right operand of 4, diff -20 and symbol offset 0 give
// -8.
int64_t astGetStaticOffset(AstNode* n) {
  if (n->cls == AST_NODECLASS_VAR) return n->w1.i;
  int64_t ofs = n->w1.i;
  if (n->right) ofs += n->right->w1.i;
  if (n->sym) ofs += n->sym->var.diff + n->sym->offset;
  return ofs;
}

AstNode* astNewOffset(AstNode* varOrIdx) {
  AstNode* n = astNewNode(AST_NODECLASS_OFFSET, dtypeAddrOf(varOrIdx->dtype), varOrIdx->subtype);
  n->sym = varOrIdx->sym;
  n->w1.i = astGetStaticOffset(varOrIdx);
  n->left = varOrIdx;
  return n;
}

IrVreg* astLoadOffset(AstNode* node) {
  node->sym->stats |= SYM_STATS_QUEUED;
  IrVreg* v = nullptr;
  if (ast.emit) v = irActive().irAllocVregOfs(node->dtype, node->subtype, node->sym, node->w1.i);
  astDeleteTree(node->left);
  node->left = nullptr;
  return v;
}

AstNode* astBuildDefaultInit(Symbol* sym) {
  if (sym->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_COMMON)) return nullptr;
  if (sym->stats & SYM_STATS_ANYINI) return nullptr;
  if (symHasDefaultCtor(sym)) {
    if (sym->attrib & SYM_ATTRIB_FUNCRESULT) return nullptr;
    if (symIsArray(sym)) return astBuildDeclCtorLoop(sym);
    return astBuildDefaultCtorCall(sym->subtype, astNewVar(sym, 0, sym->dtype, sym->subtype));
  }
  // An element count of zero or less means a single object: length 4 with 10 elements clears 40
  // bytes, with 0 elements 4 bytes.
  int64_t elements = sym->var.elements > 0 ? sym->var.elements : 1;
  int64_t bytes = sym->length * elements;
  return astNewMem(AST_OP_MEMCLEAR, astNewVar(sym, 0, sym->dtype, sym->subtype), intConst(bytes), 0);
}

AstNode* astNewDecl(Symbol* sym, int64_t withInit) {
  AstNode* n = astNewNode(AST_NODECLASS_DECL, 0, nullptr);
  n->sym = sym;
  n->left = withInit ? astBuildDefaultInit(sym) : nullptr;
  return n;
}

IrVreg* astLoadDecl(AstNode* node) {
  // The declaration has to be emitted before the initialisation below, which already writes to the
  // local.
  if (ast.emit && (node->sym->attrib & SYM_ATTRIB_LOCAL)) irActive().irEmitDecl(node->sym);
  if (node->left) {
    astLoad(node->left);
    astFreeNode(node->left);
    node->left = nullptr;
  }
  return nullptr;
}
