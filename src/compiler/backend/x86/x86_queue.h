// The 32-bit back end's instruction queue. The three-address flush decides
// registers and describes every machine operation by one queue call; the
// queue picks the operation number from the operands' value classes, copies
// the operands with their machine registers (x87 positions as they stand
// when the node is queued) and appends a node. Nothing is written while a
// procedure body is queued: at procedure end the procedure writer runs
// iqFlush, which drops jumps to a label that follows them and calls each
// node's handler in X86OpTable, in queue order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/ir.h"
#include "base/list.h"
#include "symbols/sym.h"

struct RegClass;

enum X86ValueClass : int64_t {
  X86_VC_INT32 = 0,
  X86_VC_FLOAT = 1,
  X86_VC_INT64 = 2,
  X86_VC_BOOL = 3,
};

enum X86Op : int64_t {
  X86_OP_NOP = 0,
  X86_OP_LOAD_INT32_FROM_INT32, X86_OP_LOAD_INT32_FROM_FLOAT, X86_OP_LOAD_INT32_FROM_INT64,
  X86_OP_LOAD_INT32_FROM_BOOL, X86_OP_LOAD_FLOAT_FROM_INT32, X86_OP_LOAD_FLOAT_FROM_FLOAT,
  X86_OP_LOAD_FLOAT_FROM_INT64, X86_OP_LOAD_FLOAT_FROM_BOOL, X86_OP_LOAD_INT64_FROM_INT32,
  X86_OP_LOAD_INT64_FROM_FLOAT, X86_OP_LOAD_INT64_FROM_INT64, X86_OP_LOAD_INT64_FROM_BOOL,
  X86_OP_LOAD_BOOL_FROM_INT32, X86_OP_LOAD_BOOL_FROM_FLOAT, X86_OP_LOAD_BOOL_FROM_INT64,
  X86_OP_LOAD_BOOL_FROM_BOOL,
  X86_OP_STORE_INT32_FROM_INT32, X86_OP_STORE_INT32_FROM_FLOAT, X86_OP_STORE_INT32_FROM_INT64,
  X86_OP_STORE_INT32_FROM_BOOL, X86_OP_STORE_FLOAT_FROM_INT32, X86_OP_STORE_FLOAT_FROM_FLOAT,
  X86_OP_STORE_FLOAT_FROM_INT64, X86_OP_STORE_FLOAT_FROM_BOOL, X86_OP_STORE_INT64_FROM_INT32,
  X86_OP_STORE_INT64_FROM_FLOAT, X86_OP_STORE_INT64_FROM_INT64, X86_OP_STORE_INT64_FROM_BOOL,
  X86_OP_STORE_BOOL_FROM_INT32, X86_OP_STORE_BOOL_FROM_FLOAT, X86_OP_STORE_BOOL_FROM_INT64,
  X86_OP_STORE_BOOL_FROM_BOOL,
  X86_OP_MOV_INT32, X86_OP_MOV_FLOAT, X86_OP_MOV_INT64,
  X86_OP_ADD_INT32, X86_OP_ADD_FLOAT, X86_OP_ADD_INT64,
  X86_OP_SUB_INT32, X86_OP_SUB_FLOAT, X86_OP_SUB_INT64,
  X86_OP_MUL_INT32, X86_OP_MUL_FLOAT, X86_OP_MUL_INT64,
  X86_OP_DIV_INT32, X86_OP_DIV_FLOAT, X86_OP_DIV_INT64,
  X86_OP_MOD_INT32, X86_OP_MOD_FLOAT, X86_OP_MOD_INT64,
  X86_OP_SHL_INT32, X86_OP_SHL_INT64, X86_OP_SHR_INT32, X86_OP_SHR_INT64,
  X86_OP_AND_INT32, X86_OP_AND_INT64, X86_OP_OR_INT32, X86_OP_OR_INT64,
  X86_OP_XOR_INT32, X86_OP_XOR_INT64, X86_OP_EQV_INT32, X86_OP_EQV_INT64,
  X86_OP_IMP_INT32, X86_OP_IMP_INT64,
  X86_OP_ATAN2, X86_OP_POW, X86_OP_ADDROF, X86_OP_DEREF,
  X86_OP_GT_INT32, X86_OP_GT_FLOAT, X86_OP_GT_INT64,
  X86_OP_LT_INT32, X86_OP_LT_FLOAT, X86_OP_LT_INT64,
  X86_OP_EQ_INT32, X86_OP_EQ_FLOAT, X86_OP_EQ_INT64,
  X86_OP_NE_INT32, X86_OP_NE_FLOAT, X86_OP_NE_INT64,
  X86_OP_GE_INT32, X86_OP_GE_FLOAT, X86_OP_GE_INT64,
  X86_OP_LE_INT32, X86_OP_LE_FLOAT, X86_OP_LE_INT64,
  X86_OP_NEG_INT32, X86_OP_NEG_FLOAT, X86_OP_NEG_INT64,
  X86_OP_NOT_INT32, X86_OP_NOT_INT64,
  X86_OP_HADD,
  X86_OP_ABS_INT32, X86_OP_ABS_FLOAT, X86_OP_ABS_INT64,
  X86_OP_SGN_INT32, X86_OP_SGN_FLOAT, X86_OP_SGN_INT64,
  X86_OP_FIX, X86_OP_FRAC, X86_OP_CONVFD2FS, X86_OP_SWZREP,
  X86_OP_SIN, X86_OP_ASIN, X86_OP_COS, X86_OP_ACOS, X86_OP_TAN, X86_OP_ATAN,
  X86_OP_SQRT, X86_OP_RSQRT, X86_OP_RCP, X86_OP_LOG, X86_OP_EXP, X86_OP_FLOOR,
  X86_OP_FXCH, X86_OP_STACKADJ,
  X86_OP_PUSH_INT32, X86_OP_PUSH_FLOAT, X86_OP_PUSH_INT64,
  X86_OP_POP_INT32, X86_OP_POP_FLOAT, X86_OP_POP_INT64,
  X86_OP_PUSHUDT, X86_OP_FPOP,
  X86_OP_CALL, X86_OP_CALLPTR, X86_OP_BRANCH, X86_OP_JUMP, X86_OP_JUMPPTR, X86_OP_RET,
  X86_OP_LABEL, X86_OP_PUBLIC, X86_OP_LIT, X86_OP_JMPTB,
  X86_OP_MEMMOVE, X86_OP_MEMSWAP, X86_OP_MEMCLEAR, X86_OP_STKCLEAR,
  X86_OP_DBG_LINEINI, X86_OP_DBG_LINEEND, X86_OP_DBG_SCOPEINI, X86_OP_DBG_SCOPEEND,
  X86_OP_COUNT,
};
static_assert(X86_OP_STORE_INT32_FROM_INT32 == 17 && X86_OP_MOV_INT32 == 33 && X86_OP_ATAN2 == 65 &&
              X86_OP_GT_INT32 == 69 && X86_OP_HADD == 92 && X86_OP_FXCH == 115 && X86_OP_CALL == 125 &&
              X86_OP_JMPTB == 134 && X86_OP_COUNT == 143);

