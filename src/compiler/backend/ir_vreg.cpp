// Virtual registers and pending call arguments shared by the C, LLVM and
// 64-bit back ends. Vregs come from a per-module pool that is rewound at the
// end of every procedure; REG numbers restart at 0 in every procedure. The
// pending arguments of the call being written are always the newest items.
#include <bit>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/list.h"

// The tree layer's replay of a static initialiser through the active table.
void astTypeIniToStaticData(AstNode* tree, Symbol* sym) __attribute__((weak));

namespace {

struct IrShared {
  SeqList vregs;        // IrVreg items
  LinkedList pending;   // PendingArg storage; the items link themselves
  PendingArg* pendingTail;  // the newest; prev leads to the oldest
  int64_t regCounter;   // next REG number of the procedure
  int64_t pendingCount;
  bool open;
};

IrShared shared = {};

}  // namespace

void irSharedInit() {
  if (shared.open)
    irSharedEnd();
  seqListInit(&shared.vregs, 6144, static_cast<int32_t>(sizeof(IrVreg)));
  listInit(&shared.pending, 32, static_cast<int32_t>(sizeof(PendingArg)), LF_THREAD_FREE);
  shared.pendingTail = nullptr;
  shared.regCounter = 0;
  shared.pendingCount = 0;
  shared.open = true;
}

void irSharedEnd() {
  if (!shared.open)
    return;
  listEnd(&shared.pending);
  shared.pendingTail = nullptr;
  seqListEnd(&shared.vregs);
  shared.open = false;
  shared.pendingCount = 0;
}

void irResetRegNumbers() { shared.regCounter = 0; }

int64_t irRegNumberMark() { return shared.regCounter; }

void irSetRegNumberMark(int64_t next) { shared.regCounter = next; }

void irResetVregs() {
  if (shared.open)
    seqListReset(&shared.vregs);
}

IrVreg* irNewVreg(Dtype dtype, Symbol* subtype, IR_VREGTYPE kind) {
  if (!shared.open)
    irSharedInit();
  auto* vreg = static_cast<IrVreg*>(seqListNewItem(&shared.vregs));
  vreg->kind = kind;
  vreg->dtype = dtype;
  vreg->subtype = subtype;
  vreg->regNum = kind == IR_VREGTYPE_REG ? shared.regCounter++ : -1;
  vreg->sseForm = 0;
  vreg->vectorWidth = 0;
  vreg->sym = nullptr;
  vreg->offset = 0;
  vreg->multiplier = 0;
  vreg->indexVreg = nullptr;
  vreg->auxVreg = nullptr;
  return vreg;
}

IrVreg* irSharedAllocVreg(Dtype dtype, Symbol* subtype) { return irNewVreg(dtype, subtype, IR_VREGTYPE_REG); }

IrVreg* irSharedAllocVregImm(Dtype dtype, Symbol* subtype, int64_t value) {
  IrVreg* vreg = irNewVreg(dtype, subtype, IR_VREGTYPE_IMM);
  vreg->value = value;
  return vreg;
}

IrVreg* irSharedAllocVregImmF(Dtype dtype, Symbol* subtype, double value) {
  IrVreg* vreg = irNewVreg(dtype, subtype, IR_VREGTYPE_IMM);
  vreg->value = std::bit_cast<int64_t>(value);
  return vreg;
}

IrVreg* irSharedAllocVregVar(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset) {
  IrVreg* vreg = irNewVreg(dtype, subtype, IR_VREGTYPE_VAR);
  vreg->sym = sym;
  vreg->offset = offset;
  return vreg;
}

IrVreg* irSharedAllocVregIdx(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset, int64_t,
                             IrVreg* index) {
  IrVreg* vreg = irNewVreg(dtype, subtype, IR_VREGTYPE_IDX);
  vreg->sym = sym;
  vreg->offset = offset;
  vreg->indexVreg = index;
  return vreg;
}

IrVreg* irSharedAllocVregPtr(Dtype dtype, Symbol* subtype, int64_t offset, IrVreg* pointer) {
  IrVreg* vreg = irNewVreg(dtype, subtype, IR_VREGTYPE_PTR);
  vreg->offset = offset;
  vreg->indexVreg = pointer;
  return vreg;
}

IrVreg* irSharedAllocVregOfs(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset) {
  IrVreg* vreg = irNewVreg(dtype, subtype, IR_VREGTYPE_OFS);
  vreg->sym = sym;
  vreg->offset = offset;
  return vreg;
}

double irVregImmF(const IrVreg* vreg) { return std::bit_cast<double>(vreg->value); }

void irSharedPushArg(Symbol* param, IrVreg* arg, int64_t, int64_t level, IrVreg*) {
  if (!shared.open)
    irSharedInit();
  auto* item = static_cast<PendingArg*>(listNewNode(&shared.pending));
  item->param = param;
  item->vreg = arg;
  item->level = level;
  item->prev = shared.pendingTail;
  item->next = nullptr;
  if (shared.pendingTail != nullptr)
    shared.pendingTail->next = item;
  shared.pendingTail = item;
  shared.pendingCount++;
}

PendingArg* irPendingTail() { return shared.open ? shared.pendingTail : nullptr; }

PendingArg* irPendingPrev(PendingArg* arg) { return arg->prev; }

void irPendingRemove(PendingArg* arg) {
  if (arg->prev != nullptr)
    arg->prev->next = arg->next;
  if (arg->next != nullptr)
    arg->next->prev = arg->prev;
  else
    shared.pendingTail = arg->prev;
  listDeleteNode(&shared.pending, arg);
  shared.pendingCount--;
}

int64_t irPendingCount() { return shared.pendingCount; }

void irForEachGlobalSym(void (*fn)(Symbol* sym)) {
  for (Symbol* table = ast.dataLastTable; table != nullptr; table = table->var.prevData)
    fn(table);
}

void irEmitSymbolIni(Symbol* sym) {
  if (sym == nullptr || (sym->attrib & SYM_ATTRIB_LITERAL))
    return;
  AstNode* tree = sym->var.initTree;
  if (tree == nullptr)
    return;
  // Cleared first, so that a definition written again in a later pass
  // cannot replay the initialiser a second time.
  sym->var.initTree = nullptr;
  if (astTypeIniToStaticData != nullptr)
    astTypeIniToStaticData(tree, sym);
}
