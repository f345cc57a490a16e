// The three-address form of the 32-bit back end. Operations that produce
// code are kept as instructions until the end of the basic block; the
// flush then walks them in order, knowing for every vreg where it is used
// last, and chooses registers: integer values of up to 4 bytes live in the
// six general registers of register class 0 (bytes and booleans only in
// those with a byte part), 64-bit integers in pairs of them, a result takes
// over the register of an operand that dies with it, values used across a
// call move to ebx, esi or edi, and a class that runs out spills the value
// used furthest away to the vreg's frame slot. With the x87, float
// arithmetic, copies, compares and float call results keep their values on
// the x87 stack (register class 1): a new value is pushed, an operand is
// exchanged to the top, a dying one is popped, and a full stack spills its
// top. Integer division and variable shifts claim eax, edx or ecx for the
// instruction, moving what those hold elsewhere first. The other
// operations (64-bit division, the other float operations, records) take
// their operands from memory: the flush first stores what they read, what
// eax, ecx and edx hold and the whole x87 stack, then lets the memory-form
// writers of x86_ops.cpp, which preserve ebx, esi and edi, produce them.
//
// Inside a block every jump, conditional branch and label leaves the live
// values in their slots and the x87 stack empty, so that every path meeting
// at a label finds them there.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "backend/x86/x86_regs.h"
#include "base/cfg.h"

