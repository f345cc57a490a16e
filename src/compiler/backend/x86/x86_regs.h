// Register classes of the 32-bit back end: which machine registers of one
// kind are free, who owns each taken one, and how to make room. The
// ordinary discipline (free list, free mask, the owner used furthest away
// is spilled) serves the integer registers and, in SSE mode, the xmm
// registers; the x87 discipline models the floating-point stack (a new
// value is pushed on top, a full stack spills, a value is exchanged to the
// top before use). A class calls back into the three-address layer only
// through the active back-end table (irGetDistance, irLoadVr, irStoreVr,
// irXchgTos).
#pragma once

#include <cstdint>

#include "backend/ir.h"

struct RegClass;

struct RegNode {
  int64_t reg;
  RegNode* next;
};

struct RegClassOps {
  int64_t (*ensure)(RegClass* c, IrVreg* v, IrVreg* data, int64_t size);
  int64_t (*allocate)(RegClass* c, IrVreg* v, IrVreg* data, int64_t size);
  int64_t (*assign)(RegClass* c, int64_t r, IrVreg* v, IrVreg* data);
  void (*free)(RegClass* c, int64_t r);
  int64_t (*isFree)(RegClass* c, int64_t r);
  void (*setOwner)(RegClass* c, int64_t r, IrVreg* v, IrVreg* data);
  int64_t (*getCount)(RegClass* c);
  int64_t (*getFirst)(RegClass* c);
  int64_t (*getNext)(RegClass* c, int64_t r);
  IrVreg* (*getOwner)(RegClass* c, int64_t r, IrVreg** data);
  int64_t (*getRealReg)(RegClass* c, int64_t r);
  void (*reset)(RegClass* c);
  void (*noOp)(RegClass* c);
};

constexpr int64_t REG_MAX = 8;

struct RegClass {
  RegClassOps ops;
  int64_t classIndex;  // 0 integer, 1 floating point
  int64_t isStack;     // -1 x87 stack discipline, 0 ordinary
  int64_t count;
  IrVreg* owner[REG_MAX];
  IrVreg* ownerData[REG_MAX];  // for a high part's register: the wide vreg
  RegNode* freeList;
  RegNode* usedList;
  uint64_t freeMask;  // ordinary: bit r set when r is free
  RegNode nodes[REG_MAX];
  int64_t sizeMask[REG_MAX];
  int64_t cost[REG_MAX];      // ordinary: the owner's distance when taken, -1 free
  int64_t stackPos[REG_MAX];  // x87: 0 top, -1 empty
  int64_t freeSlots;          // x87: empty registers
  // Registers an operand of the instruction being flushed still needs:
  // never chosen as a victim (freeing one unstored would be wrong code).
  uint64_t pinned;
};

RegClass* regNewClass(int64_t classIndex, int64_t count, const int64_t* sizeMasks, bool stack);
int64_t regDeleteClass(RegClass* c);
