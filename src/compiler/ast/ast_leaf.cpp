// Leaf nodes: storage (VAR, IDX, DEREF, FIELD), statement leaves (LABEL, LIT,
// ASM, DBG, NOP), the wrappers NIDXARRAY, LOAD and STACK, and the bitfield
// step of the statement pipeline. Handlers mark symbols used even when a
// procedure is lowered only to be released, so that use counts stay right.
#include <cstdlib>
#include <cstring>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/util.h"

namespace {

// Null or empty text yields an owned one-byte empty string. The copy is released with std::free,
// as astLoadLit and astLoadAsm do.
char* heapCopy(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  auto* copy = static_cast<char*>(utilCheckedAlloc(static_cast<int32_t>(n + 1)));
  if (n) std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

bool isBitfield(const AstNode* n) {
  return n->cls == AST_NODECLASS_FIELD && n->sym && n->sym->var.bits > 0;
}

// Links the new item behind prev, so prev has to be the current tail; linking behind an earlier
// item would cut off those after it. A null prev starts a chain, whose first item the caller must
// keep, because astNewAsm takes the head.
AstAsmItem* newAsmItem(AstAsmItem* prev) {
  auto* item = static_cast<AstAsmItem*>(listNewNode(&ast.asmItemPool));
  item->next = nullptr;
  if (prev) prev->next = item;
  return item;
}

}  // namespace

// DT_NOTYPE asks for the type to be derived from the symbol; any other dtype is taken as given,
// together with subtype. The result may be a conversion wrapped around the VAR node, so a caller
// cannot rely on its class.
AstNode* astNewVar(Symbol* sym, int64_t offset, Dtype dtype, Symbol* subtype) {
  if (dtype == DT_NOTYPE) {
    if (sym->symClass == SYM_LABEL) {
      dtype = 0;
      subtype = nullptr;
    } else if (sym->symClass == SYM_PROC) {
      // A procedure that is not itself a prototype stands for a pointer of
      // its own signature.
      dtype = DT_FUNCTION;
      subtype = sym;
      if (!(sym->stats & SYM_STATS_PROCPTRPROTO) && symHooks.cloneProcPtrProto)
        subtype = symHooks.cloneProcPtrProto(sym);
    } else {
      dtype = sym->dtype;
      subtype = sym->subtype;
      // The storage of such a symbol holds an address instead of the value, so the node is typed
      // as a pointer and reaching the value takes a dereference on top.
      if (sym->attrib & (SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_IMPORT | SYM_ATTRIB_REF))
        dtype = dtypeAddrOf(dtype);
    }
  }
  AstNode* n = astNewNode(AST_NODECLASS_VAR, dtype, subtype);
  n->sym = sym;
  n->w1.i = offset;
  // Each VAR node on a temporary is one use: astCloneTree adds one for a copy and astFreeNode
  // drops it again.
  if (sym->symClass == SYM_VAR && (sym->attrib & SYM_ATTRIB_TEMP)) astDtorListAddUse(sym);
  if ((dtype & ~DT_CONST_MASK) == DT_BOOLEAN) return astNewConv(DT_BOOLEAN, nullptr, n, 0, nullptr);
  return n;
}

IrVreg* astLoadVar(AstNode* node) {
  Symbol* sym = node->sym;
  sym->stats |= SYM_STATS_QUEUED;
  if (!ast.emit) return nullptr;
  IrVreg* v = irActive().irAllocVregVar(node->dtype, node->subtype, sym, node->w1.i + sym->offset);
  v->vectorWidth = node->vectorWidth;
  return v;
}

// Takes over both operands, the index on the left and the base on the right. The displacement w1
// starts at 0 and the index multiplier w2 at 1.
AstNode* astNewIdx(AstNode* base, AstNode* index) {
  AstNode* n = astNewNode(AST_NODECLASS_IDX, base->dtype, base->subtype);
  n->sym = base->sym;
  n->w1.i = 0;
  n->w2.i = 1;
  n->left = index;
  n->right = base;
  return n;
}

IrVreg* astLoadIdx(AstNode* node) {
  AstNode* base = node->right;
  if (!base) return nullptr;
  // The index is lowered even when nothing is emitted, because its handler frees its children and
  // marks the symbols it reaches.
  IrVreg* index = node->left ? astLoad(node->left) : nullptr;
  IrVreg* result = nullptr;
  if (ast.emit) {
    BackendTable& ir = irActive();
    Symbol* sym = node->sym;
    sym->stats |= SYM_STATS_QUEUED;
    int64_t offset = node->w1.i;
    Symbol* addressed = sym;
    // For these arrays the symbol's own storage is not where the elements are, so the address has
    // to come from the index, plus the node's displacement. Otherwise the static parts are summed:
    // diff -8, symbol offset 32, node 4 and base 0 give 28.
    if (sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC))
      addressed = nullptr;
    else
      offset += sym->var.diff + sym->offset + base->w1.i;
    if (index) {
      if (index->kind != IR_VREGTYPE_REG) ir.irEmitLoad(index);
      result = ir.irAllocVregIdx(node->dtype, node->subtype, addressed, offset, node->w2.i, index);
    } else {
      result = ir.irAllocVregVar(node->dtype, node->subtype, addressed, offset);
    }
    result->vectorWidth = node->vectorWidth;
  }
  astFreeNode(node->left);
  // The base is never loaded: its symbol was copied when the node was built and its offset has
  // been read above, so freeing the node is enough.
  astFreeNode(base);
  node->left = node->right = nullptr;
  return result;
}