namespace {

constexpr int64_t kDead = 0x7FFFFFFF;
constexpr int64_t kEax = 5, kEbx = 4, kEcx = 3, kEsi = 2, kEdi = 1, kEdx = 0;
const char* const kRegNames[6] = {"edx", "edi", "esi", "ecx", "ebx", "eax"};
const char* const kByteNames[6] = {"dl", "", "", "cl", "bl", "al"};

enum TacKind {
  TAC_BOP, TAC_UOP, TAC_CONVERT, TAC_STORE, TAC_SPILL, TAC_LOAD, TAC_LOADRES, TAC_STACK, TAC_ADDR,
  TAC_PUSHARG, TAC_CALL, TAC_CALLPTR, TAC_STACKALIGN, TAC_JUMPPTR, TAC_BRANCH, TAC_MEM, TAC_LABEL,
  TAC_COMMENT, TAC_ASM, TAC_DBG, TAC_VARARG, TAC_RETYPE,
};

struct TacInstr {
  TacKind kind;
  int32_t op;
  IrVreg* a;
  IrVreg* b;
  IrVreg* r;
  Symbol* sym;    // label, procedure or parameter; a retype's other subtype
  int64_t n;      // byte count, udt length, debug value; a retype's other type
  int64_t level;  // call level
  std::string text;
  const char* file;
  bool fused;     // done by the instruction before it
};

struct TacState {
  std::vector<TacInstr> list;
  int64_t current = -1;   // index being flushed, -1 outside the flush
  IrVreg* lastValue = nullptr;  // what a JEQ/JNE appended next tests
  RegClass* cls[2] = {nullptr, nullptr};
  std::vector<IrVreg*> scratch;  // scratch vregs of the current instruction
  std::vector<std::pair<const IrVreg*, int64_t>> loadedIndex;  // variable indexes and their registers
  uintptr_t block = 1;           // counts the flushes: a REG vreg's block
};

TacState tac;

// ---- value shapes ---------------------------------------------------------

bool isPtrType(Dtype d) { return dtypeIsPtr(d); }

// A 4-byte integer value (class 0 also holds the small ones, isSmall).
bool isWord(const IrVreg* v) {
  if (v == nullptr)
    return false;
  Dtype d = v->dtype;
  if (isPtrType(d))
    return true;
  const auto& info = symTypeInfo(d);
  int64_t base = dtypeBase(d);
  return info.dclass == DATACLASS_INTEGER && info.size == 4 && base != DT_BOOLEAN && base != DT_STRUCT &&
         base != DT_LONGINT && base != DT_ULONGINT && v->vectorWidth == 0;
}

bool isSignedWord(const IrVreg* v) { return !isPtrType(v->dtype) && symTypeInfo(v->dtype).isSigned != 0; }

bool isBoolValue(const IrVreg* v) { return !isPtrType(v->dtype) && dtypeBase(v->dtype) == DT_BOOLEAN; }

// A byte, a word or a boolean. In a register it is held extended to 32
// bits by its own type (a boolean as 0 or 1), which is also what its frame
// slot holds, so that it reads as a wider value without code.
bool isSmall(const IrVreg* v) {
  if (v == nullptr || isPtrType(v->dtype) || v->vectorWidth != 0)
    return false;
  const auto& info = symTypeInfo(v->dtype);
  int64_t base = dtypeBase(v->dtype);
  return info.dclass == DATACLASS_INTEGER && base != DT_STRUCT &&
         (base == DT_BOOLEAN || info.size == 1 || info.size == 2);
}

// An integer value of at most 4 bytes.
bool isInt(const IrVreg* v) { return isWord(v) || isSmall(v); }

// A 64-bit integer. In registers it is a pair: the low dword in the vreg's
// register, the high dword in the register of its high part (auxVreg, a
// dword vreg made when the pair first takes registers, whose auxVreg points
// back at the wide vreg). Its slot holds the low dword, then the high one.
bool isWide(const IrVreg* v) {
  if (v == nullptr || isPtrType(v->dtype) || v->vectorWidth != 0)
    return false;
  int64_t base = dtypeBase(v->dtype);
  return base == DT_LONGINT || base == DT_ULONGINT;
}

// The high part of a pair.
bool isHighPart(const IrVreg* v) { return v != nullptr && !isWide(v) && v->auxVreg != nullptr && isWide(v->auxVreg); }

// The wide vreg a register belongs to: itself, or the owner of a high part.
IrVreg* wideOwner(IrVreg* v) { return isHighPart(v) ? v->auxVreg : v; }

IrVreg* highOf(IrVreg* w);

// The size request of a register for the value: a byte never gets esi or
// edi, which have no byte part.
int64_t sizeRequest(const IrVreg* v) {
  if (!isSmall(v))
    return 4;
  return isBoolValue(v) ? 1 : symTypeInfo(v->dtype).size;
}

// A scalar floating-point value: what the x87 class keeps on its stack.
bool isFloatValue(const IrVreg* v) {
  return v != nullptr && !isPtrType(v->dtype) && symTypeInfo(v->dtype).dclass == DATACLASS_FLOAT &&
         v->vectorWidth == 0;
}

bool x87Mode() { return cfgGetOption(CFG_OPT_FPU) != 1; }

// Held in a register of class 0.
bool inReg(const IrVreg* v) {
  return v != nullptr && v->kind == IR_VREGTYPE_REG && v->regNum != -1 && !isFloatValue(v);
}

bool isFloatResult(const IrVreg* r) { return r != nullptr && r->kind == IR_VREGTYPE_REG && isFloatValue(r); }

// Held on the x87 stack.
bool onStack(const IrVreg* v) {
  return v != nullptr && v->kind == IR_VREGTYPE_REG && v->regNum != -1 && isFloatValue(v);
}

// An index the address can use: a register value, or a variable that is
// loaded into a scratch register for the instruction.
bool simpleIndex(const IrVreg* index) {
  return isWord(index) && (index->kind == IR_VREGTYPE_REG || index->kind == IR_VREGTYPE_VAR);
}

// A REG vreg in class 0's keeping, or a memory operand whose address needs
// at most one register.
bool addressable(const IrVreg* v) {
  switch (v->kind) {
    case IR_VREGTYPE_IMM:
    case IR_VREGTYPE_REG:
      return true;
    case IR_VREGTYPE_VAR:
      return true;
    case IR_VREGTYPE_IDX:
      return v->indexVreg == nullptr || simpleIndex(v->indexVreg);
    case IR_VREGTYPE_PTR:
      return v->indexVreg != nullptr && simpleIndex(v->indexVreg);
    case IR_VREGTYPE_OFS:
      return v->sym == nullptr || !x86IsFrameVar(v->sym);
    default:
      return false;
  }
}

bool wordOperand(const IrVreg* v) { return v != nullptr && isWord(v) && addressable(v); }

bool intOperand(const IrVreg* v) { return v != nullptr && isInt(v) && addressable(v); }

// ---- distances and register bookkeeping ---------------------------------------

// An operand names its index and high part too; an index can itself be a
// memory operand with an index of its own.
void noteUse(IrVreg* v, int64_t index) {
  for (; v != nullptr; v = v->indexVreg) {
    v->lastUse = index;
    if (v->auxVreg != nullptr)
      v->auxVreg->lastUse = index;
  }
}

RegClass* intClass() { return tac.cls[0]; }

// A register handed out counts as used in the queue's mask, which the
// prologue reads, whether a node or a line names it.
void markPreserved(int64_t r) { iqMarkUsed(0, r); }

RegClass* floatClass() { return tac.cls[1]; }

void pin(IrVreg* v) {
  if (v == nullptr)
    return;
  if (isWide(v) && v->auxVreg != nullptr && v->auxVreg->regNum != -1)
    intClass()->pinned |= uint64_t{1} << v->auxVreg->regNum;
  if (onStack(v))
    floatClass()->pinned |= uint64_t{1} << v->regNum;
  if (inReg(v))
    intClass()->pinned |= uint64_t{1} << v->regNum;
  if (v->indexVreg != nullptr && inReg(v->indexVreg))
    intClass()->pinned |= uint64_t{1} << v->indexVreg->regNum;
}

void pinOperands(const TacInstr& in) {
  pin(in.a);
  pin(in.b);
  pin(in.r);
}

// Brings a REG vreg into a register (from its slot when it has a value).
int64_t ensureReg(IrVreg* v, int64_t size = -1) {
  RegClass* c = intClass();
  if (size == -1)
    size = sizeRequest(v);
  int64_t r = c->ops.ensure(c, v, nullptr, size);
  markPreserved(r);
  c->pinned |= uint64_t{1} << r;
  return r;
}

int64_t scratchReg(int64_t size);
int64_t indexReg(const IrVreg* index);

// The queue's copy of an operand; an index variable loaded into a scratch
// register for the instruction is named by that register.
IqOperand* operand(const IrVreg* v) {
  IqOperand* c = iqCloneOperand(v);
  if (c != nullptr && (v->kind == IR_VREGTYPE_IDX || v->kind == IR_VREGTYPE_PTR) && v->indexVreg != nullptr &&
      v->indexVreg->kind != IR_VREGTYPE_REG) {
    int64_t r = indexReg(v->indexVreg);
    if (r != -1)
      c->indexVreg = iqRegOperand(r, v->indexVreg->dtype);
  }
  return c;
}

// A register of class 0 holding a dword.
IqOperand* dwordReg(int64_t r) { return iqRegOperand(r, DT_ULONG); }

void ensureIndex(IrVreg* v) {
  if (v == nullptr || (v->kind != IR_VREGTYPE_IDX && v->kind != IR_VREGTYPE_PTR) || v->indexVreg == nullptr)
    return;
  IrVreg* index = v->indexVreg;
  if (index->kind == IR_VREGTYPE_REG) {
    ensureReg(index);
    return;
  }
  for (auto& [loaded, reg] : tac.loadedIndex)
    if (loaded == index)
      return;
  int64_t r = scratchReg(4);
  tac.loadedIndex.emplace_back(index, r);
  iqLoad(iqRegOperand(r, index->dtype), operand(index));
}

int64_t indexReg(const IrVreg* index) {
  if (index->kind == IR_VREGTYPE_REG)
    return index->regNum;
  for (auto& [loaded, reg] : tac.loadedIndex)
    if (loaded == index)
      return reg;
  return -1;
}

// A register of the current instruction only.
int64_t scratchReg(int64_t size) {
  IrVreg* v = irSharedAllocVreg(DT_INTEGER, nullptr);
  v->regNum = -1;
  v->lastUse = -1;
  tac.scratch.push_back(v);
  RegClass* c = intClass();
  int64_t r = c->ops.allocate(c, v, nullptr, size);
  v->regNum = r;
  markPreserved(r);
  c->pinned |= uint64_t{1} << r;
  return r;
}

void freeReg(IrVreg* v) {
  if (!inReg(v))
    return;
  intClass()->ops.free(intClass(), v->regNum);
  v->regNum = -1;
  // A pair is freed as a whole.
  if (isWide(v) && v->auxVreg != nullptr && v->auxVreg->regNum != -1) {
    intClass()->ops.free(intClass(), v->auxVreg->regNum);
    v->auxVreg->regNum = -1;
  }
}

// ---- the x87 stack -------------------------------------------------------------

// Stack positions are the class's; an instruction naming st(i) uses the
// position as it stands before the instruction.
int64_t stPos(const IrVreg* v) { return floatClass()->stackPos[v->regNum]; }

const char* floatWord(const IrVreg* v) { return symTypeInfo(v->dtype).size == 4 ? "dword ptr " : "qword ptr "; }

std::string floatSlot(const IrVreg* v) { return floatWord(v) + ("[ebp" + x86TempSlot(x86RegSlot(v)) + "]"); }

void floatToTop(IrVreg* v) {
  RegClass* c = floatClass();
  c->ops.ensure(c, v, nullptr, 8);
}

// Pops a value without storing it. fstp st(i) leaves the old top in
// position i-1 and moves the values between up by one.
void dropFloat(IrVreg* v) {
  if (!x87Mode()) {
    sseDropValue(v);
    return;
  }
  RegClass* c = floatClass();
  int64_t r = v->regNum;
  int64_t p = c->stackPos[r];
  int64_t top = -1;
  for (int64_t k = 0; k < c->count; k++)
    if (c->stackPos[k] == 0)
      top = k;
  iqDropFloatTop(iqCloneOperand(v));
  c->ops.free(c, r);
  v->regNum = -1;
  if (p == 0)
    return;
  for (int64_t k = 0; k < c->count; k++)
    if (k != top && c->stackPos[k] >= 1 && c->stackPos[k] < p)
      c->stackPos[k]--;
  c->stackPos[top] = p - 1;
}

// Stores a value into its slot and pops it.
void spillFloat(IrVreg* v) {
  if (!x87Mode()) {
    sseSpillValue(v);
    return;
  }
  floatToTop(v);
  iqStore(iqCloneSlot(v), iqCloneOperand(v), IQ_VARIANT_POP);
  x86MarkSlotted(v);
  RegClass* c = floatClass();
  c->ops.free(c, v->regNum);
  v->regNum = -1;
}

// Empties the stack: values used later go to their slots.
void spillFloats() {
  RegClass* c = floatClass();
  if (c == nullptr)
    return;
  if (!x87Mode()) {
    sseSpillAll();
    return;
  }
  for (;;) {
    int64_t top = c->ops.getFirst(c);
    if (top == -1)
      return;
    IrVreg* owner = c->owner[top];
    if (tacGetDistance(owner) != kDead)
      spillFloat(owner);
    else
      dropFloat(owner);
  }
}

void freeIfDead(IrVreg* v) {
  for (; v != nullptr; v = v->indexVreg) {
    if (inReg(v) && tacGetDistance(v) == kDead)
      freeReg(v);
    if (onStack(v) && tacGetDistance(v) == kDead)
      dropFloat(v);
  }
}

// The value of a REG vreg into its frame slot, its register freed.
void storeToSlot(IrVreg* v) {
  v = wideOwner(v);
  IqOperand* slot = iqCloneSlot(v);
  slot->dtype = DT_ULONG;
  iqStore(slot, dwordReg(v->regNum));
  if (isWide(v)) {
    IqOperand* high = iqCloneSlot(v);
    high->dtype = DT_ULONG;
    high->slot -= 4;
    iqStore(high, dwordReg(v->auxVreg->regNum));
  }
  x86MarkSlotted(v);
  freeReg(v);
}

// Every register holding a value used later goes to its slot; the others
// are simply freed. Stores only: the flags survive.
void spillAll() {
  spillFloats();
  RegClass* c = intClass();
  for (int64_t r = c->ops.getFirst(c); r != -1; r = c->ops.getNext(c, r)) {
    IrVreg* data = nullptr;
    IrVreg* owner = c->ops.getOwner(c, r, &data);
    if (owner != nullptr)
      tacStoreVr(owner, data);
  }
}

void releaseAll() {
  spillFloats();
  RegClass* c = intClass();
  for (int64_t r = c->ops.getFirst(c); r != -1; r = c->ops.getNext(c, r)) {
    IrVreg* owner = c->ops.getOwner(c, r, nullptr);
    if (owner != nullptr)
      owner->regNum = -1;
    c->ops.free(c, r);
  }
}

bool isScratchReg(int64_t r) { return r == kEax || r == kEcx || r == kEdx; }

// A free preserved register for a value of the given size request, -1 none.
int64_t freePreserved(int64_t size, int64_t besides) {
  RegClass* c = intClass();
  for (int64_t p : {kEbx, kEsi, kEdi})
    if (p != besides && c->ops.isFree(c, p) != 0 && (c->sizeMask[p] & size) != 0)
      return p;
  return -1;
}

// Register part (a value or a high part with its wide vreg as owner data)
// moves to register to.
void moveReg(IrVreg* part, IrVreg* data, int64_t to) {
  RegClass* c = intClass();
  int64_t from = part->regNum;
  c->ops.assign(c, to, part, data);
  markPreserved(to);
  iqMove(dwordReg(to), dwordReg(from));
  c->ops.free(c, from);
  part->regNum = to;
}

// Before a call: eax, ecx and edx are lost. Their values used later move
// to free preserved registers (both halves of a pair, or neither), else to
// their slots.
void saveForCall() {
  // No x87 value survives a call: the callee starts with an empty stack.
  spillFloats();
  RegClass* c = intClass();
  for (int64_t r : {kEax, kEcx, kEdx}) {
    IrVreg* owner = c->ops.getOwner(c, r, nullptr);
    if (owner == nullptr)
      continue;
    owner = wideOwner(owner);
    if (tacGetDistance(owner) == kDead) {
      freeReg(owner);
      continue;
    }
    if (isWide(owner)) {
      IrVreg* high = owner->auxVreg;
      bool lowMoves = isScratchReg(owner->regNum);
      bool highMoves = isScratchReg(high->regNum);
      int64_t lowTo = lowMoves ? freePreserved(4, -1) : -1;
      int64_t highTo = highMoves ? freePreserved(4, lowTo) : -1;
      if ((lowMoves && lowTo == -1) || (highMoves && highTo == -1)) {
        tacStoreVr(owner, nullptr);
        continue;
      }
      if (lowMoves)
        moveReg(owner, nullptr, lowTo);
      if (highMoves)
        moveReg(high, owner, highTo);
      continue;
    }
    int64_t to = freePreserved(sizeRequest(owner), -1);
    if (to == -1) {
      tacStoreVr(owner, nullptr);
      continue;
    }
    moveReg(owner, nullptr, to);
  }
}

// ---- operand texts -------------------------------------------------------------

std::string disp(int64_t n) {
  if (n == 0)
    return "";
  return (n > 0 ? "+" : "") + std::to_string(n);
}

std::string nameOf(Symbol* sym) {
  const char* name = symGetBackendName(sym);
  return name != nullptr ? name : "";
}

// The bracketed address of a memory operand whose index is in a register.
std::string address(const IrVreg* v) {
  if (v->kind == IR_VREGTYPE_REG)
    return "[ebp" + x86TempSlot(x86RegSlot(v)) + "]";
  return x86AddressText(operand(v));
}

bool isMemoryText(const IrVreg* v) { return v->kind != IR_VREGTYPE_IMM && v->kind != IR_VREGTYPE_OFS && !inReg(v); }

const char* sizeWord(int64_t size) { return size == 1 ? "byte ptr " : size == 2 ? "word ptr " : "dword ptr "; }

// An operand: register, immediate, address constant or memory (sized by
// the value in memory; a REG vreg's slot holds a dword).
std::string text(const IrVreg* v) {
  switch (v->kind) {
    case IR_VREGTYPE_IMM:
      if (isBoolValue(v))
        return v->value != 0 ? "1" : "0";
      return std::to_string(static_cast<int32_t>(v->value));
    case IR_VREGTYPE_OFS:
      return "offset " + (v->sym != nullptr ? nameOf(v->sym) + disp(v->offset) : std::to_string(v->offset));
    case IR_VREGTYPE_REG:
      if (v->regNum != -1)
        return kRegNames[v->regNum];
      [[fallthrough]];
    default:
      return (isSmall(v) && v->kind != IR_VREGTYPE_REG ? sizeWord(sizeRequest(v)) : "dword ptr ") + address(v);
  }
}

// A byte or word in memory, which 32-bit operations cannot name directly.
bool isSmallMemory(const IrVreg* v) { return isSmall(v) && v->kind != IR_VREGTYPE_REG && isMemoryText(v); }

// Register r := the value of v extended to 32 bits.
void loadInto(int64_t r, const IrVreg* v) {
  IqOperand* src = operand(v);
  if (isSmallMemory(v) || src->kind != IR_VREGTYPE_REG || src->reg != r)
    iqLoad(dwordReg(r), src);
}

// A 32-bit result in register r brought back to the range of the small
// value v it is.
void extendSmall(int64_t r, const IrVreg* v) {
  if (!isSmall(v))
    return;
  // esi and edi have no byte part.
  assert(sizeRequest(v) != 1 || *kByteNames[r] != 0);
  IqOperand* small = iqRegOperand(r, v->dtype);
  iqLoad(dwordReg(r), small, IQ_VARIANT_EXTEND);
}

// A register operand or a fresh register loaded with the value.
int64_t valueReg(IrVreg* v) {
  if (v->kind == IR_VREGTYPE_REG)
    return ensureReg(v);
  int64_t r = scratchReg(4);
  loadInto(r, v);
  return r;
}

// The result's register: the operand's when the operand dies here (no
// move), else a register of its own loaded with the operand.
int64_t takeOver(IrVreg* result, IrVreg* from, int64_t size = -1) {
  RegClass* c = intClass();
  if (size == -1)
    size = sizeRequest(result);
  if (result == from && inReg(result))
    return result->regNum;
  if (inReg(result))
    freeReg(result);
  if (from->kind == IR_VREGTYPE_REG && from->lastUse <= tac.current && from != result) {
    int64_t r = ensureReg(from);
    if ((c->sizeMask[r] & size) != 0) {
      c->ops.setOwner(c, r, result, nullptr);
      from->regNum = -1;
      result->regNum = r;
      return r;
    }
  }
  int64_t r = c->ops.allocate(c, result, nullptr, size);
  result->regNum = r;
  markPreserved(r);
  c->pinned |= uint64_t{1} << r;
  loadInto(r, from);
  return r;
}

// A fresh register for a result that no operand hands over.
int64_t resultReg(IrVreg* result, int64_t size) {
  RegClass* c = intClass();
  if (inReg(result))
    freeReg(result);
  int64_t r = c->ops.allocate(c, result, nullptr, size);
  result->regNum = r;
  markPreserved(r);
  c->pinned |= uint64_t{1} << r;
  return r;
}

// ---- the register forms ----------------------------------------------------------

const char* wordMnemonic(int32_t op) {
  switch (op) {
    case AST_OP_ADD: return "add";
    case AST_OP_SUB: return "sub";
    case AST_OP_MUL: return "imul";
    case AST_OP_AND: return "and";
    case AST_OP_OR: return "or";
    case AST_OP_XOR: return "xor";
    default: return nullptr;
  }
}

// dst = dst op src for the operations of wordMnemonic.
void wordOp(int32_t op, IqOperand* dst, IqOperand* src) {
  switch (op) {
    case AST_OP_ADD: iqAdd(dst, src); break;
    case AST_OP_SUB: iqSub(dst, src); break;
    case AST_OP_MUL: iqMul(dst, src); break;
    case AST_OP_AND: iqAnd(dst, src); break;
    case AST_OP_OR: iqOr(dst, src); break;
    default: iqXor(dst, src); break;
  }
}

bool commutative(int32_t op) {
  return op == AST_OP_ADD || op == AST_OP_MUL || op == AST_OP_AND || op == AST_OP_OR || op == AST_OP_XOR;
}

bool isCompareOp(int32_t op) { return op >= AST_OP_EQ && op <= AST_OP_LE; }

// cmp a, b with a register or memory first and never two memory operands.
// the compare node sets the result's register too when there is one.
void compareWords(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result) {
  ensureIndex(a);
  ensureIndex(b);
  if (a->kind == IR_VREGTYPE_REG)
    ensureReg(a);
  if (b->kind == IR_VREGTYPE_REG)
    ensureReg(b);
  IqOperand* first = nullptr;
  if (a->kind == IR_VREGTYPE_IMM || a->kind == IR_VREGTYPE_OFS || (isMemoryText(a) && isMemoryText(b)) ||
      (isMemoryText(a) && b->kind == IR_VREGTYPE_OFS) || isSmallMemory(a))
    first = iqRegOperand(valueReg(a), a->dtype);
  else
    first = operand(a);
  IqOperand* second = isSmallMemory(b) ? iqRegOperand(valueReg(b), b->dtype) : operand(b);
  iqCompare(op, iqCloneOperand(result), nullptr, first, second);
}

// Register d, taken with a byte part, := the truth of condition cc as the
// value r: -1 or 0, a boolean 1 or 0.
void writeTruth(int64_t d, const std::string& cc, IrVreg* r) {
  iqTruth(x86CondIndex(cc), iqRegOperand(d, r->dtype));
  x86SetLastResult(r);
}

bool flushCompare(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  if (!intOperand(a) || !intOperand(b))
    return false;
  bool sign = isSignedWord(a) && (isSignedWord(b) || b->kind == IR_VREGTYPE_IMM);
  if (in.sym != nullptr) {
    compareWords(in.op, a, b, nullptr);
    freeIfDead(a);
    freeIfDead(b);
    spillAll();
    iqBranch(x86CondIndex(irCondSuffix(in.op, sign)), in.sym);
    return true;
  }
  IrVreg* r = in.r;
  if (!isInt(r) || r->kind != IR_VREGTYPE_REG)
    return false;
  ensureIndex(a);
  ensureIndex(b);
  if (a->kind == IR_VREGTYPE_REG)
    ensureReg(a);
  if (b->kind == IR_VREGTYPE_REG)
    ensureReg(b);
  resultReg(r, 1);
  compareWords(in.op, a, b, r);
  x86SetLastResult(r);
  return true;
}

// A shift by a constant count below 32, arithmetic to the right for a
// signed result.
void reserveFor(int64_t r);

bool flushShift(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (r == nullptr || r->kind != IR_VREGTYPE_REG || !isInt(r) || in.sym != nullptr || !intOperand(a) ||
      a->kind == IR_VREGTYPE_OFS)
    return false;
  IqOperand* count = nullptr;
  if (b->kind == IR_VREGTYPE_IMM) {
    if (b->value < 0 || b->value > 31)
      return false;
    ensureIndex(a);
    count = operand(b);
  } else {
    // A variable count goes to cl (the processor takes it modulo 32).
    if (!intOperand(b) || b->kind == IR_VREGTYPE_OFS || isBoolValue(b))
      return false;
    bool inEcx = inReg(b) && b->regNum == kEcx;
    if (!inEcx)
      reserveFor(kEcx);
    ensureIndex(a);
    ensureIndex(b);
    if (b->kind == IR_VREGTYPE_REG)
      ensureReg(b);
    count = iqRegOperand(kEcx, b->dtype);
    if (!inEcx)
      loadInto(kEcx, b);
  }
  int64_t d = takeOver(r, a);
  if (in.op == AST_OP_SHL)
    iqShl(iqCloneOperand(r), count);
  else
    iqShr(iqCloneOperand(r), count);
  extendSmall(d, r);
  x86SetLastResult(r);
  return true;
}

// Register r emptied for an instruction that writes it: its value, when
// used now or later, moves to a free register outside eax and edx (a
// pair's half alone), else to its slot.
void vacate(int64_t r) {
  RegClass* c = intClass();
  IrVreg* data = nullptr;
  IrVreg* owner = c->ops.getOwner(c, r, &data);
  if (owner == nullptr)
    return;
  IrVreg* whole = data != nullptr ? data : wideOwner(owner);
  if (whole->lastUse < tac.current) {
    freeReg(whole);
    return;
  }
  int64_t size = owner == whole ? sizeRequest(owner) : 4;
  for (int64_t to : {kEbx, kEsi, kEdi, kEcx}) {
    if (c->ops.isFree(c, to) != 0 && (c->sizeMask[to] & size) != 0) {
      // An operand moved aside keeps its new register for the instruction.
      bool pinned = (c->pinned >> r & 1) != 0;
      moveReg(owner, data, to);
      if (pinned)
        c->pinned |= uint64_t{1} << to;
      return;
    }
  }
  storeToSlot(whole);
}

// Register r taken by a scratch vreg for the instruction, so that no
// operand is put there.
IrVreg* reserve(int64_t r) {
  RegClass* c = intClass();
  IrVreg* v = irSharedAllocVreg(DT_INTEGER, nullptr);
  v->lastUse = -1;
  tac.scratch.push_back(v);
  c->ops.assign(c, r, v, nullptr);
  v->regNum = r;
  markPreserved(r);
  c->pinned |= uint64_t{1} << r;
  return v;
}

// Register r emptied and kept for the instruction.
void reserveFor(int64_t r) {
  vacate(r);
  reserve(r);
}

bool divideResult(IrVreg* dst);

// Integer division and remainder of values up to 4 bytes: the dividend
// extended into eax, the divisor in another register or a dword of
// memory; the quotient or remainder ends in eax, which the result takes
// (or which is stored into the operand divided in place).
bool flushDivide(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (in.sym != nullptr || !intOperand(a) || !intOperand(b) || a->kind == IR_VREGTYPE_OFS ||
      b->kind == IR_VREGTYPE_OFS || isBoolValue(a) || isBoolValue(b))
    return false;
  if (r != nullptr && (r->kind != IR_VREGTYPE_REG || !isInt(r) || isBoolValue(r)))
    return false;
  if (r == nullptr && a->kind == IR_VREGTYPE_IMM)
    return false;
  // A signed division by a constant of 2 or more multiplies by its
  // reciprocal, the dividend in a register besides eax and edx.
  bool reciprocal = b->kind == IR_VREGTYPE_IMM && isSignedWord(a) && b->value >= 2 && b->value <= INT32_MAX;
  if (reciprocal) {
    vacate(kEax);
    IrVreg* heldA = reserve(kEax);
    vacate(kEdx);
    IrVreg* heldD = reserve(kEdx);
    ensureIndex(a);
    int64_t n = -1;
    if (a->kind == IR_VREGTYPE_REG) {
      n = ensureReg(a);
    } else {
      n = intClass()->ops.isFree(intClass(), kEcx) != 0 ? (reserve(kEcx), kEcx) : scratchReg(4);
      loadInto(n, a);
    }
    freeReg(heldA);
    freeReg(heldD);
    if (in.op == AST_OP_INTDIV)
      iqIntDiv(iqRegOperand(n, a->dtype), operand(b));
    else
      iqMod(iqRegOperand(n, a->dtype), operand(b));
    return divideResult(r != nullptr ? r : a);
  }
  // A dividend in eax that dies here stays there.
  bool inEax = inReg(a) && a->regNum == kEax && a->lastUse <= tac.current && a != b;
  IrVreg* heldEax = nullptr;
  if (!inEax) {
    vacate(kEax);
    heldEax = reserve(kEax);
  }
  vacate(kEdx);
  IrVreg* heldEdx = reserve(kEdx);
  ensureIndex(a);
  ensureIndex(b);
  if (a->kind == IR_VREGTYPE_REG)
    ensureReg(a);
  IqOperand* divisor = nullptr;
  if (b->kind == IR_VREGTYPE_REG) {
    divisor = dwordReg(ensureReg(b));
  } else if (b->kind == IR_VREGTYPE_IMM || isSmallMemory(b)) {
    // ecx when it is free: a preserved register would cost a save.
    int64_t s = intClass()->ops.isFree(intClass(), kEcx) != 0 ? (reserve(kEcx), kEcx) : scratchReg(4);
    loadInto(s, b);
    divisor = dwordReg(s);
  } else {
    divisor = operand(b);
  }
  if (heldEax != nullptr)
    freeReg(heldEax);
  freeReg(heldEdx);
  loadInto(kEax, a);
  IqOperand* dividend = iqRegOperand(kEax, a->dtype);
  if (in.op == AST_OP_INTDIV)
    iqIntDiv(dividend, divisor);
  else
    iqMod(dividend, divisor);
  IrVreg* dst = r != nullptr ? r : a;
  if (inEax && dst != a) {
    // eax now holds the result, not the dividend.
    intClass()->ops.free(intClass(), kEax);
    a->regNum = -1;
  }
  return divideResult(dst);
}

// The quotient or remainder in eax becomes dst's value.
bool divideResult(IrVreg* dst) {
  if (dst->kind != IR_VREGTYPE_REG) {
    iqStore(operand(dst), dwordReg(kEax));
    return true;
  }
  RegClass* c = intClass();
  freeReg(dst);
  c->ops.assign(c, kEax, dst, nullptr);
  dst->regNum = kEax;
  c->pinned |= uint64_t{1} << kEax;
  extendSmall(kEax, dst);
  return true;
}

// EQV and IMP into a result register that takes over the left operand;
// a boolean result is complemented as a boolean.
bool flushEqvImp(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (in.sym != nullptr || r == nullptr || r->kind != IR_VREGTYPE_REG || !isInt(r) || !intOperand(a) ||
      !intOperand(b) || a->kind == IR_VREGTYPE_OFS || b->kind == IR_VREGTYPE_OFS ||
      isBoolValue(a) != isBoolValue(r) || isBoolValue(b) != isBoolValue(r))
    return false;
  if (in.op == AST_OP_EQV && b->kind == IR_VREGTYPE_REG && b->lastUse <= tac.current &&
      !(a->kind == IR_VREGTYPE_REG && a->lastUse <= tac.current))
    std::swap(a, b);
  ensureIndex(a);
  ensureIndex(b);
  if (b->kind == IR_VREGTYPE_REG)
    ensureReg(b);
  IqOperand* right = isSmallMemory(b) ? iqRegOperand(valueReg(b), b->dtype) : operand(b);
  int64_t d = takeOver(r, a);
  IqOperand* dst = iqRegOperand(d, r->dtype);
  if (in.op == AST_OP_EQV)
    iqEqv(dst, right);
  else
    iqImp(dst, right);
  extendSmall(d, r);
  return true;
}

bool flushBop(const TacInstr& in) {
  if (isCompareOp(in.op))
    return flushCompare(in);
  if (in.op == AST_OP_INTDIV || in.op == AST_OP_MOD)
    return flushDivide(in);
  if (in.op == AST_OP_EQV || in.op == AST_OP_IMP)
    return flushEqvImp(in);
  if (in.op == AST_OP_SHL || in.op == AST_OP_SHR)
    return flushShift(in);
  const char* mnemonic = wordMnemonic(in.op);
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (mnemonic == nullptr || in.sym != nullptr || !intOperand(a) || !intOperand(b) || b->kind == IR_VREGTYPE_OFS)
    return false;
  if (r == nullptr && (isSmall(a) || isSmall(b)))
    return false;
  if (r == nullptr) {
    // a = a op b, in place.
    if (a->kind == IR_VREGTYPE_IMM || a->kind == IR_VREGTYPE_OFS)
      return false;
    ensureIndex(a);
    ensureIndex(b);
    if (b->kind == IR_VREGTYPE_REG)
      ensureReg(b);
    IqOperand* right = isMemoryText(b) && a->kind != IR_VREGTYPE_REG ? iqRegOperand(valueReg(b), b->dtype) : operand(b);
    if (a->kind == IR_VREGTYPE_REG)
      ensureReg(a);
    IqOperand* left = operand(a);
    if (in.op == AST_OP_MUL && a->kind != IR_VREGTYPE_REG) {
      IqOperand* t = iqRegOperand(valueReg(a), a->dtype);
      iqMul(t, right);
      iqStore(left, t);
    } else {
      wordOp(in.op, left, right);
    }
    x86SetLastResult(a);
    return true;
  }
  if (r->kind != IR_VREGTYPE_REG || !isInt(r))
    return false;
  // A dying register operand on the right of a commutative operation
  // trades places, so that the result can take it over.
  if (commutative(in.op) && b->kind == IR_VREGTYPE_REG && b->lastUse <= tac.current &&
      !(a->kind == IR_VREGTYPE_REG && a->lastUse <= tac.current))
    std::swap(a, b);
  ensureIndex(a);
  ensureIndex(b);
  if (b->kind == IR_VREGTYPE_REG)
    ensureReg(b);
  IqOperand* right = isSmallMemory(b) ? iqRegOperand(valueReg(b), b->dtype) : operand(b);
  int64_t d = takeOver(r, a);
  wordOp(in.op, dwordReg(d), right);
  extendSmall(d, r);
  x86SetLastResult(r);
  return true;
}

bool flushUop(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* r = in.r;
  bool absSgn = in.op == AST_OP_ABS || in.op == AST_OP_SGN;
  if ((in.op != AST_OP_NEG && in.op != AST_OP_NOT && !absSgn) || r == nullptr || r->kind != IR_VREGTYPE_REG ||
      !isInt(r) || !intOperand(a) || a->kind == IR_VREGTYPE_OFS || (absSgn && (isBoolValue(a) || isBoolValue(r))))
    return false;
  ensureIndex(a);
  int64_t d = takeOver(r, a);
  // ABS and SGN read an unsigned value as its signed twin, as a dword.
  if (in.op == AST_OP_ABS)
    iqAbs(dwordReg(d));
  else if (in.op == AST_OP_SGN)
    iqSgn(dwordReg(d));
  else if (in.op == AST_OP_NOT && isBoolValue(a))
    iqXor(dwordReg(d), iqImmOperand(1, DT_LONG));
  else if (in.op == AST_OP_NEG)
    iqNeg(dwordReg(d));
  else
    iqNot(dwordReg(d));
  extendSmall(d, r);
  x86SetLastResult(r);
  return true;
}

bool flushSmallMove(IrVreg* dst, IrVreg* src, bool convert);

// dst = src between integer values of at most 4 bytes; a conversion makes
// a boolean -1 or 0, a copy keeps it.
bool flushMove(IrVreg* dst, IrVreg* src, bool convert) {
  if (!intOperand(dst) || !intOperand(src) || dst->kind == IR_VREGTYPE_IMM || dst->kind == IR_VREGTYPE_OFS)
    return false;
  if (isSmall(dst) || isSmall(src))
    return flushSmallMove(dst, src, convert);
  ensureIndex(src);
  ensureIndex(dst);
  if (dst->kind == IR_VREGTYPE_REG) {
    takeOver(dst, src);
    return true;
  }
  IqOperand* value = nullptr;
  if (src->kind == IR_VREGTYPE_REG) {
    ensureReg(src);
    value = operand(src);
  } else if (src->kind == IR_VREGTYPE_IMM || src->kind == IR_VREGTYPE_OFS) {
    value = operand(src);
  } else {
    value = iqRegOperand(valueReg(src), src->dtype);
  }
  iqStore(operand(dst), value);
  return true;
}

// Register r, holding a 32-bit value, becomes a boolean: 1 when it is not 0.
void toBoolean(int64_t r) { iqLoad(iqRegOperand(r, DT_BOOLEAN), dwordReg(r), IQ_VARIANT_TRUTH); }

// A move or conversion where a byte, word or boolean takes part.
bool flushSmallMove(IrVreg* dst, IrVreg* src, bool convert) {
  bool toBool = isBoolValue(dst) && !isBoolValue(src);
  bool fromBool = convert && isBoolValue(src) && !isBoolValue(dst);
  ensureIndex(src);
  ensureIndex(dst);
  if (src->kind == IR_VREGTYPE_REG)
    ensureReg(src);
  if (dst->kind == IR_VREGTYPE_REG) {
    int64_t d = takeOver(dst, src);
    if (toBool)
      toBoolean(d);
    else if (fromBool || dtypeBase(dst->dtype) != dtypeBase(src->dtype) || src->kind == IR_VREGTYPE_IMM) {
      if (fromBool)
        iqNeg(dwordReg(d));
      extendSmall(d, dst);
    }
    return true;
  }
  int64_t size = isSmall(dst) ? sizeRequest(dst) : 4;
  if (src->kind == IR_VREGTYPE_IMM && !toBool && !fromBool) {
    iqStore(operand(dst), operand(src));
    return true;
  }
  int64_t s = -1;
  if (inReg(src) && !toBool && !fromBool) {
    s = src->regNum;
  } else {
    s = scratchReg(toBool || size == 1 ? 1 : 4);
    loadInto(s, src);
    if (toBool)
      toBoolean(s);
    else if (fromBool)
      iqNeg(dwordReg(s));
  }
  if (size == 1 && *kByteNames[s] == 0) {
    int64_t t = scratchReg(1);
    iqMove(dwordReg(t), dwordReg(s));
    s = t;
  }
  iqStore(operand(dst), dwordReg(s));
  return true;
}

bool flushPush(const TacInstr& in) {
  IrVreg* a = in.a;
  if (in.op != AST_OP_PUSH || !intOperand(a) || (a->kind == IR_VREGTYPE_OFS && a->sym == nullptr))
    return false;
  // Register parameters and records by value take the memory forms.
  if (in.kind == TAC_PUSHARG && (in.n != 0 || (in.b != nullptr && in.sym != nullptr &&
                                                (in.sym->param.paramReg == 1 || in.sym->param.paramReg == 2))))
    return false;
  ensureIndex(a);
  if (a->kind == IR_VREGTYPE_REG)
    ensureReg(a);
  iqPush(isSmallMemory(a) ? iqRegOperand(valueReg(a), a->dtype) : operand(a));
  return true;
}

// A float popped from the machine stack into memory (an exchange of two
// floats goes through the stack).
bool flushFloatPop(const TacInstr& in) {
  IrVreg* a = in.a;
  if (in.kind != TAC_STACK || in.op != AST_OP_POP || !isFloatValue(a) || a->kind == IR_VREGTYPE_REG ||
      a->kind == IR_VREGTYPE_IMM || a->kind == IR_VREGTYPE_OFS || !addressable(a))
    return false;
  ensureIndex(a);
  iqPop(operand(a));
  return true;
}

bool flushAddr(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* r = in.r;
  if (r == nullptr || r->kind != IR_VREGTYPE_REG || !isInt(r))
    return false;
  if (in.op == AST_OP_DEREF)
    return flushMove(r, a, false);
  if (in.op != AST_OP_ADDROF || !isWord(r) || a->kind == IR_VREGTYPE_IMM || a->kind == IR_VREGTYPE_REG ||
      !addressable(a))
    return false;
  ensureIndex(a);
  resultReg(r, 4);
  iqAddrOf(iqCloneOperand(r), operand(a));
  return true;
}

bool flushBranch(const TacInstr& in) {
  switch (in.op) {
    case AST_OP_JMP:
    case AST_OP_CALL:
      spillAll();
      if (in.op == AST_OP_JMP)
        iqJump(in.sym);
      else
        iqCall(in.sym, 0);
      return true;
    case AST_OP_JEQ:
    case AST_OP_JNE: {
      IrVreg* v = in.a;
      if (!intOperand(v) || v->kind == IR_VREGTYPE_IMM || v->kind == IR_VREGTYPE_OFS)
        return false;
      ensureIndex(v);
      if (v->kind == IR_VREGTYPE_REG)
        ensureReg(v);
      iqCmpNe(nullptr, nullptr, operand(v), nullptr);
      freeIfDead(v);
      spillAll();
      iqBranch(x86CondIndex(in.op == AST_OP_JEQ ? "e" : "ne"), in.sym);
      return true;
    }
    default:
      return false;
  }
}

// ---- the memory forms --------------------------------------------------------------

// A REG vreg that the memory forms read or write lives in its slot.
void toSlot(IrVreg* v) {
  for (; v != nullptr; v = v->indexVreg) {
    if (onStack(v))
      spillFloat(v);
    if (inReg(v))
      storeToSlot(v);
  }
}

// In SSE mode the xmm values stay in their registers across a memory form
// of integer values, which touches no xmm register and calls nothing.
bool keepsXmm(const TacInstr& in) {
  if (x87Mode())
    return false;
  switch (in.kind) {
    case TAC_BOP:
    case TAC_UOP:
    case TAC_CONVERT:
    case TAC_STORE:
    case TAC_ADDR: break;
    default: return false;
  }
  for (const IrVreg* v : {in.a, in.b, in.r}) {
    if (v == nullptr)
      continue;
    DataType base = dtypeBase(v->dtype);
    if (v->vectorWidth != 0 || (!isPtrType(v->dtype) && (symTypeInfo(v->dtype).dclass == DATACLASS_FLOAT ||
                                                        base == DT_LONGINT || base == DT_ULONGINT)))
      return false;
  }
  return true;
}

void prepareMemoryForm(const TacInstr& in) {
  toSlot(in.a);
  toSlot(in.b);
  toSlot(in.r);
  // The memory forms use the x87 stack themselves and call C functions.
  if (!keepsXmm(in))
    spillFloats();
  RegClass* c = intClass();
  for (int64_t r : {kEax, kEcx, kEdx}) {
    IrVreg* data = nullptr;
    IrVreg* owner = c->ops.getOwner(c, r, &data);
    if (owner != nullptr)
      tacStoreVr(owner, data);
  }
}

void markResult(IrVreg* v) {
  if (v != nullptr && v->kind == IR_VREGTYPE_REG)
    x86MarkSlotted(v);
}

void memoryForm(const TacInstr& in) {
  prepareMemoryForm(in);
  switch (in.kind) {
    case TAC_BOP:
      x86EmitBop(in.op, in.a, in.b, in.r, in.sym);
      markResult(in.r != nullptr ? in.r : in.a);
      break;
    case TAC_UOP:
      x86EmitUop(in.op, in.a, in.r);
      markResult(in.r != nullptr ? in.r : in.a);
      break;
    case TAC_CONVERT:
      x86EmitConvert(in.a, in.b);
      markResult(in.a);
      break;
    case TAC_STORE:
      x86EmitStore(in.a, in.b);
      markResult(in.a);
      break;
    case TAC_LOADRES: x86EmitLoadRes(in.a, in.r); break;
    case TAC_STACK:
      x86EmitStack(in.op, in.a, in.n);
      if (in.op == AST_OP_POP)
        markResult(in.a);
      break;
    case TAC_ADDR:
      x86EmitAddr(in.op, in.a, in.r);
      markResult(in.r);
      break;
    case TAC_PUSHARG: x86EmitPushArg(in.sym, in.a, in.n, in.level, in.b); break;
    case TAC_STACKALIGN: x86EmitStackAlign(in.n); break;
    case TAC_JUMPPTR: x86EmitJumpPtr(in.a); break;
    case TAC_BRANCH:
      x86State.lastResult = in.a;
      x86EmitBranch(in.op, in.sym);
      break;
    case TAC_MEM: x86EmitMem(in.op, in.a, in.b, in.n); break;
    default: break;
  }
}

void callForm(const TacInstr& in) {
  if (in.kind == TAC_CALLPTR)
    toSlot(in.a);
  saveForCall();
  x86EmitCallInsn(in.kind == TAC_CALLPTR ? in.a : nullptr, in.sym, in.n, in.level);
  IrVreg* r = in.r;
  if (x87Mode() && isFloatResult(r) && x86CallReturnsFloat(in.sym)) {
    // The result stays where the call leaves it, in st(0).
    RegClass* c = floatClass();
    r->regNum = c->ops.allocate(c, r, nullptr, 8);
    return;
  }
  if (!x87Mode() && isFloatResult(r) && x86CallReturnsFloat(in.sym)) {
    sseCallResult(r);
    return;
  }
  if (r != nullptr && r->kind == IR_VREGTYPE_REG && isWide(r) && !x86CallReturnsFloat(in.sym)) {
    // edx:eax.
    RegClass* c = intClass();
    IrVreg* h = highOf(r);
    c->ops.assign(c, kEdx, h, r);
    h->regNum = kEdx;
    c->ops.assign(c, kEax, r, nullptr);
    r->regNum = kEax;
    return;
  }
  if (r != nullptr && r->kind == IR_VREGTYPE_REG && isInt(r) && !x86CallReturnsFloat(in.sym)) {
    RegClass* c = intClass();
    c->ops.assign(c, kEax, r, nullptr);
    r->regNum = kEax;
    // A callee in C leaves the bits above a small result undefined.
    extendSmall(kEax, r);
    return;
  }
  x86EmitCallResult(in.sym, r);
  markResult(r);
}

// The function result into eax.
bool flushLoadRes(const TacInstr& in) {
  IrVreg* a = in.a;
  if (!intOperand(a))
    return false;
  ensureIndex(a);
  if (a->kind == IR_VREGTYPE_REG)
    ensureReg(a);
  RegClass* c = intClass();
  IrVreg* owner = c->ops.getOwner(c, kEax, nullptr);
  if (owner != nullptr && owner != a)
    tacStoreVr(owner, nullptr);
  loadInto(kEax, a);
  return true;
}

// ---- 64-bit integers in register pairs ----------------------------------------------

bool inPair(const IrVreg* v) { return isWide(v) && inReg(v); }

IrVreg* highOf(IrVreg* w) {
  if (w->auxVreg == nullptr) {
    IrVreg* h = irSharedAllocVreg(DT_UINTEGER, nullptr);
    h->regNum = -1;
    h->lastUse = w->lastUse;
    h->useHead = w->useHead;
    h->auxVreg = w;
    w->auxVreg = h;
  }
  return w->auxVreg;
}

void claim(int64_t r) {
  markPreserved(r);
  intClass()->pinned |= uint64_t{1} << r;
}

// Both halves of a wide REG vreg into registers, the high part first with
// the wide vreg as its owner data.
void ensurePair(IrVreg* w) {
  RegClass* c = intClass();
  claim(c->ops.ensure(c, highOf(w), w, 4));
  claim(c->ops.ensure(c, w, nullptr, 4));
}

// Two registers for a result that no operand hands over.
void allocPair(IrVreg* w) {
  RegClass* c = intClass();
  if (inPair(w))
    freeReg(w);
  IrVreg* h = highOf(w);
  h->regNum = c->ops.allocate(c, h, w, 4);
  claim(h->regNum);
  w->regNum = c->ops.allocate(c, w, nullptr, 4);
  claim(w->regNum);
}

// The low dword of a 64-bit operand as a dword operand of its own.
IqOperand* lowHalf(const IrVreg* v) {
  IqOperand* c = operand(v);
  c->dtype = DT_ULONG;
  c->highVreg = nullptr;
  return c;
}

// The result's pair holding a's value: a's own registers when a dies here,
// else a pair of its own loaded with it.
void takeOverPair(IrVreg* r, IrVreg* a) {
  RegClass* c = intClass();
  if (r == a) {
    ensurePair(r);
    return;
  }
  if (inPair(r))
    freeReg(r);
  if (a->kind == IR_VREGTYPE_REG && a->lastUse <= tac.current) {
    ensurePair(a);
    IrVreg* h = highOf(r);
    c->ops.setOwner(c, a->regNum, r, nullptr);
    c->ops.setOwner(c, a->auxVreg->regNum, h, r);
    r->regNum = a->regNum;
    h->regNum = a->auxVreg->regNum;
    a->regNum = -1;
    a->auxVreg->regNum = -1;
    return;
  }
  allocPair(r);
  iqLoad(iqCloneOperand(r), operand(a));
}

bool wideOperand(const IrVreg* v) { return isWide(v) && addressable(v) && v->kind != IR_VREGTYPE_OFS; }

bool wideResult(const IrVreg* r) { return r != nullptr && r->kind == IR_VREGTYPE_REG && isWide(r); }

// dst = src where a 64-bit integer takes part: copies, extension of a
// narrower integer (not a boolean) and truncation to one.
bool flushWideMove(IrVreg* dst, IrVreg* src) {
  bool fromNarrow = !isWide(src) && intOperand(src) && !isBoolValue(src);
  bool toNarrow = !isWide(dst) && intOperand(dst) && !isBoolValue(dst);
  if ((!wideOperand(src) && !fromNarrow) || (!wideOperand(dst) && !toNarrow) || (fromNarrow && toNarrow) ||
      dst->kind == IR_VREGTYPE_IMM || dst->kind == IR_VREGTYPE_OFS)
    return false;
  ensureIndex(src);
  ensureIndex(dst);
  if (src->kind == IR_VREGTYPE_REG) {
    if (isWide(src))
      ensurePair(src);
    else
      ensureReg(src);
  }
  if (toNarrow) {
    // The low dword is the value.
    if (dst->kind == IR_VREGTYPE_REG) {
      int64_t d = resultReg(dst, sizeRequest(dst));
      iqLoad(dwordReg(d), lowHalf(src));
      extendSmall(d, dst);
      return true;
    }
    int64_t size = isSmall(dst) ? sizeRequest(dst) : 4;
    if (src->kind == IR_VREGTYPE_IMM) {
      iqStore(operand(dst), operand(src));
      return true;
    }
    int64_t s = inPair(src) && (size != 1 || *kByteNames[src->regNum] != 0) ? src->regNum : -1;
    if (s == -1) {
      s = scratchReg(size == 1 ? 1 : 4);
      iqLoad(dwordReg(s), lowHalf(src));
    }
    iqStore(operand(dst), dwordReg(s));
    return true;
  }
  if (fromNarrow) {
    if (dst->kind != IR_VREGTYPE_REG) {
      IqOperand* value = src->kind == IR_VREGTYPE_IMM ? operand(src) : iqRegOperand(valueReg(src), src->dtype);
      iqStore(operand(dst), value);
      return true;
    }
    allocPair(dst);
    loadInto(dst->regNum, src);
    // The high dword from the low one, by the source's sign.
    iqLoad(iqCloneOperand(dst), iqRegOperand(dst->regNum, src->dtype));
    return true;
  }
  if (dst->kind == IR_VREGTYPE_REG) {
    takeOverPair(dst, src);
    return true;
  }
  IqOperand* value = operand(src);
  if (src->kind != IR_VREGTYPE_IMM && !inPair(src)) {
    int64_t l = scratchReg(4);
    int64_t h = scratchReg(4);
    IqOperand* pair = iqPairOperand(l, h, src->dtype);
    iqLoad(pair, value);
    value = iqPairOperand(l, h, src->dtype);
  }
  iqStore(operand(dst), value);
  return true;
}

// A 64-bit integer from a boolean converted (-1 or 0; a copy keeps 1 and
// takes the memory form), a boolean from a 64-bit integer (1 when it is
// not 0).
bool flushWideBool(IrVreg* dst, IrVreg* src, bool convert) {
  bool fromBool = isBoolValue(src) && intOperand(src) && convert && wideOperand(dst);
  bool toBool = isBoolValue(dst) && intOperand(dst) && wideOperand(src);
  if ((!fromBool && !toBool) || dst->kind == IR_VREGTYPE_IMM || dst->kind == IR_VREGTYPE_OFS)
    return false;
  ensureIndex(src);
  ensureIndex(dst);
  if (fromBool) {
    if (src->kind == IR_VREGTYPE_REG)
      ensureReg(src);
    if (dst->kind == IR_VREGTYPE_REG) {
      allocPair(dst);
      iqLoad(iqCloneOperand(dst), operand(src));
    } else {
      iqStore(operand(dst), operand(src));
    }
    return true;
  }
  if (src->kind == IR_VREGTYPE_REG)
    ensurePair(src);
  if (dst->kind == IR_VREGTYPE_REG)
    iqLoad(iqRegOperand(resultReg(dst, 1), dst->dtype), operand(src));
  else
    iqStore(operand(dst), operand(src));
  return true;
}

// The operand a in registers for a compare: its own pair, or scratch
// registers loaded with it.
IqOperand* pairForCompare(IrVreg* a) {
  if (a->kind == IR_VREGTYPE_REG) {
    ensurePair(a);
    return iqCloneOperand(a);
  }
  int64_t l = scratchReg(4);
  int64_t h = scratchReg(4);
  iqLoad(iqPairOperand(l, h, a->dtype), operand(a));
  return iqPairOperand(l, h, a->dtype);
}

// High dwords first: the high condition decides unless they are equal,
// then the low dwords, compared unsigned.
bool flushWideCompare(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (!wideOperand(a) || !wideOperand(b))
    return false;
  if (in.sym == nullptr && (r == nullptr || r->kind != IR_VREGTYPE_REG || !isInt(r)))
    return false;
  if (!isCompareOp(in.op))
    return false;
  ensureIndex(a);
  ensureIndex(b);
  // The result first: the pairs may take every register with a byte part.
  if (in.sym == nullptr)
    resultReg(r, sizeRequest(r));
  if (b->kind == IR_VREGTYPE_REG)
    ensurePair(b);
  IqOperand* left = pairForCompare(a);
  if (in.sym == nullptr) {
    // The truth into the result: one compare node.
    iqCompare(in.op, iqCloneOperand(r), nullptr, left, operand(b));
    x86SetLastResult(r);
    return true;
  }
  // The high dwords' flags, then the jumps: the stores between them leave
  // the flags and the registers' contents as they are.
  IqOperand* right = operand(b);
  iqCompare(in.op, nullptr, nullptr, left, right);
  freeIfDead(a);
  freeIfDead(b);
  spillAll();
  iqCompare(in.op, nullptr, in.sym, left, right);
  return true;
}

bool flushWideBop(const TacInstr& in) {
  if (isCompareOp(in.op))
    return flushWideCompare(in);
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (in.op == AST_OP_MUL && r == nullptr && in.sym == nullptr && wideOperand(a) && a->kind != IR_VREGTYPE_IMM &&
      wideOperand(b)) {
    // a = a * b in place: the product goes through the machine stack, so
    // both operands may be memory.
    ensureIndex(a);
    ensureIndex(b);
    if (a->kind == IR_VREGTYPE_REG)
      ensurePair(a);
    if (b->kind == IR_VREGTYPE_REG)
      ensurePair(b);
    iqMul(operand(a), operand(b));
    return true;
  }
  if (in.sym != nullptr || !wideResult(r) || !wideOperand(a))
    return false;
  ensureIndex(a);
  if ((in.op == AST_OP_SHL || in.op == AST_OP_SHR) && b->kind != IR_VREGTYPE_IMM) {
    // A variable count: the handler moves it to cl.
    if (!intOperand(b) || b->kind == IR_VREGTYPE_OFS || isBoolValue(b))
      return false;
    ensureIndex(b);
    if (b->kind == IR_VREGTYPE_REG)
      ensureReg(b);
    IqOperand* count = isSmallMemory(b) ? dwordReg(valueReg(b)) : operand(b);
    takeOverPair(r, a);
    if (in.op == AST_OP_SHL)
      iqShl(iqCloneOperand(r), count);
    else
      iqShr(iqCloneOperand(r), count);
    return true;
  }
  if (in.op == AST_OP_SHL || in.op == AST_OP_SHR) {
    if (b->value <= 0 || b->value >= 64)
      return false;
    takeOverPair(r, a);
    if (in.op == AST_OP_SHL)
      iqShl(iqCloneOperand(r), operand(b));
    else
      iqShr(iqCloneOperand(r), operand(b));
    x86SetLastResult(r);
    return true;
  }
  if (in.op != AST_OP_ADD && in.op != AST_OP_SUB && in.op != AST_OP_AND && in.op != AST_OP_OR && in.op != AST_OP_XOR &&
      in.op != AST_OP_MUL && in.op != AST_OP_EQV && in.op != AST_OP_IMP)
    return false;
  if (!wideOperand(b))
    return false;
  if (in.op != AST_OP_SUB && in.op != AST_OP_IMP && b->kind == IR_VREGTYPE_REG && b->lastUse <= tac.current &&
      !(a->kind == IR_VREGTYPE_REG && a->lastUse <= tac.current))
    std::swap(a, b);
  ensureIndex(a);
  ensureIndex(b);
  if (b->kind == IR_VREGTYPE_REG)
    ensurePair(b);
  IqOperand* right = operand(b);
  takeOverPair(r, a);
  if (in.op == AST_OP_EQV || in.op == AST_OP_IMP) {
    (in.op == AST_OP_EQV ? iqEqv : iqImp)(iqCloneOperand(r), right);
    return true;
  }
  wordOp(in.op, iqCloneOperand(r), right);
  if (in.op != AST_OP_MUL)
    x86SetLastResult(r);
  return true;
}

bool flushWideUop(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* r = in.r;
  if ((in.op != AST_OP_NEG && in.op != AST_OP_NOT && in.op != AST_OP_ABS && in.op != AST_OP_SGN) ||
      !wideResult(r) || !wideOperand(a))
    return false;
  ensureIndex(a);
  takeOverPair(r, a);
  if (in.op == AST_OP_ABS || in.op == AST_OP_SGN) {
    (in.op == AST_OP_ABS ? iqAbs : iqSgn)(iqCloneOperand(r));
    return true;
  }
  if (in.op == AST_OP_NEG)
    iqNeg(iqCloneOperand(r));
  else
    iqNot(iqCloneOperand(r));
  x86SetLastResult(r);
  return true;
}

// A 64-bit argument: the high dword is pushed first.
bool flushWidePush(const TacInstr& in) {
  IrVreg* a = in.a;
  if (in.op != AST_OP_PUSH || !wideOperand(a))
    return false;
  if (in.kind == TAC_PUSHARG && (in.n != 0 || (in.b != nullptr && in.sym != nullptr &&
                                                (in.sym->param.paramReg == 1 || in.sym->param.paramReg == 2))))
    return false;
  ensureIndex(a);
  if (a->kind == IR_VREGTYPE_REG)
    ensurePair(a);
  iqPush(operand(a));
  return true;
}

// A 64-bit function result into edx:eax from a register pair or a slot.
bool flushWideLoadRes(const TacInstr& in) {
  IrVreg* a = in.a;
  if (!isWide(a) || a->kind != IR_VREGTYPE_REG)
    return false;
  RegClass* c = intClass();
  for (int64_t r : {kEax, kEdx}) {
    IrVreg* data = nullptr;
    IrVreg* owner = c->ops.getOwner(c, r, &data);
    if (owner != nullptr && wideOwner(owner) != a)
      tacStoreVr(owner, data);
  }
  if (!inPair(a)) {
    iqLoad(iqPairOperand(kEax, kEdx, a->dtype), operand(a));
    return true;
  }
  int64_t lo = a->regNum;
  int64_t hi = a->auxVreg->regNum;
  if (lo == kEdx && hi == kEax) {
    iqMove(iqPairOperand(kEax, kEdx, a->dtype), iqPairOperand(kEdx, kEax, a->dtype));
    return true;
  }
  if (hi == kEax) {
    iqMove(dwordReg(kEdx), dwordReg(kEax));
    hi = kEdx;
  }
  if (lo != kEax)
    iqMove(dwordReg(kEax), dwordReg(lo));
  if (hi != kEdx)
    iqMove(dwordReg(kEdx), dwordReg(hi));
  return true;
}

bool wideForm(const TacInstr& in) {
  switch (in.kind) {
    case TAC_LOADRES: return flushWideLoadRes(in);
    case TAC_BOP:
      if (!isWide(in.a) && !isWide(in.b) && !isWide(in.r))
        return false;
      return flushWideBop(in);
    case TAC_UOP: return isWide(in.r) && flushWideUop(in);
    case TAC_CONVERT:
    case TAC_STORE:
      return (isWide(in.a) || isWide(in.b)) &&
             (flushWideMove(in.a, in.b) || flushWideBool(in.a, in.b, in.kind == TAC_CONVERT));
    case TAC_ADDR: return in.op == AST_OP_DEREF && isWide(in.r) && isWide(in.a) && flushWideMove(in.r, in.a);
    case TAC_STACK:
    case TAC_PUSHARG: return isWide(in.a) && flushWidePush(in);
    default: return false;
  }
}

// ---- floating point on the x87 stack ---------------------------------------------------

// A float operand the x87 forms read in place: a value on the stack, a
// REG value in its slot, a variable, an element or a constant.
bool floatOperand(const IrVreg* v) {
  if (!isFloatValue(v) || !addressable(v) || v->kind == IR_VREGTYPE_OFS)
    return false;
  return v->kind != IR_VREGTYPE_REG || onStack(v) || x86IsSlotted(v);
}

// The memory operand of a float that is not on the stack: a REG value's
// frame slot, else the operand itself.
IqOperand* floatMemOperand(const IrVreg* v) { return v->kind == IR_VREGTYPE_REG ? iqCloneSlot(v) : operand(v); }

// The memory text of a float operand that is not on the stack.
std::string floatMem(const IrVreg* v) {
  if (v->kind == IR_VREGTYPE_IMM)
    return floatWord(v) + ("[" + x86FloatConstText(irVregImmF(v), v->dtype) + "]");
  if (v->kind == IR_VREGTYPE_REG)
    return floatSlot(v);
  return floatWord(v) + address(v);
}

// The result on top of the stack holding the operand's value: the
// operand's own stack register when it dies here, else a pushed copy.
void floatResult(IrVreg* result, IrVreg* from) {
  RegClass* c = floatClass();
  if (result == from && onStack(result)) {
    floatToTop(result);
    return;
  }
  if (onStack(result))
    dropFloat(result);
  if (onStack(from) && from->lastUse <= tac.current) {
    floatToTop(from);
    c->ops.setOwner(c, from->regNum, result, nullptr);
    result->regNum = from->regNum;
    from->regNum = -1;
    c->pinned |= uint64_t{1} << result->regNum;
    return;
  }
  // The source as the stack stood before the push.
  IqOperand* src = onStack(from) ? iqCloneOperand(from) : floatMemOperand(from);
  result->regNum = c->ops.allocate(c, result, nullptr, 8);
  c->pinned |= uint64_t{1} << result->regNum;
  iqLoad(iqCloneOperand(result), src);
}

// eax for the current instruction only (the status word goes through ax):
// its value moves to its slot first.
void claimEax() {
  RegClass* c = intClass();
  IrVreg* owner = c->ops.getOwner(c, kEax, nullptr);
  if (owner != nullptr) {
    // An operand of this instruction is stored even when it dies here.
    if ((c->pinned >> kEax & 1) != 0)
      storeToSlot(owner);
    else
      tacStoreVr(owner, nullptr);
  }
  IrVreg* v = irSharedAllocVreg(DT_INTEGER, nullptr);
  v->lastUse = -1;
  v->regNum = kEax;
  c->ops.assign(c, kEax, v, nullptr);
  c->pinned |= uint64_t{1} << kEax;
  tac.scratch.push_back(v);
}

// A new stack top holding a copy of v's value, dropped by the caller.
IrVreg* pushFloatCopy(IrVreg* v) {
  RegClass* c = floatClass();
  IrVreg* t = irSharedAllocVreg(DT_DOUBLE, nullptr);
  t->lastUse = -1;
  IqOperand* src = onStack(v) ? iqCloneOperand(v) : floatMemOperand(v);
  t->regNum = c->ops.allocate(c, t, nullptr, 8);
  c->pinned |= uint64_t{1} << t->regNum;
  iqLoad(iqCloneOperand(t), src);
  return t;
}

// The top of the stack popped by the instruction just written.
void poppedTop(IrVreg* v) {
  RegClass* c = floatClass();
  c->ops.free(c, v->regNum);
  v->regNum = -1;
}

// The x87 compare flags of st(0) against other (a stack register or
// memory), popping pops values: a compare node without result and label,
// its pops in a6. Returns the condition that holds when op is true.
std::string queueX87Compare(int32_t op, IqOperand* top, IqOperand* other, int64_t pops) {
  // A constant's literal is made now, in the order it always was.
  if (other->kind == IR_VREGTYPE_IMM)
    (void)x86FloatConstText(std::bit_cast<double>(other->value), other->dtype);
  IqNode* n = iqCompare(op, nullptr, nullptr, top, other);
  n->a6 = pops;
  return x86X87CompareCond(op);
}

// A compare of two floats where they are: on the stack, in memory or one
// of each; values that die here are popped by the compare where it can.
// The condition that holds where the x87 compare condition cc does not,
// unordered operands included; empty for one without a counterpart.
std::string negatedX87Cond(std::string_view cc) {
  static constexpr std::string_view kPairs[][2] = {
      {"e&np", "ne|p"}, {"b&np", "ae|p"}, {"be&np", "a|p"}, {"a", "be"}, {"ae", "b"}, {"z", "nz"},
  };
  for (const auto& pair : kPairs) {
    if (cc == pair[0])
      return std::string(pair[1]);
    if (cc == pair[1])
      return std::string(pair[0]);
  }
  return "";
}

bool flushFloatCompare(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (!isCompareOp(in.op) || !floatOperand(a) || !floatOperand(b))
    return false;
  // A truth value only tested by the branch that follows: the compare
  // branches itself (on the opposite condition for a branch when false).
  Symbol* label = in.sym;
  TacInstr* next = nullptr;
  bool whenFalse = false;
  if (label == nullptr && r != nullptr && r->kind == IR_VREGTYPE_REG && r->lastUse == tac.current + 1 &&
      static_cast<size_t>(tac.current + 1) < tac.list.size()) {
    TacInstr& n = tac.list[static_cast<size_t>(tac.current + 1)];
    // A branch on the value (JEQ, JNE), or its compare with 0 that branches.
    auto isZero = [](const IrVreg* v) { return v != nullptr && v->kind == IR_VREGTYPE_IMM && v->value == 0; };
    bool branch = n.kind == TAC_BRANCH && (n.op == AST_OP_JEQ || n.op == AST_OP_JNE) && n.a == r;
    bool test = n.kind == TAC_BOP && (n.op == AST_OP_EQ || n.op == AST_OP_NE) && n.r == nullptr &&
                ((n.a == r && isZero(n.b)) || (n.b == r && isZero(n.a)));
    whenFalse = n.op == AST_OP_JEQ || n.op == AST_OP_EQ;
    if ((branch || test) && n.sym != nullptr && r != a && r != b &&
        (!whenFalse || !negatedX87Cond(x86X87CompareCond(in.op)).empty())) {
      next = &n;
      label = n.sym;
    }
  }
  if (label == nullptr && (r == nullptr || r->kind != IR_VREGTYPE_REG || !isInt(r)))
    return false;
  bool fast = cfgGetOption(CFG_OPT_CPU) >= 3;
  if (!fast)
    claimEax();
  ensureIndex(a);
  ensureIndex(b);
  int64_t d = label == nullptr ? resultReg(r, 1) : -1;
  auto dying = [](const IrVreg* v) { return onStack(v) && v->lastUse <= tac.current; };
  std::string cc;
  if (fast) {
    // b on top, a below it anywhere.
    IrVreg* below = onStack(a) ? a : pushFloatCopy(a);
    IrVreg* top = b;
    if (onStack(b) && b != a)
      floatToTop(b);
    else
      top = pushFloatCopy(b);
    bool pop = top != b || dying(b);
    cc = queueX87Compare(in.op, iqCloneOperand(top), iqCloneOperand(below), pop ? 1 : 0);
    if (pop)
      poppedTop(top);
    if (below != a)
      dropFloat(below);
  } else {
    // a on top, b on the stack or in memory.
    IrVreg* top = a;
    if (onStack(a) && (a != b || !dying(a)))
      floatToTop(a);
    else
      top = pushFloatCopy(a);
    bool pop = top != a || (dying(a) && a != b);
    int64_t pops = pop ? 1 : 0;
    IqOperand* other = b == a ? iqCloneOperand(top) : onStack(b) ? iqCloneOperand(b) : floatMemOperand(b);
    if (pop && b != a && dying(b) && stPos(b) == 1)
      pops = 2;
    cc = queueX87Compare(in.op, iqCloneOperand(top), other, pops);
    if (pops >= 1)
      poppedTop(top);
    if (pops == 2)
      poppedTop(b);
  }
  if (next != nullptr && whenFalse)
    cc = negatedX87Cond(cc);
  if (label != nullptr) {
    if (next != nullptr)
      next->fused = true;
    freeIfDead(a);
    freeIfDead(b);
    spillAll();
    iqBranch(x86CondIndex(cc), label);
    return true;
  }
  writeTruth(d, cc, r);
  return true;
}

bool flushFloatBop(const TacInstr& in) {
  if (in.op != AST_OP_ADD && in.op != AST_OP_SUB && in.op != AST_OP_MUL && in.op != AST_OP_DIV &&
      in.op != AST_OP_ATAN2)
    return false;
  IrVreg* a = in.a;
  IrVreg* b = in.b;
  IrVreg* r = in.r;
  if (in.sym != nullptr || !isFloatResult(r) || !floatOperand(a) || !floatOperand(b))
    return false;
  if (in.op == AST_OP_ATAN2) {
    // ATAN2(a, b): a copy of b pushed over a, fpatan leaves the angle in
    // a's place.
    if (floatClass()->freeSlots < 2)
      return false;
    ensureIndex(a);
    ensureIndex(b);
    floatResult(r, a);
    IqOperand* second = b == a || b == r ? iqCloneOperand(r) : onStack(b) ? iqCloneOperand(b) : floatMemOperand(b);
    iqAtan2(iqCloneOperand(r), second);
    return true;
  }
  // A dying stack operand on the right gives the result its register and
  // the reversed form (fsubr, fdivr) computes into it: no exchange when it
  // is on top.
  auto dying = [](const IrVreg* v) { return onStack(v) && v->lastUse <= tac.current; };
  int64_t variant = IQ_VARIANT_NONE;
  if (a != b && b != r && dying(b) && (!dying(a) || (stPos(b) == 0 && stPos(a) != 0))) {
    std::swap(a, b);
    variant = IQ_VARIANT_REVERSED;
  }
  ensureIndex(a);
  ensureIndex(b);
  floatResult(r, a);
  // The result is the top: an operand that is the result or its source
  // reads st(0).
  IqOperand* dst = iqCloneOperand(r);
  IqOperand* second = b == a || b == r ? iqCloneOperand(r) : onStack(b) ? iqCloneOperand(b) : floatMemOperand(b);
  switch (in.op) {
    case AST_OP_ADD: iqAdd(dst, second); break;
    case AST_OP_SUB: iqSub(dst, second, variant); break;
    case AST_OP_MUL: iqMul(dst, second); break;
    default: iqFloatDiv(dst, second, variant); break;
  }
  return true;
}

// The x87 operation of a float function computed on the stack top, else
// X86_OP_NOP.
int64_t stackFunction(int32_t op) {
  if (int64_t function = x86X87FunctionOp(op); function != X86_OP_NOP)
    return function;
  switch (op) {
    case AST_OP_SQRT: return X86_OP_SQRT;
    case AST_OP_CONVFD2FS: return X86_OP_CONVFD2FS;
    default: return X86_OP_NOP;
  }
}

// The x87 operation of FLOOR, FIX, FRAC and SGN of a float, else X86_OP_NOP.
int64_t roundingFunction(int32_t op) {
  switch (op) {
    case AST_OP_FLOOR: return X86_OP_FLOOR;
    case AST_OP_FIX: return X86_OP_FIX;
    case AST_OP_FRAC: return X86_OP_FRAC;
    case AST_OP_SGN: return X86_OP_SGN_FLOAT;
    default: return X86_OP_NOP;
  }
}

bool flushFloatUop(const TacInstr& in) {
  IrVreg* a = in.a;
  IrVreg* r = in.r;
  int64_t function = stackFunction(in.op);
  int64_t rounding = roundingFunction(in.op);
  if ((in.op != AST_OP_NEG && in.op != AST_OP_ABS && function == X86_OP_NOP && rounding == X86_OP_NOP) ||
      !isFloatResult(r) || !floatOperand(a))
    return false;
  // A function's own lines push up to two values over its operand and a
  // copy of it, a rounding's up to three. A rounding reads its operand in
  // the result's precision: other types take the memory forms.
  if (function != X86_OP_NOP && floatClass()->freeSlots < 2)
    return false;
  if (rounding != X86_OP_NOP &&
      (floatClass()->freeSlots < 3 || symTypeInfo(a->dtype).size != symTypeInfo(r->dtype).size))
    return false;
  ensureIndex(a);
  floatResult(r, a);
  if (in.op == AST_OP_NEG)
    iqNeg(iqCloneOperand(r));
  else if (in.op == AST_OP_ABS)
    iqAbs(iqCloneOperand(r));
  else if (rounding != X86_OP_NOP)
    iqUnary(static_cast<X86Op>(rounding), iqCloneOperand(r));
  else if (in.op != AST_OP_CONVFD2FS || symTypeInfo(a->dtype).size != 4)
    iqUnary(static_cast<X86Op>(function), iqCloneOperand(r));
  return true;
}

// dst = src between floats of one size.
bool flushFloatMove(IrVreg* dst, IrVreg* src) {
  if (!isFloatValue(dst) || !floatOperand(src) || symTypeInfo(dst->dtype).size != symTypeInfo(src->dtype).size)
    return false;
  if (dst->kind == IR_VREGTYPE_REG) {
    ensureIndex(src);
    floatResult(dst, src);
    return true;
  }
  // Into memory from the stack; a copy between memory operands keeps the
  // bits and goes through the integer registers.
  if (!onStack(src) || !addressable(dst) || dst->kind == IR_VREGTYPE_IMM || dst->kind == IR_VREGTYPE_OFS)
    return false;
  ensureIndex(dst);
  floatToTop(src);
  if (src->lastUse <= tac.current) {
    iqStore(operand(dst), iqCloneOperand(src), IQ_VARIANT_POP);
    RegClass* c = floatClass();
    c->ops.free(c, src->regNum);
    src->regNum = -1;
  } else {
    iqStore(operand(dst), iqCloneOperand(src));
  }
  return true;
}

// A float from an integer of at most 4 bytes.
bool flushFloatFromWord(IrVreg* dst, IrVreg* src) {
  if (!isFloatResult(dst) || !intOperand(src) || src->kind == IR_VREGTYPE_IMM || src->kind == IR_VREGTYPE_OFS ||
      (src->kind == IR_VREGTYPE_REG && !inReg(src) && !x86IsSlotted(src)))
    return false;
  ensureIndex(src);
  // A byte or word in memory is read extended into a register first.
  IqOperand* from = isSmallMemory(src) ? iqRegOperand(valueReg(src), src->dtype) : operand(src);
  RegClass* c = floatClass();
  if (onStack(dst))
    dropFloat(dst);
  dst->regNum = c->ops.allocate(c, dst, nullptr, 8);
  iqLoad(iqCloneOperand(dst), from);
  return true;
}

// A float operand read from the stack top (popped there when it dies) or
// from its slot or memory.
IqOperand* floatSource(IrVreg* src, int64_t* variant) {
  if (!onStack(src))
    return src->kind == IR_VREGTYPE_REG ? iqCloneSlot(src) : operand(src);
  floatToTop(src);
  if (src->lastUse <= tac.current)
    *variant = IQ_VARIANT_POP;
  return iqCloneOperand(src);
}

// The stack register of a value its last read popped.
void releasePopped(IrVreg* src) {
  RegClass* c = floatClass();
  c->ops.free(c, src->regNum);
  src->regNum = -1;
}

// An integer of at most 4 bytes (not a boolean) from a float, rounded by
// the x87's rounding mode through the machine stack into a register; a
// destination in memory is stored from there.
bool flushWordFromFloat(IrVreg* dst, IrVreg* src) {
  if (!isInt(dst) || isBoolValue(dst) || !floatOperand(src) || dst->kind == IR_VREGTYPE_IMM ||
      dst->kind == IR_VREGTYPE_OFS || !addressable(dst))
    return false;
  ensureIndex(src);
  ensureIndex(dst);
  int64_t variant = IQ_VARIANT_NONE;
  IqOperand* from = floatSource(src, &variant);
  if (dst->kind != IR_VREGTYPE_REG) {
    iqStore(operand(dst), from, variant);
  } else {
    int64_t d = resultReg(dst, sizeRequest(dst));
    iqLoad(iqRegOperand(d, dst->dtype), from, variant);
    extendSmall(d, dst);
  }
  if (variant == IQ_VARIANT_POP)
    releasePopped(src);
  return true;
}

// A boolean from a float: true when it is not 0 (a NaN too). The test
// pushes a zero over the value, loaded first when it is not on the stack.
bool flushBoolFromFloat(IrVreg* dst, IrVreg* src) {
  if (!isBoolValue(dst) || !floatOperand(src) || dst->kind == IR_VREGTYPE_IMM || dst->kind == IR_VREGTYPE_OFS ||
      !addressable(dst) || (!onStack(src) && floatClass()->freeSlots < 1))
    return false;
  ensureIndex(src);
  ensureIndex(dst);
  int64_t variant = IQ_VARIANT_NONE;
  IqOperand* from = floatSource(src, &variant);
  if (dst->kind != IR_VREGTYPE_REG)
    iqStore(operand(dst), from, variant);
  else
    iqLoad(iqRegOperand(resultReg(dst, 1), dst->dtype), from, variant);
  if (variant == IQ_VARIANT_POP)
    releasePopped(src);
  return true;
}

// A float in memory from an integer of at most 4 bytes (a boolean as -1
// or 0) or a 64-bit one, converted on the stack and popped into it.
bool flushFloatStoreFromInt(IrVreg* dst, IrVreg* src) {
  if (!isFloatValue(dst) || dst->kind == IR_VREGTYPE_REG || dst->kind == IR_VREGTYPE_IMM ||
      dst->kind == IR_VREGTYPE_OFS || !addressable(dst) || src->kind == IR_VREGTYPE_IMM ||
      src->kind == IR_VREGTYPE_OFS || (!intOperand(src) && !wideOperand(src)) ||
      (src->kind == IR_VREGTYPE_REG && !inReg(src) && !x86IsSlotted(src)))
    return false;
  ensureIndex(src);
  ensureIndex(dst);
  IqOperand* from = nullptr;
  if (isWide(src)) {
    from = operand(src);
  } else {
    // A byte or word in memory is read extended into a register first.
    if (src->kind == IR_VREGTYPE_REG)
      ensureReg(src);
    from = isSmallMemory(src) ? iqRegOperand(valueReg(src), src->dtype) : operand(src);
  }
  iqStore(operand(dst), from);
  return true;
}

// A float from a 64-bit integer in a pair or in memory.
bool flushFloatFromWide(IrVreg* dst, IrVreg* src) {
  if (!isFloatResult(dst) || !wideOperand(src) || src->kind == IR_VREGTYPE_IMM ||
      (src->kind == IR_VREGTYPE_REG && !inPair(src) && !x86IsSlotted(src)))
    return false;
  ensureIndex(src);
  RegClass* c = floatClass();
  if (onStack(dst))
    dropFloat(dst);
  dst->regNum = c->ops.allocate(c, dst, nullptr, 8);
  iqLoad(iqCloneOperand(dst), operand(src));
  return true;
}

// A signed 64-bit integer in a pair from a float, rounded by the x87's
// rounding mode.
bool flushWideFromFloat(IrVreg* dst, IrVreg* src) {
  if (!isWide(dst) || dtypeBase(dst->dtype) != DT_LONGINT || !floatOperand(src) ||
      (dst->kind != IR_VREGTYPE_REG && !wideOperand(dst)) || dst->kind == IR_VREGTYPE_IMM)
    return false;
  ensureIndex(src);
  ensureIndex(dst);
  int64_t variant = IQ_VARIANT_NONE;
  IqOperand* from = floatSource(src, &variant);
  if (dst->kind != IR_VREGTYPE_REG) {
    iqStore(operand(dst), from, variant);
  } else {
    allocPair(dst);
    iqLoad(iqCloneOperand(dst), from, variant);
  }
  if (variant == IQ_VARIANT_POP)
    releasePopped(src);
  return true;
}

// A float argument: from the stack top (popped when it dies there), from
// its slot or memory, or a constant's bits.
bool flushFloatPush(const TacInstr& in) {
  IrVreg* a = in.a;
  if (in.op != AST_OP_PUSH || !floatOperand(a) || (in.kind == TAC_PUSHARG && (in.n != 0 || in.b != nullptr)))
    return false;
  ensureIndex(a);
  if (!onStack(a)) {
    iqPush(a->kind == IR_VREGTYPE_REG ? iqCloneSlot(a) : operand(a));
    return true;
  }
  floatToTop(a);
  bool dies = a->lastUse <= tac.current;
  iqQueueStack(X86_OP_PUSH_FLOAT, iqCloneOperand(a), dies ? 1 : 0);
  if (dies) {
    RegClass* c = floatClass();
    c->ops.free(c, a->regNum);
    a->regNum = -1;
  }
  return true;
}

bool floatForm(const TacInstr& in) {
  switch (in.kind) {
    case TAC_STACK:
    case TAC_PUSHARG: return flushFloatPush(in);
    case TAC_BOP: return flushFloatBop(in) || flushFloatCompare(in);
    case TAC_UOP: return flushFloatUop(in);
    case TAC_CONVERT:
      return flushFloatMove(in.a, in.b) || flushFloatFromWord(in.a, in.b) || flushWordFromFloat(in.a, in.b) ||
             flushFloatFromWide(in.a, in.b) || flushWideFromFloat(in.a, in.b) || flushBoolFromFloat(in.a, in.b) ||
             flushFloatStoreFromInt(in.a, in.b);
    case TAC_STORE:
      return flushFloatMove(in.a, in.b) || flushWordFromFloat(in.a, in.b) || flushBoolFromFloat(in.a, in.b) ||
             flushFloatStoreFromInt(in.a, in.b) || flushWideFromFloat(in.a, in.b);
    default: return false;
  }
}

// The SSE register forms (x86_sse.cpp).
bool sseForm(const TacInstr& in) {
  switch (in.kind) {
    case TAC_BOP: return sseFlushBop(in.op, in.a, in.b, in.r, in.sym);
    case TAC_UOP: return sseFlushUop(in.op, in.a, in.r);
    case TAC_CONVERT: return sseFlushMove(in.a, in.b, true);
    case TAC_STORE: return sseFlushMove(in.a, in.b, false);
    case TAC_LOADRES: return sseFlushLoadRes(in.a);
    case TAC_STACK: return in.op == AST_OP_PUSH && sseFlushPush(in.a);
    case TAC_PUSHARG: return in.n == 0 && in.b == nullptr && sseFlushPush(in.a);
    default: return false;
  }
}

bool registerForm(const TacInstr& in) {
  if (x87Mode() ? floatForm(in) : sseForm(in))
    return true;
  if (wideForm(in))
    return true;
  switch (in.kind) {
    case TAC_LOADRES: return flushLoadRes(in);
    case TAC_BOP: return flushBop(in);
    case TAC_UOP: return flushUop(in);
    case TAC_CONVERT:
    case TAC_STORE: return flushMove(in.a, in.b, in.kind == TAC_CONVERT);
    case TAC_STACK:
    case TAC_PUSHARG: return flushPush(in) || flushFloatPop(in);
    case TAC_ADDR: return flushAddr(in);
    case TAC_BRANCH: return flushBranch(in);
    default: return false;
  }
}

// A value retyped after the operations that produced it were appended:
// those computed it as its old type (the flush swaps the types back in
// first), the ones that follow read the new one. A small value's register
// then holds it extended by the old type: extended again by the new one.
void swapRetype(TacInstr& in) {
  Dtype other = static_cast<Dtype>(in.n);
  in.n = static_cast<int64_t>(in.a->dtype);
  in.a->dtype = other;
  std::swap(in.a->subtype, in.sym);
}

void flushRetype(TacInstr& in) {
  IrVreg* v = in.a;
  bool wasSmall = isSmall(v) && !isBoolValue(v);
  bool wasSigned = symTypeInfo(v->dtype).isSigned != 0;
  swapRetype(in);
  if (!wasSmall || !isSmall(v) || isBoolValue(v) || wasSigned == (symTypeInfo(v->dtype).isSigned != 0) ||
      v->lastUse <= tac.current)
    return;
  if (inReg(v) || x86IsSlotted(v))
    extendSmall(ensureReg(v), v);
}

void flushOne(TacInstr& in) {
  switch (in.kind) {
    case TAC_RETYPE: flushRetype(in); return;
    case TAC_SPILL: spillAll(); return;
    case TAC_LOAD: return;
    case TAC_LABEL:
      spillAll();
      x86EmitLabelNoFlush(in.sym);
      return;
    case TAC_COMMENT: x86EmitComment(in.text.c_str()); return;
    case TAC_ASM:
      // The line may use any register: the prologue saves the preserved
      // ones, whose values the callers keep there.
      spillAll();
      markPreserved(kEbx);
      markPreserved(kEsi);
      markPreserved(kEdi);
      iqInlineAsm(in.text);
      return;
    case TAC_DBG: x86EmitDbgNow(in.op, in.sym, in.n, in.file); return;
    case TAC_VARARG: return;
    case TAC_CALL:
    case TAC_CALLPTR: callForm(in); return;
    default: break;
  }
  pinOperands(in);
  if (!registerForm(in))
    memoryForm(in);
  if (floatClass() != nullptr)
    floatClass()->pinned = 0;
}

void flush() {
  if (tac.list.empty())
    return;
  for (size_t i = tac.list.size(); i-- > 0;)
    if (tac.list[i].kind == TAC_RETYPE)
      swapRetype(tac.list[i]);
  for (size_t i = 0; i < tac.list.size(); i++) {
    tac.current = static_cast<int64_t>(i);
    TacInstr& in = tac.list[i];
    if (!in.fused)
      flushOne(in);
    intClass()->pinned = 0;
    for (IrVreg* s : tac.scratch)
      freeReg(s);
    tac.scratch.clear();
    tac.loadedIndex.clear();
    freeIfDead(in.a);
    freeIfDead(in.b);
    freeIfDead(in.r);
  }
  tac.current = -1;
  tac.list.clear();
  releaseAll();
  tac.block++;
}

TacInstr& append(TacKind kind, int32_t op, IrVreg* a = nullptr, IrVreg* b = nullptr, IrVreg* r = nullptr) {
  TacInstr& in = tac.list.emplace_back();
  in.kind = kind;
  in.op = op;
  in.a = a;
  in.b = b;
  in.r = r;
  in.sym = nullptr;
  in.n = 0;
  in.level = 0;
  in.file = nullptr;
  in.fused = false;
  auto index = static_cast<int64_t>(tac.list.size() - 1);
  noteUse(a, index);
  noteUse(b, index);
  noteUse(r, index);
  return in;
}

}  // namespace