enum IqNodeClass : int64_t {
  IQ_NODE_DELETED = 0,
  IQ_NODE_BINARY = 1,     // a1 destination, a2 source, a3 variant (below)
  IQ_NODE_UNARY = 2,      // a1 operand, a2 an SSE form's scratch register or none
  IQ_NODE_COMPARE = 3,    // a1 result or none, a2 label or none, a3 left, a4 right, a5 last jump dropped,
                          // a6 the values an x87 compare pops
  IQ_NODE_STACK = 4,      // a1 operand or none, a2 word
  IQ_NODE_BRANCH = 5,     // a1 operand or none, a2 label or procedure, a3 word
  IQ_NODE_LITERAL = 6,    // op = inline flag (-1 inline assembly, 0 comment), a1 text
  IQ_NODE_JUMPTABLE = 7,  // op = table label, a1 values, a2 labels, a3 count, a4 default, a5 bias, a6 span
  IQ_NODE_SYMBOL = 8,     // a1 symbol
  IQ_NODE_MEMORY = 9,     // a1 destination, a2 source, a3 bytes, a4 word
  IQ_NODE_DEBUG = 10,     // a1, a2 words, a3 value, a4 queue position
  // A line a writer finished while the body was queued: op = 1 for an
  // instruction line (written through x86WriteInsn), 0 for raw text; a1 text.
  IQ_NODE_LINE = 11,
  // A memory form: a1 destination or none, a2 left operand, a3 right
  // operand or none, a4 a plain word (the operator of the form), a5 label
  // or none, a6 the index of its record (IqFormRecord).
  IQ_NODE_FORM = 12,
};