// Taking the address of something and reading through it folds back to the operand itself, so the
// result may be an existing node with a new type and not a DEREF. A null address makes offset the
// absolute address.
AstNode* astNewDeref(AstNode* address, Dtype dtype, Symbol* subtype, int64_t offset) {
  if (address && dtype == DT_NOTYPE) {
    dtype = dtypeDeref(address->dtype);
    subtype = address->subtype;
  }
  if (address && offset == 0) {
    AstNode* v = astSkipNoopConv(address);
    AstNode* folded = nullptr;
    AstNode* check = nullptr;
    // An OFFSET node qualifies only with displacement 0, since folding drops the node and any
    // displacement with it. A pointer check around such a direct address is dropped along with it.
    if (v->cls == AST_NODECLASS_PTRCHK && v->left &&
        (v->left->cls == AST_NODECLASS_ADDROF ||
         (v->left->cls == AST_NODECLASS_OFFSET && v->left->w1.i == 0))) {
      check = v;
      v = v->left;
    }
    if (v->cls == AST_NODECLASS_ADDROF || (v->cls == AST_NODECLASS_OFFSET && v->w1.i == 0)) folded = v->left;
    // A call's value cannot be retyped in place: its first field is read
    // through the address like any other.
    if (folded && folded->cls == AST_NODECLASS_CALL &&
        (dtypeBasePtr(folded->dtype) != dtypeBasePtr(dtype) || folded->subtype != subtype))
      folded = nullptr;
    if (folded) {
      // The right side of the check is not on the chain of left links walked below, so it has to
      // be deleted as a tree here.
      if (check) {
        astDeleteTree(check->right);
        check->right = nullptr;
      }
      // Free the nodes from the address down to the folded operand.
      AstNode* n = address;
      while (n != folded) {
        // The link is read and cut before the node is freed, because the pool reuses part of a
        // free node and the operand below must survive.
        AstNode* below = n->left;
        n->left = nullptr;
        astFreeNode(n);
        n = below;
      }
      astSetType(folded, dtype, subtype);
      return folded;
    }
  }
  // A constant address moves into the displacement: address 4096 with offset 8 gives a DEREF
  // without a child and w1 = 4104.
  if (address && address->cls == AST_NODECLASS_CONST) {
    offset += astConstToInt(address, DT_INTEGER);
    address = nullptr;
  }
  AstNode* n = astNewNode(AST_NODECLASS_DEREF, dtype, subtype);
  n->left = address;
  n->w1.i = offset;
  return n;
}

IrVreg* astLoadDeref(AstNode* node) {
  AstNode* address = node->left;
  if (!address) {
    if (!ast.emit) return nullptr;
    return irActive().irAllocVregPtr(node->dtype, node->subtype, node->w1.i, nullptr);
  }
  IrVreg* v = astLoad(address);
  IrVreg* result = nullptr;
  if (ast.emit) {
    BackendTable& ir = irActive();
    const DataTypeInfo& info = symTypeInfo(v->dtype);
    // The pointer vreg must be a non-float register of pointer size; anything else is first
    // brought into a fresh register.
    if (info.size != symPointerSize() || v->kind != IR_VREGTYPE_REG || info.dclass == DATACLASS_FLOAT) {
      IrVreg* reg = ir.irAllocVreg(dtypeAddrOf(node->dtype), node->subtype);
      ir.irEmitAddr(AST_OP_DEREF, v, reg);
      v = reg;
    }
    result = ir.irAllocVregPtr(node->dtype, node->subtype, node->w1.i, v);
    result->vectorWidth = node->vectorWidth;
  }
  astFreeNode(address);
  node->left = nullptr;
  return result;
}