// ---- slots 64-67 ---------------------------------------------------------------

int64_t tacGetDistance(IrVreg* v) {
  if (v == nullptr || tac.current < 0)
    return kDead;
  int64_t next = tac.current + 1;
  if (next >= static_cast<int64_t>(tac.list.size()) || v->lastUse < next)
    return kDead;
  return v->lastUse - next;
}

void tacLoadVr(int64_t r, IrVreg* v, bool highPart) {
  if (highPart && isHighPart(v)) {
    IrVreg* wide = v->auxVreg;
    if (wide->kind == IR_VREGTYPE_REG && x86IsSlotted(wide)) {
      IqOperand* high = iqCloneSlot(wide);
      high->dtype = DT_ULONG;
      high->slot -= 4;
      iqLoad(dwordReg(r), high);
    }
    v->regNum = r;
    return;
  }
  // A REG vreg read in a later block than the one that made it was kept
  // across a flush: its value is gone.
  assert(v->kind != IR_VREGTYPE_REG || x86IsSlotted(v) || reinterpret_cast<uintptr_t>(v->useHead) == tac.block);
  if (isFloatValue(v) && x87Mode()) {
    IqOperand* slot = iqCloneSlot(v);
    v->regNum = r;
    iqLoad(iqCloneOperand(v), slot);
    return;
  }
  if (isFloatValue(v)) {
    sseLoadVr(r, v);
    return;
  }
  if (v->kind == IR_VREGTYPE_REG && x86IsSlotted(v)) {
    IqOperand* slot = iqCloneSlot(v);
    slot->dtype = DT_ULONG;
    iqLoad(dwordReg(r), slot);
  }
  v->regNum = r;
}