// Variants of a binary node (a3): x87 forms the operation alone does not fix.
enum IqVariant : int64_t {
  IQ_VARIANT_NONE = 0,
  IQ_VARIANT_REVERSED = 1,  // fsubr / fdivr: source minus / over destination
  IQ_VARIANT_POP = 2,       // a float store that pops the stack top
  IQ_VARIANT_EXTEND = 3,    // a load that re-extends a byte or word register to 32 bits
  IQ_VARIANT_TRUTH = 4,     // a load into a boolean register: 1 when the 32-bit source is not 0
  // A load of the memory forms: the source's value (a 64-bit destination:
  // both dwords, extended by the source's type) from its home, an index
  // or pointer loaded into the destination's (high) register first.
  IQ_VARIANT_MEMORY = 5,
  IQ_VARIANT_ADDRESS = 6,   // a load of the memory forms of the source's address
};

// A queued operand: a copy of a vreg with its machine register.
struct IqOperand {
  IR_VREGTYPE kind;
  Dtype dtype;
  int64_t reg;          // REG: integer register (0 edx .. 5 eax), x87 position or xmm number; -1 none
  int64_t xmmForm;
  int64_t vectorWidth;
  int64_t value;
  Symbol* sym;
  int64_t ofs;
  int64_t mult;
  IqOperand* indexVreg;
  IqOperand* highVreg;
  int64_t slot;         // REG without a register: its frame slot (temp-area offset), else -1
  int64_t recordSize;   // a record's size in bytes (its subtype's), else 0
  // A memory form's REG copy: the vreg whose slot it takes when first
  // needed while queued (the slots keep the order they always had).
  const IrVreg* origin;
};
static_assert(std::is_trivially_copyable_v<IqOperand>);

using IqWord = intptr_t;

struct IqNode {
  IqNodeClass cls;
  int64_t op;
  IqWord a1, a2, a3, a4, a5, a6;
  uint64_t freeRegs[2];  // free masks of the two register classes when queued
};
static_assert(std::is_trivially_copyable_v<IqNode>);

// One slot of the operation table: the handler for the node class that
// queues the operation; a slot without one is empty.
using X86BinaryHandler = void (*)(IqOperand* dst, IqOperand* src, int64_t variant);