AstNode* astNewField(AstNode* access, Symbol* field) {
  Dtype dtype = access->dtype;
  Symbol* subtype = access->subtype;
  if (field->var.bits > 0) {
    // A bitfield is accessed as an integer, signed for a boolean and unsigned otherwise. The
    // constness of the access is kept.
    Dtype base = dtypeBase(field->dtype) == DT_BOOLEAN ? DT_INTEGER : DT_UINTEGER;
    dtype = (dtype & DT_CONST_MASK) | base;
    subtype = nullptr;
    ast.bitfieldPending++;
  }
  // An access that is already a FIELD node is relabelled in place, so these wrappers do not nest.
  if (access->cls == AST_NODECLASS_FIELD) {
    access->sym = field;
    access->dtype = dtype;
    access->subtype = subtype;
    return access;
  }
  AstNode* n = astNewNode(AST_NODECLASS_FIELD, dtype, subtype);
  n->sym = field;
  n->left = access;
  return n;
}

// Emits nothing for the field itself: the access below already yields its location, and only the
// vector width is passed on.
IrVreg* astLoadField(AstNode* node) {
  IrVreg* v = astLoad(node->left);
  astFreeNode(node->left);
  node->left = nullptr;
  if (!ast.emit) return nullptr;
  if (v) v->vectorWidth = node->vectorWidth;
  return v;
}

// Freeing nodes does not lower the pending count, so a tree discarded with bitfields still
// unprocessed has to pass through here first. The walk ends early once the count reaches 0.
void astForgetBitfields(AstNode* tree) {
  if (!tree || ast.bitfieldPending <= 0) return;
  if (isBitfield(tree)) ast.bitfieldPending--;
  astForgetBitfields(tree->left);
  astForgetBitfields(tree->right);
}

AstNode* astNewLabel(Symbol* label, int64_t flush) {
  AstNode* n = astNewNode(AST_NODECLASS_LABEL, 0, nullptr);
  n->sym = label;
  n->w1.i = flush;
  // A jump written later may enter the scopes around a named label: their
  // begins are kept for its check.
  if (label->name)
    for (AstNode* s = ast.curScope; s && s->cls == AST_NODECLASS_SCOPEBEGIN && !s->w5.i; s = s->w1.node) s->w5.i = -1;
  // Only the first definition records the block and scope; a further LABEL node for the same
  // symbol leaves them as they are.
  if (label->symClass == SYM_LABEL && !label->lbl.defined) {
    SymContext& ctx = symCtx();
    label->lbl.defined = -1;
    label->lbl.blockSerial = ctx.blockSerial;
    label->lbl.defScope = ctx.currentScopeSym;
  }
  if (label->symClass == SYM_LABEL) astScopeLabelDefined(label);
  return n;
}

IrVreg* astLoadLabel(AstNode* node) {
  if (ast.emit) {
    if (node->w1.i)
      irActive().irEmitLabel(node->sym);
    else
      irActive().irEmitLabelNoFlush(node->sym);
  }
  return nullptr;
}

AstNode* astNewLit(const char* text) {
  AstNode* n = astNewNode(AST_NODECLASS_LIT, 0, nullptr);
  n->w1.text = heapCopy(text);
  return n;
}

IrVreg* astLoadLit(AstNode* node) {
  if (ast.emit) irActive().irEmitComment(node->w1.text);
  // Freed whether or not it was emitted. The pointer must be cleared, because astFreeNode frees
  // the text of a LIT node too.
  std::free(node->w1.text);
  node->w1.text = nullptr;
  return nullptr;
}

AstAsmItem* astAsmAddText(AstAsmItem* prev, const char* text) {
  AstAsmItem* item = newAsmItem(prev);
  item->kind = 0;
  item->text = heapCopy(text);
  return item;
}

// The item only refers to the symbol; kind 0 items are the ones that own memory, and astLoadAsm
// relies on kind to tell them apart.
AstAsmItem* astAsmAddSymbol(AstAsmItem* prev, Symbol* sym) {
  AstAsmItem* item = newAsmItem(prev);
  item->kind = 1;
  item->sym = sym;
  return item;
}