void tacStoreVr(IrVreg* v, IrVreg* parent) {
  if (parent != nullptr)
    v = parent;
  v = wideOwner(v);
  if (onStack(v)) {
    if (tacGetDistance(v) != kDead)
      spillFloat(v);
    else
      dropFloat(v);
    return;
  }
  if (!inReg(v))
    return;
  if (tacGetDistance(v) != kDead) {
    storeToSlot(v);
    return;
  }
  freeReg(v);
}

// The class brings register r to the top of the x87 stack.
void tacXchgTos(int64_t r) {
  RegClass* c = floatClass();
  if (c == nullptr || c->isStack == 0 || c->stackPos[r] <= 0)
    return;
  iqSwapFloatTop(iqRegOperand(c->stackPos[r], c->owner[r] != nullptr ? c->owner[r]->dtype : Dtype{DT_DOUBLE}));
}

// ---- services of the SSE register forms ---------------------------------------------

bool tacFloatOperand(const IrVreg* v) { return floatOperand(v); }

bool tacWordOperand(const IrVreg* v) { return wordOperand(v); }

bool tacIsSignedWord(const IrVreg* v) { return isWord(v) && isSignedWord(v); }

std::string tacFloatMem(IrVreg* v) {
  ensureIndex(v);
  return floatMem(v);
}