struct X86OpHandler {
  X86BinaryHandler binary;
  void (*unary)(IqOperand* operand);
  void (*compare)(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
  void (*stack)(IqOperand* operand, int64_t word);
  void (*branch)(IqOperand* operand, Symbol* target, int64_t word);
  void (*literal)(const char* text);
  void (*jumpTable)(Symbol* table, const int64_t* values, Symbol* const* labels, int64_t count, Symbol* defLabel,
                    int64_t bias, int64_t span);
  void (*symbol)(Symbol* sym);
  void (*memory)(IqOperand* dst, IqOperand* src, int64_t bytes, int64_t word);
  void (*debug)(IqWord a1, IqWord a2, int64_t position, int64_t value);
  void (*form)(IqOperand* dst, IqOperand* left, IqOperand* right, int64_t word, Symbol* label);
};

using X86OpTable = std::array<X86OpHandler, X86_OP_COUNT>;

// What a memory form's handler allocates, taken when the node is queued:
// its handler runs once then with its lines discarded, so that labels,
// temporaries and float constants come in the order and the block they
// always had; when the node is flushed the handler gets them back in turn.
struct IqFormRecord {
  std::vector<std::string> labels;
  std::vector<int64_t> temps;
  bool dropJump;  // the peephole found its closing jump's label next
};

enum IqFormPhase : int64_t {
  IQ_FORM_NONE = 0,
  IQ_FORM_RECORD = 1,  // queued: lines discarded, allocations recorded
  IQ_FORM_REPLAY = 2,  // flushed: allocations given back
};

struct IqContext {
  bool started;
  int64_t position;        // counting nodes since iqInit, never reset per procedure
  RegClass* regClass[2];   // 0 integer, 1 float
  SeqList nodes;
  SeqList operands;
  int64_t nodeCount;       // nodes of the current procedure
  IqNode* current;         // the node being flushed
  uint64_t usedRegs[2];    // bit r: machine register r used in the procedure
  bool queueing;           // a procedure body is being queued
  const X86OpTable* opTable;
  // The module's own table: the x87 one, patched in SSE mode.
  X86OpTable moduleTable;
  std::vector<IqFormRecord> forms;  // of the current procedure's form nodes
  IqFormPhase formPhase;
  IqFormRecord* form;               // the record being made or given back
  size_t formLabel, formTemp;       // given back so far
};

extern IqContext iqContext;

// ---- x86_queue.cpp: lifecycle, queue operations, peephole, flush

void iqInit();
void iqEnd();
void iqReset();
void iqFlush();
RegClass* iqGetRegClass(int64_t index);
void iqWriteLine(std::string_view text, bool tab);
// Starts queueing a procedure body; lines written while queueing become
// line nodes that keep their place in order.
void iqBeginBody();
bool iqQueueing();
// Marks machine register r of a class used in the procedure.
void iqMarkUsed(int64_t regClass, int64_t reg);
X86ValueClass iqValueClass(Dtype dtype);

IqOperand* iqCloneOperand(const IrVreg* v);
// A copy of a REG vreg's frame slot (its value in memory).
IqOperand* iqCloneSlot(const IrVreg* v);
// A copy of a vreg as the memory forms see it: every REG value, index
// values too, in its frame slot.
IqOperand* iqCloneMemoryForm(const IrVreg* v);
// The same for a memory form's node: REG slots are taken when the handler
// first names them as the node is queued.
IqOperand* iqCloneFormOperand(const IrVreg* v);
// The frame slot of a REG copy in memory.
int64_t iqHomeSlot(const IqOperand* v);
std::string x86HomeText(const IqOperand* v, const std::string& addrReg, int64_t extra);
void x86HomeLoadAddress(const std::string& reg, const IqOperand* v);
void x86HomeLoad32(const std::string& reg, const IqOperand* v);
void x86HomeLoad64(const std::string& lo, const std::string& hi, const IqOperand* v);
// An operand naming a machine register of class 0 with the given type.
IqOperand* iqRegOperand(int64_t reg, Dtype dtype);
IqOperand* iqImmOperand(int64_t value, Dtype dtype);
// A 64-bit value in the register pair lo, hi.
IqOperand* iqPairOperand(int64_t lo, int64_t hi, Dtype dtype);

IqNode* iqNewNode(IqNodeClass cls, bool counts);
IqNode* iqQueueBinary(X86Op op, IqOperand* dst, IqOperand* src, int64_t variant = IQ_VARIANT_NONE);
IqNode* iqQueueUnary(X86Op op, IqOperand* operand);
IqNode* iqQueueCompare(X86Op op, IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
IqNode* iqQueueStack(X86Op op, IqOperand* operand, int64_t word);
IqNode* iqQueueBranch(X86Op op, IqOperand* operand, Symbol* sym, int64_t word);
IqNode* iqQueueSymbol(X86Op op, Symbol* sym);
IqNode* iqQueueLiteral(std::string_view text, int64_t inlineFlag);
IqNode* iqQueueMemory(X86Op op, IqOperand* dst, IqOperand* src, int64_t bytes, int64_t word);
IqNode* iqQueueDebug(X86Op op, IqWord a1, IqWord a2, int64_t position, int64_t value);
IqNode* iqQueueLine(std::string_view text, bool insn);
// Queues a memory form in the slot of op and runs its handler to record
// what it allocates.
IqNode* iqQueueForm(X86Op op, IqOperand* dst, IqOperand* left, IqOperand* right, int64_t word,
                    Symbol* label = nullptr);
// Allocations of a memory form's handler: made and recorded when queued,
// given back when flushed, made directly outside a form.
std::string iqFormLabel();
int64_t iqFormTemp(int64_t bytes);
// Whether lines written now are dropped (a form being recorded).
bool iqDiscarding();
// Whether a form is being flushed: its errors were reported when it was queued.
bool iqReplaying();
// Whether the flushed form's closing jump is left out.
bool iqFormDropsJump();

// Operations chosen by the operands' value classes (operands as copies).
X86Op iqLoadOp(const IqOperand* dst, const IqOperand* src);
X86Op iqStoreOp(const IqOperand* dst, const IqOperand* src);
IqNode* iqLoad(IqOperand* dst, IqOperand* src, int64_t variant = IQ_VARIANT_NONE);
IqNode* iqStore(IqOperand* dst, IqOperand* src, int64_t variant = IQ_VARIANT_NONE);
IqNode* iqMove(IqOperand* dst, IqOperand* src);
IqNode* iqAdd(IqOperand* dst, IqOperand* src);
IqNode* iqSub(IqOperand* dst, IqOperand* src, int64_t variant = IQ_VARIANT_NONE);
IqNode* iqMul(IqOperand* dst, IqOperand* src);
IqNode* iqFloatDiv(IqOperand* dst, IqOperand* src, int64_t variant = IQ_VARIANT_NONE);
IqNode* iqIntDiv(IqOperand* dst, IqOperand* src);
IqNode* iqMod(IqOperand* dst, IqOperand* src);
IqNode* iqShl(IqOperand* dst, IqOperand* src);
IqNode* iqShr(IqOperand* dst, IqOperand* src);
IqNode* iqAnd(IqOperand* dst, IqOperand* src);
IqNode* iqOr(IqOperand* dst, IqOperand* src);
IqNode* iqXor(IqOperand* dst, IqOperand* src);
IqNode* iqEqv(IqOperand* dst, IqOperand* src);
IqNode* iqImp(IqOperand* dst, IqOperand* src);
IqNode* iqAtan2(IqOperand* dst, IqOperand* src);
IqNode* iqPow(IqOperand* dst, IqOperand* src);
IqNode* iqAddrOf(IqOperand* dst, IqOperand* src);
IqNode* iqDeref(IqOperand* dst, IqOperand* src);
// A compare: its result in a register, a branch to the label, or (with
// neither) only the flags for a branch node that follows.
IqNode* iqCmpGt(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
IqNode* iqCmpLt(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
IqNode* iqCmpEq(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
IqNode* iqCmpNe(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
IqNode* iqCmpGe(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
IqNode* iqCmpLe(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
// The compare of an AST relational operator (AST_OP_EQ .. AST_OP_LE).
IqNode* iqCompare(int32_t astOp, IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right);
IqNode* iqNeg(IqOperand* operand);
IqNode* iqNot(IqOperand* operand);
IqNode* iqAbs(IqOperand* operand);
IqNode* iqSgn(IqOperand* operand);
IqNode* iqHorizontalAdd(IqOperand* operand);
IqNode* iqUnary(X86Op op, IqOperand* operand);
IqNode* iqSwapFloatTop(IqOperand* operand);
IqNode* iqReturn(int64_t bytes);
IqNode* iqStackAdjust(int64_t bytes);
IqNode* iqPush(IqOperand* operand);
IqNode* iqPop(IqOperand* operand);
IqNode* iqPushRecord(IqOperand* operand, int64_t size);
// Pops the x87 stack into position p of the operand (the top without one).
IqNode* iqDropFloatTop(IqOperand* operand = nullptr);
IqNode* iqCall(Symbol* proc, int64_t bytesToPop);
IqNode* iqCallPtr(IqOperand* operand, int64_t bytesToPop, Symbol* proto = nullptr);
// A jump on the flags: cond is a condition-code index (x86CondIndex).
IqNode* iqBranch(int64_t cond, Symbol* label);
// The result's register := the truth of the flags' condition cond, as the
// result's type has it (-1 or 0, a boolean 1 or 0): a branch node without
// a target.
IqNode* iqTruth(int64_t cond, IqOperand* result);
IqNode* iqJump(Symbol* label);
IqNode* iqJumpPtr(IqOperand* operand);
IqNode* iqLabel(Symbol* label);
IqNode* iqPublic(Symbol* sym);
IqNode* iqComment(std::string_view text);
IqNode* iqInlineAsm(std::string_view text);
IqNode* iqJumpTable(Symbol* table, const int64_t* values, Symbol* const* labels, int64_t count, Symbol* defLabel,
                    int64_t bias, int64_t span);
IqNode* iqMemMove(IqOperand* dst, IqOperand* src, int64_t bytes);
IqNode* iqMemSwap(IqOperand* dst, IqOperand* src, int64_t bytes);
IqNode* iqMemClear(IqOperand* dst, IqOperand* size);
IqNode* iqStackClear(int64_t bytes, int64_t base);
IqNode* iqLineBegin(Symbol* proc, int64_t line, const char* file);
IqNode* iqLineEnd(Symbol* proc, int64_t line);
IqNode* iqScopeBegin(Symbol* scope);
IqNode* iqScopeEnd(Symbol* scope);

// Deletes the jumps whose target label follows them with only comments,
// debug marks and labels in between.
void iqPeephole();
// The nodes of the current procedure in queue order.
IqNode* iqFirstNode();
IqNode* iqNextNode(IqNode* node);

// ---- x86_handlers.cpp: the operation table and operand texts

// Register claims at the node being flushed. x86ClaimReg marks register r of
// the class used in the procedure and tells whether it is free there: free
// in the node's snapshot and used by none of the node's operands. A
// preserved register (edi, esi, ebx) the procedure does not use yet is
// refused (false, nothing marked), as taking it would need a save the
// prologue no longer writes. A register that is not free is saved around
// its use by the handler.
bool x86ClaimReg(int64_t regClass, int64_t reg);
// A scratch integer register for an operation on the operand: the first
// free one from eax down to edx past the operand's own registers (and esi,
// edi with the byte flag), else the last one examined; -1 when none is
// left. The caller claims the result once more to learn whether to save it.
int64_t x86FindScratchIntReg(const IqOperand* v, bool byteForm);
// The highest register of the class x86ClaimReg accepts as free, or -1.
int64_t x86FindFreeReg(int64_t regClass);
// Whether the operand reads integer register r: its own register, its index
// register or its high part's register.
bool x86OperandUsesReg(const IqOperand* v, int64_t reg);

// The condition codes a branch node can carry ("e", "ne", "g", ...), and
// those of float compares that test parity too: "X&np" holds where X holds
// and the operands were ordered, "X|p" where X holds or they were not.
int64_t x86CondIndex(std::string_view suffix);
std::string_view x86CondSuffix(int64_t index);
bool x86CondTestsParity(std::string_view cc);
// The jump to target on cc; skip is the label a "X&np" condition jumps
// past its second test to (unused by the others).
void x86JumpOn(std::string_view cc, const std::string& target, const std::string& skip);
extern const X86OpTable x86OpTable;
// Intel-syntax text of a queued operand in the dword form of the flush.
std::string x86OperandText(const IqOperand* v);
// The bracketed address of a memory operand.
std::string x86AddressText(const IqOperand* v);
// One dword of a 64-bit operand (a narrower one extended by its type).
std::string x86HalfText(const IqOperand* v, bool high);

// ---- x86_ops.cpp: the memory forms' handlers (form nodes). Values come
// from their homes into eax/edx (first operand) and ecx/ebx (second),
// floats through the x87 stack; the word of the node says what to do.

// Binary operators and compares; word: the operator. A compare that
// branches to the label has no destination.
void x86FormBop(IqOperand* dst, IqOperand* a, IqOperand* b, int64_t word, Symbol* label);
// Unary operators; word: the operator.
void x86FormUop(IqOperand* dst, IqOperand* a, IqOperand*, int64_t word, Symbol*);
// Stores (word 0) and conversions (word 1) between any two homes.
void x86FormMove(IqOperand* dst, IqOperand* src, IqOperand*, int64_t word, Symbol*);
void x86FormLoad(IqOperand*, IqOperand* value, IqOperand*, int64_t, Symbol*);
void x86FormPopStore(IqOperand* v, IqOperand*, IqOperand*, int64_t, Symbol*);
void x86FormAddrStore(IqOperand* dst, IqOperand*, IqOperand*, int64_t, Symbol*);
void x86FormPushFloat(IqOperand*, IqOperand* arg, IqOperand*, int64_t, Symbol*);
// word: the callee returns a float (on the x87 stack).
void x86FormCallResult(IqOperand* result, IqOperand*, IqOperand*, int64_t floatResult, Symbol*);
void x86FormTest(IqOperand*, IqOperand* v, IqOperand*, int64_t, Symbol*);
// The memory forms' value movers, for other handlers of memory forms: a
// value onto the x87 stack (integers converted), st(0) popped into any
// numeric home, a value into an xmm register and xmm0 into a home in the
// precision given, a value extended into a 32-bit register, and a 32-bit
// register into a home of at most 4 bytes. Labels and temporaries they
// need come from the form being queued or flushed.
void x86FormLoadFloat(const IqOperand* v);
void x86FormStoreFloat(const IqOperand* dst);
void x86FormLoadXmm(const char* xmm, const IqOperand* v, bool single);
void x86FormStoreXmm0(const IqOperand* dst, bool single);
void x86FormLoad32(const std::string& reg, const IqOperand* v);
void x86FormStore32(const IqOperand* v, const std::string& reg);

// ---- x86_sse_handlers.cpp: the SSE handlers

// The word bit of SSE mode's scalar memory forms (form nodes whose word is
// the operator, or 0 for a conversion): their slots keep the x87 form
// handler for the other forms.
constexpr int64_t kSseFormWord = int64_t{1} << 32;
// Installs the SSE handlers in a module's copy of the x87 table; returns -1.
int64_t ssePatchOpTable(X86OpTable* table);
// The x87 handler of the boolean-to-float load, kept for its SSE handler.
X86BinaryHandler sseSavedLoadFloatFromBool();
// An xmm register operand in SSE form of the precision given.
IqOperand* sseXmmOperand(int64_t reg, bool single);
