/*
 * Assigns machine registers to vregs and records who holds each, through two interchangeable sets
 * of functions, one of which regNewClass installs as the class's ops table. In both, a request
 * takes an empty register first and otherwise stores a victim through the back-end table, relying
 * on that callback to have released the register before it returns. The ordinary set keeps the
 * free mask, the two node lists and the owner arrays in step. The x87 set tracks stackPos and
 * freeSlots instead: a value's register number stays fixed while its stack position moves.
 */
#include "backend/x86/x86_regs.h"

#include <cstdlib>

#include "base/diag.h"
#include "base/util.h"

namespace {

// Without an irGetDistance callback every owner gets this cost, so all costs tie and
// regChooseVictim takes the highest eligible register.
constexpr int64_t kNotUsedAgain = 0x7FFFFFFF;

int64_t distanceOf(IrVreg* v) {
  const BackendTable& ir = irActive();
  return ir.irGetDistance != nullptr ? ir.irGetDistance(v) : kNotUsedAgain;
}

void loadVr(int64_t r, IrVreg* v, IrVreg* data) {
  const BackendTable& ir = irActive();
  if (ir.irLoadVr != nullptr)
    ir.irLoadVr(r, v, data != nullptr);
}

void storeVr(IrVreg* v, IrVreg* data) {
  const BackendTable& ir = irActive();
  if (ir.irStoreVr != nullptr)
    ir.irStoreVr(v, data);
}

void xchgTos(int64_t r) {
  const BackendTable& ir = irActive();
  if (ir.irXchgTos != nullptr)
    ir.irXchgTos(r);
}

void record(RegClass* c, int64_t r, IrVreg* v, IrVreg* data) {
  c->owner[r] = v;
  c->ownerData[r] = data;
  // The distance is sampled only here; it is not refreshed while the owner keeps the register.
  c->cost[r] = distanceOf(v);
}

// ---- ordinary discipline -------------------------------------------------

void regReset(RegClass* c) {
  c->freeMask = ~uint64_t{0};
  c->freeList = nullptr;
  c->usedList = nullptr;
  c->pinned = 0;
  for (int64_t r = 0; r < c->count; r++) {
    c->owner[r] = nullptr;
    c->ownerData[r] = nullptr;
    c->cost[r] = -1;
    // Each node goes in front of the last, so high registers are handed out first: a count of 6
    // gives the list 5, 4, 3, 2, 1, 0.
    c->nodes[r] = RegNode{r, c->freeList};
    c->freeList = &c->nodes[r];
  }
}

int64_t regTakeFreeMatching(RegClass* c, int64_t size) {
  // Walking by the address of the link lets the head and a middle node be unlinked the same way.
  for (RegNode** link = &c->freeList; *link != nullptr; link = &(*link)->next) {
    RegNode* node = *link;
    if ((c->sizeMask[node->reg] & size) == 0)
      continue;
    *link = node->next;
    node->next = c->usedList;
    c->usedList = node;
    return node->reg;
  }
  return -1;
}

void regTakeSpecific(RegClass* c, int64_t r) {
  for (RegNode** link = &c->freeList; *link != nullptr; link = &(*link)->next) {
    RegNode* node = *link;
    if (node->reg != r)
      continue;
    *link = node->next;
    node->next = c->usedList;
    c->usedList = node;
    return;
  }
  diagErrorEx(ERR_INTERNAL, "REGPOPREG", 0, 0, nullptr);
}

int64_t regChooseVictim(RegClass* c, int64_t size, int64_t excluded) {
  int64_t best = -1;
  for (int64_t r = 0; r < c->count; r++) {
    if (r == excluded || (c->sizeMask[r] & size) == 0 || (c->pinned >> r & 1) != 0)
      continue;
    // The unsigned comparison ranks a cost of -1 above any real distance, and >= gives ties to the
    // higher register: costs 4, 9, 9 select register 2.
    if (best == -1 || static_cast<uint64_t>(c->cost[r]) >= static_cast<uint64_t>(c->cost[best]))
      best = r;
  }
  return best;
}

int64_t regAllocate(RegClass* c, IrVreg* v, IrVreg* data, int64_t size) {
  int64_t r = regTakeFreeMatching(c, size);
  if (r == -1) {
    IrVreg* high = v->auxVreg;
    // The vreg's other half may already hold a register; evicting it to make room for this half
    // would split the pair.
    int64_t excluded = high != nullptr && high->kind == IR_VREGTYPE_REG ? high->regNum : -1;
    r = regChooseVictim(c, size, excluded);
    if (r == -1) {
      diagErrorEx(ERR_INTERNAL, "REGPOPREG", 0, 0, nullptr);
      return -1;
    }
    // The store must end with r freed: regTakeSpecific searches the free list only and raises the
    // internal error if r is still taken.
    storeVr(c->owner[r], c->ownerData[r]);
    regTakeSpecific(c, r);
  }
  c->freeMask &= ~(uint64_t{1} << r);
  record(c, r, v, data);
  return r;
}

// Nothing is spilled: if r is already taken, its owner is simply overwritten, so a value still
// needed must be stored beforehand.
int64_t regAssign(RegClass* c, int64_t r, IrVreg* v, IrVreg* data) {
  if ((c->freeMask >> r & 1) != 0) {
    regTakeSpecific(c, r);
    c->freeMask &= ~(uint64_t{1} << r);
  }
  record(c, r, v, data);
  return r;
}

int64_t regEnsure(RegClass* c, IrVreg* v, IrVreg* data, int64_t size) {
  if (v->regNum != -1)
    return v->regNum;
  // Ownership is recorded before the load, so irLoadVr already finds r taken by v.
  int64_t r = regAllocate(c, v, data, size);
  if (r != -1)
    loadVr(r, v, data);
  return r;
}

// The node lists are untouched, so they agree with the mask only if r was already taken.
void regSetOwner(RegClass* c, int64_t r, IrVreg* v, IrVreg* data) {
  c->freeMask &= ~(uint64_t{1} << r);
  record(c, r, v, data);
}

void regFree(RegClass* c, int64_t r) {
  if ((c->freeMask >> r & 1) != 0)
    return;
  c->freeMask |= uint64_t{1} << r;
  c->owner[r] = nullptr;
  c->ownerData[r] = nullptr;
  c->cost[r] = -1;
  c->pinned &= ~(uint64_t{1} << r);
  // Any used node will do, because the reg field is read only on the free list. Freeing 5 when the
  // head node says 3 relabels that node 5; only the number of used nodes matters.
  RegNode* node = c->usedList;
  if (node == nullptr)
    return;
  c->usedList = node->next;
  node->reg = r;
  node->next = c->freeList;
  c->freeList = node;
}

int64_t regIsFree(RegClass* c, int64_t r) { return (c->freeMask >> r & 1) != 0 ? -1 : 0; }

int64_t regGetCount(RegClass* c) { return c->count; }

int64_t regGetFirst(RegClass*) { return 0; }

int64_t regGetNext(RegClass* c, int64_t r) { return r < 0 || r + 1 >= c->count ? -1 : r + 1; }

IrVreg* regGetOwner(RegClass* c, int64_t r, IrVreg** data) {
  if (data != nullptr)
    *data = c->ownerData[r];
  return c->owner[r];
}

int64_t regGetRealReg(RegClass*, int64_t r) { return r; }

void regNoOp(RegClass*) {}

// ---- x87 stack discipline ------------------------------------------------

void regStackReset(RegClass* c) {
  c->freeSlots = c->count;
  c->freeMask = 0;
  c->pinned = 0;
  for (int64_t r = 0; r < c->count; r++) {
    c->stackPos[r] = -1;
    c->owner[r] = nullptr;
    c->ownerData[r] = nullptr;
  }
}

int64_t regStackFind(RegClass* c, IrVreg* v) {
  if (c->freeSlots == c->count)
    return -1;
  for (int64_t r = 0; r < c->count; r++)
    if (c->stackPos[r] != -1 && c->owner[r] == v)
      return r;
  return -1;
}

int64_t regStackFindEmpty(RegClass* c) {
  if (c->freeSlots == 0)
    return -1;
  for (int64_t r = 0; r < c->count; r++)
    if (c->stackPos[r] == -1)
      return r;
  return -1;
}

int64_t regStackTopReg(RegClass* c) {
  for (int64_t r = 0; r < c->count; r++)
    if (c->stackPos[r] == 0)
      return r;
  return -1;
}

void regStackToTop(RegClass* c, int64_t r) {
  // The exchange is requested before the positions change, so the callback can still read r's old
  // depth. With r at 2 and t at 0, they end at 0 and 2.
  xchgTos(r);
  int64_t t = regStackTopReg(c);
  if (t == -1)
    return;
  c->stackPos[t] = c->stackPos[r];
  c->stackPos[r] = 0;
}

int64_t regStackAllocate(RegClass* c, IrVreg* v, IrVreg* data, int64_t) {
  int64_t r = regStackFindEmpty(c);
  if (r == -1) {
    // A full stack spills its top; when an operand of the instruction
    // being flushed sits there, the value spilled is one below it, brought
    // up by an exchange first.
    r = regStackTopReg(c);
    if ((c->pinned >> r & 1) != 0) {
      for (int64_t k = 0; k < c->count; k++)
        if ((c->pinned >> k & 1) == 0) {
          regStackToTop(c, k);
          r = k;
          break;
        }
    }
    // The count and shift below assume this store emptied r through regStackFree; otherwise
    // freeSlots would drop below zero.
    storeVr(c->owner[r], c->ownerData[r]);
  }
  c->freeSlots--;
  // A push moves each value one deeper: positions 0 and 1 become 1 and 2, and the new value takes
  // 0.
  for (int64_t k = 0; k < c->count; k++)
    if (c->stackPos[k] != -1)
      c->stackPos[k]++;
  c->owner[r] = v;
  c->ownerData[r] = data;
  c->stackPos[r] = 0;
  return r;
}

// The requested register is ignored, since a new x87 value can only go on top; callers must use
// the returned number.
int64_t regStackAssign(RegClass* c, int64_t, IrVreg* v, IrVreg* data) { return regStackAllocate(c, v, data, 0); }

// Looks v up by owner rather than by its regNum, and brings it to the top even when it is already
// loaded.
int64_t regStackEnsure(RegClass* c, IrVreg* v, IrVreg* data, int64_t) {
  int64_t r = regStackFind(c, v);
  if (r == -1) {
    r = regStackAllocate(c, v, data, 0);
    loadVr(r, v, data);
  } else if (c->stackPos[r] != 0) {
    regStackToTop(c, r);
  }
  return r;
}

void regStackFree(RegClass* c, int64_t r) {
  int64_t p = c->stackPos[r];
  if (p == -1)
    return;
  c->stackPos[r] = -1;
  c->owner[r] = nullptr;
  c->ownerData[r] = nullptr;
  c->pinned &= ~(uint64_t{1} << r);
  // Only deeper values move up: freeing position 1 of 0, 1, 2 leaves 0, -1, 1. Empty registers
  // hold -1, never above p, and so stay empty.
  for (int64_t k = 0; k < c->count; k++)
    if (c->stackPos[k] > p)
      c->stackPos[k]--;
  c->freeSlots++;
}

int64_t regStackIsFree(RegClass* c, int64_t r) { return c->stackPos[r] == -1 ? -1 : 0; }

void regStackSetOwner(RegClass* c, int64_t r, IrVreg* v, IrVreg* data) {
  c->owner[r] = v;
  c->ownerData[r] = data;
}

int64_t regStackGetFirst(RegClass* c) { return regStackTopReg(c); }

// Returns the current top, not a successor of r, so a walk advances only if the caller frees each
// register it is given, and ends when the stack is empty.
int64_t regStackGetNext(RegClass* c, int64_t r) { return r < 0 || r >= c->count ? -1 : regStackTopReg(c); }

int64_t regStackGetRealReg(RegClass* c, int64_t r) { return c->stackPos[r]; }

// Initialised by position, so the order must follow RegClassOps; swapping two functions of the
// same signature, such as ensure and allocate, would still compile.
constexpr RegClassOps kOrdinary = {regEnsure, regAllocate, regAssign,   regFree,       regIsFree,
                                   regSetOwner, regGetCount, regGetFirst, regGetNext, regGetOwner,
                                   regGetRealReg, regReset, regNoOp};

constexpr RegClassOps kStack = {regStackEnsure, regStackAllocate, regStackAssign,   regStackFree,
                                regStackIsFree, regStackSetOwner, regGetCount,      regStackGetFirst,
                                regStackGetNext, regGetOwner,     regStackGetRealReg, regStackReset,
                                regNoOp};

}  // namespace

// sizeMasks is read only for an ordinary class, which needs one entry per register kept; a count
// above REG_MAX is cut to 8.
RegClass* regNewClass(int64_t classIndex, int64_t count, const int64_t* sizeMasks, bool stack) {
  auto* c = static_cast<RegClass*>(utilCheckedAllocZeroed(static_cast<int32_t>(sizeof(RegClass))));
  c->classIndex = classIndex;
  c->count = count < REG_MAX ? count : REG_MAX;
  c->isStack = stack ? -1 : 0;
  if (!stack)
    for (int64_t r = 0; r < c->count; r++)
      c->sizeMask[r] = sizeMasks[r];
  c->ops = stack ? kStack : kOrdinary;
  c->ops.reset(c);
  return c;
}

int64_t regDeleteClass(RegClass* c) {
  if (c == nullptr)
    return 0;
  std::free(c);
  return -1;
}