IqOperand* tacFloatMemOperand(IrVreg* v) {
  ensureIndex(v);
  return floatMemOperand(v);
}

IqOperand* tacWordSourceOperand(IrVreg* v) {
  ensureIndex(v);
  // The register keeps the value's type: the conversion reads its sign.
  if (v->kind == IR_VREGTYPE_REG)
    return iqRegOperand(ensureReg(v), v->dtype);
  if (v->kind == IR_VREGTYPE_IMM || v->kind == IR_VREGTYPE_OFS)
    return iqRegOperand(valueReg(v), v->dtype);
  return operand(v);
}

bool tacIntSource(const IrVreg* v) {
  return v != nullptr && v->vectorWidth == 0 && intOperand(v) && !isBoolValue(v) && v->kind != IR_VREGTYPE_OFS &&
         (v->kind != IR_VREGTYPE_REG || inReg(v) || x86IsSlotted(v));
}

IqOperand* tacIntSourceOperand(IrVreg* v) {
  ensureIndex(v);
  if (v->kind == IR_VREGTYPE_REG)
    return iqRegOperand(ensureReg(v), v->dtype);
  return operand(v);
}

bool tacIntMemory(const IrVreg* v) {
  return v != nullptr && v->vectorWidth == 0 && intOperand(v) && !isBoolValue(v) && v->kind != IR_VREGTYPE_OFS &&
         v->kind != IR_VREGTYPE_REG && v->kind != IR_VREGTYPE_IMM;
}