AstNode* astNewAsm(AstAsmItem* first) {
  AstNode* n = astNewNode(AST_NODECLASS_ASM, 0, nullptr);
  n->w1.ptr = first;
  return n;
}

IrVreg* astLoadAsm(AstNode* node) {
  auto* item = static_cast<AstAsmItem*>(node->w1.ptr);
  // Emission reads the whole chain, so it has to come before the loop that returns the items to
  // their pool.
  if (ast.emit) irActive().irEmitAsmLine(item);
  while (item) {
    AstAsmItem* next = item->next;
    if (item->kind == 0) std::free(item->text);
    listDeleteNode(&ast.asmItemPool, item);
    item = next;
  }
  node->w1.ptr = nullptr;
  return nullptr;
}

AstNode* astNewDbg(int64_t op, int64_t data1, int64_t data2) {
  // Without debug info there is no node at all; astNewLink accepts the null as an empty side.
  if (!cfgGetOption(CFG_OPT_DEBUGINFO)) return nullptr;
  AstNode* n = astNewNode(AST_NODECLASS_DBG, 0, nullptr);
  n->w1.i = data1;
  n->w2.i = data2;
  n->w3.i = op;
  return n;
}

IrVreg* astLoadDbg(AstNode* node) {
  if (ast.emit) {
    Symbol* proc = ast.curProc ? ast.curProc->sym : nullptr;
    // The second data word travels as an integer and becomes a text pointer again here, so that
    // text must live until the node is lowered.
    irActive().irEmitDbg(static_cast<int32_t>(node->w3.i), proc, node->w1.i,
                         reinterpret_cast<const char*>(static_cast<intptr_t>(node->w2.i)));
  }
  return nullptr;
}

AstNode* astNewNop() { return astNewNode(AST_NODECLASS_NOP, 0, nullptr); }

IrVreg* astLoadNop(AstNode*) { return nullptr; }

AstNode* astNewNidxArray(AstNode* array) {
  AstNode* n = astNewNode(AST_NODECLASS_NIDXARRAY, 0, nullptr);
  n->left = array;
  return n;
}

// Discards the operand without lowering it. Code that needs the array has to take it out with
// astUnwrapNidxArray first.
IrVreg* astLoadNidxArray(AstNode* node) {
  astDeleteTree(node->left);
  node->left = nullptr;
  return nullptr;
}

// Other nodes, null included, come back unchanged, so this can be applied to an operand of any
// class.
AstNode* astUnwrapNidxArray(AstNode* node) {
  if (!node || node->cls != AST_NODECLASS_NIDXARRAY) return node;
  AstNode* operand = node->left;
  node->left = nullptr;
  astFreeNode(node);
  return operand;
}

AstNode* astNewLoad(AstNode* operand, Dtype dtype, int64_t isResult) {
  AstNode* n = astNewNode(AST_NODECLASS_LOAD, dtype, nullptr);
  n->left = operand;
  n->w1.i = isResult;
  return n;
}

// Hands back the operand's vreg in both cases; the register allocated for a result is only the
// target of irEmitLoadRes.
IrVreg* astLoadLoad(AstNode* node) {
  AstNode* operand = node->left;
  if (!operand) return nullptr;
  IrVreg* v = astLoad(operand);
  if (ast.emit) {
    BackendTable& ir = irActive();
    if (node->w1.i) {
      IrVreg* reg = ir.irAllocVreg(v->dtype, v->subtype);
      ir.irEmitLoadRes(v, reg);
    } else {
      ir.irEmitLoad(v);
    }
  }
  astFreeNode(operand);
  node->left = nullptr;
  return v;
}

AstNode* astNewStack(int64_t op, AstNode* operand) {
  if (!operand) return nullptr;
  AstNode* n = astNewNode(AST_NODECLASS_STACK, operand->dtype, nullptr);
  n->left = operand;
  n->w1.i = op;
  return n;
}

// The operand's vreg is passed on after the stack operation, so the caller can go on using it.
IrVreg* astLoadStack(AstNode* node) {
  AstNode* operand = node->left;
  if (!operand) return nullptr;
  IrVreg* v = astLoad(operand);
  if (ast.emit) irActive().irEmitStack(static_cast<int32_t>(node->w1.i), v, 0);
  astFreeNode(operand);
  node->left = nullptr;
  return v;
}