bool tacIntResult(const IrVreg* v) {
  return v != nullptr && v->vectorWidth == 0 && v->kind == IR_VREGTYPE_REG && isInt(v) && !isBoolValue(v);
}

IrVreg* tacNextStoreOf(const IrVreg* value) {
  if (tac.current < 0 || static_cast<size_t>(tac.current) + 1 >= tac.list.size())
    return nullptr;
  const TacInstr& next = tac.list[static_cast<size_t>(tac.current) + 1];
  if (next.kind != TAC_STORE || next.b != value || next.a == nullptr || next.a == value ||
      value->lastUse != tac.current + 1 || next.a->indexVreg == value)
    return nullptr;
  return next.a;
}

void tacExtendSmall(int64_t reg, const IrVreg* v) { extendSmall(reg, v); }

void tacFuseNext() { tac.list[static_cast<size_t>(tac.current) + 1].fused = true; }

bool tacWideSource(const IrVreg* v) {
  return v != nullptr && wideOperand(v) && v->kind != IR_VREGTYPE_IMM &&
         (v->kind != IR_VREGTYPE_REG || inPair(v) || x86IsSlotted(v));
}

IqOperand* tacWideSourceOperand(IrVreg* v) {
  ensureIndex(v);
  return operand(v);
}

IqOperand* tacPairResult(IrVreg* v) {
  allocPair(v);
  return iqCloneOperand(v);
}

std::string tacWordSource(IrVreg* v) {
  ensureIndex(v);
  if (v->kind == IR_VREGTYPE_REG)
    return kRegNames[ensureReg(v)];
  if (v->kind == IR_VREGTYPE_IMM || v->kind == IR_VREGTYPE_OFS)
    return kRegNames[valueReg(v)];
  return text(v);
}

int64_t tacWordResultReg(IrVreg* result, int64_t size) { return resultReg(result, size); }

int64_t tacScratchReg(int64_t size) { return scratchReg(size); }

const char* tacRegName(int64_t reg, bool byte) { return byte ? kByteNames[reg] : kRegNames[reg]; }

void tacSpillLive() { spillAll(); }

void tacSaveForCall() { saveForCall(); }

// ---- module and procedure ---------------------------------------------------------

void tacInit() {
  tac.list.clear();
  tac.current = -1;
  tac.lastValue = nullptr;
  tac.scratch.clear();
  iqInit();
  tac.cls[0] = iqGetRegClass(0);
  tac.cls[1] = iqGetRegClass(1);
}

void tacEnd() {
  tac.list.clear();
  iqEnd();
  tac.cls[0] = tac.cls[1] = nullptr;
}

RegClass* tacRegClass(int64_t index) { return tac.cls[index]; }

void tacFlush() {
  if (tac.cls[0] == nullptr)
    return;
  flush();
  tac.lastValue = nullptr;
}

void tacProcBegin() {
  tacFlush();
  tac.cls[0]->ops.reset(tac.cls[0]);
  tac.cls[1]->ops.reset(tac.cls[1]);
}


// ---- the appending operations ----------------------------------------------------

IrVreg* tacAllocVreg(Dtype dtype, Symbol* subtype) {
  IrVreg* v = irSharedAllocVreg(dtype, subtype);
  v->regNum = -1;
  v->lastUse = -1;
  v->useHead = reinterpret_cast<void*>(tac.block);
  return v;
}

void tacEmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label) {
  append(TAC_BOP, op, a, b, result).sym = label;
  if (isCompareOp(op) && label != nullptr)
    tac.lastValue = nullptr;
  else
    tac.lastValue = result != nullptr ? result : a;
}

void tacEmitUop(int32_t op, IrVreg* a, IrVreg* result) {
  append(TAC_UOP, op, a, nullptr, result);
  tac.lastValue = result != nullptr ? result : a;
}

void tacEmitConvert(IrVreg* dst, IrVreg* src) {
  append(TAC_CONVERT, AST_OP_TOINT, dst, src);
  tac.lastValue = nullptr;
}

void tacEmitStore(IrVreg* dst, IrVreg* src) {
  append(TAC_STORE, AST_OP_ASSIGN, dst, src);
  tac.lastValue = nullptr;
}

void tacEmitSpillRegs() { append(TAC_SPILL, AST_OP_SPILLREGS); }

void tacEmitLoad(IrVreg* v) { append(TAC_LOAD, AST_OP_LOAD, v); }

void tacEmitLoadRes(IrVreg* value, IrVreg* result) {
  append(TAC_LOADRES, AST_OP_LOADRES, value, nullptr, result);
  tac.lastValue = nullptr;
}

void tacEmitStack(int32_t op, IrVreg* v, int64_t bytes) {
  append(TAC_STACK, op, v).n = bytes;
  tac.lastValue = nullptr;
}

void tacEmitAddr(int32_t op, IrVreg* a, IrVreg* result) {
  append(TAC_ADDR, op, a, nullptr, result);
  tac.lastValue = nullptr;
}

void tacEmitPushArg(Symbol* param, IrVreg* arg, int64_t udtLength, int64_t level, IrVreg* regVreg) {
  TacInstr& in = append(TAC_PUSHARG, AST_OP_PUSH, arg, regVreg);
  in.sym = param;
  in.n = udtLength;
  in.level = level;
  tac.lastValue = nullptr;
}

void tacEmitCall(Symbol* proc, int64_t bytesToPop, IrVreg* result, int64_t level) {
  TacInstr& in = append(TAC_CALL, AST_OP_CALLFUNCT, nullptr, nullptr, result);
  in.sym = proc;
  in.n = bytesToPop;
  in.level = level;
  tac.lastValue = nullptr;
}

void tacEmitCallPtr(Symbol* proto, IrVreg* pointer, IrVreg* result, int64_t bytesToPop, int64_t level) {
  TacInstr& in = append(TAC_CALLPTR, AST_OP_CALLPTR, pointer, nullptr, result);
  in.sym = proto;
  in.n = bytesToPop;
  in.level = level;
  tac.lastValue = nullptr;
}

void tacEmitStackAlign(int64_t bytes) { append(TAC_STACKALIGN, AST_OP_STACKALIGN).n = bytes; }

void tacEmitJumpPtr(IrVreg* target) { append(TAC_JUMPPTR, AST_OP_JUMPPTR, target); }

void tacEmitBranch(int32_t op, Symbol* label) {
  IrVreg* tested = op == AST_OP_JEQ || op == AST_OP_JNE ? tac.lastValue : nullptr;
  append(TAC_BRANCH, op, tested).sym = label;
}

void tacEmitMem(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes) {
  append(TAC_MEM, op, dst, src).n = bytes;
  tac.lastValue = nullptr;
}

void tacSetVregDataType(IrVreg* v, Dtype dtype, Symbol* subtype) {
  if (v == nullptr)
    return;
  // Appended operations that produced the value keep computing its old type.
  if (v->kind == IR_VREGTYPE_REG && v->lastUse >= 0 && reinterpret_cast<uintptr_t>(v->useHead) == tac.block &&
      (v->dtype != dtype || v->subtype != subtype)) {
    TacInstr& in = append(TAC_RETYPE, AST_OP_LOAD, v);
    in.n = static_cast<int64_t>(v->dtype);
    in.sym = v->subtype;
  }
  v->dtype = dtype;
  v->subtype = subtype;
}

void tacEmitLabelNoFlush(Symbol* label) {
  append(TAC_LABEL, AST_OP_LABEL).sym = label;
  tac.lastValue = nullptr;
}

void tacEmitComment(const char* text) { append(TAC_COMMENT, AST_OP_LIT_COMMENT).text = text != nullptr ? text : ""; }

void tacEmitAsmLine(AstAsmItem* first) {
  append(TAC_ASM, AST_OP_LIT_ASM).text = x86AsmLineText(first);
  tac.lastValue = nullptr;
}

void tacEmitDbg(int32_t op, Symbol* proc, int64_t value, const char* file) {
  TacInstr& in = append(TAC_DBG, op);
  in.sym = proc;
  in.n = value;
  in.file = file;
}
