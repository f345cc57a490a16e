// The instruction queue of the 32-bit back end: node and operand lists that
// live for one procedure (their chunks are reused by the next), the
// used-register masks the prologue reads, the jump-to-next-label peephole
// on nodes and the flush that dispatches every node through X86OpTable.
#include "backend/x86/x86_queue.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_regs.h"
#include "base/cfg.h"
#include "base/util.h"

// Builds a procedure as a list of nodes with argument words, then writes it out in one pass at the
// flush. The builders copy what they are given into operands and heap texts held by iqContext,
// because nodes run later than they are queued. iqInit comes first; then, for each procedure,
// iqReset, iqBeginBody, the queue calls and iqFlush, which runs iqPeephole and sends each
// surviving node to its handler. Form nodes run their handler twice, once when queued to claim
// labels, temps and slots and once at the flush to use them again in the same order.
IqContext iqContext;

namespace {

constexpr int32_t kNodeCapacity = 2048;
constexpr int32_t kOperandCapacity = 6144;

// The text need not end in a zero byte, so one is added here. The node that receives the copy owns
// it, and freeTexts gives it back with std::free.
char* copyText(std::string_view text) {
  auto* copy = static_cast<char*>(utilCheckedAlloc(static_cast<int32_t>(text.size() + 1)));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  return copy;
}

// List chunks are reused, so the item is overwritten whole before use. Register 0 is a real
// register, hence -1 in reg and slot for "none".
IqOperand* newOperand() {
  auto* v = static_cast<IqOperand*>(seqListNewItem(&iqContext.operands));
  *v = IqOperand{};
  v->reg = -1;
  v->slot = -1;
  return v;
}

// Gives the index into regClass and usedRegs: 1 for floating-point data, 0 for the rest. A pointer
// to a float is an integer value, so pointers are ruled out before the type's data class is looked
// at.
int64_t regClassOf(Dtype dtype) {
  return !dtypeIsPtr(dtype) && symTypeInfo(dtype).dclass == DATACLASS_FLOAT ? 1 : 0;
}

// Relies on the enum listing each operation as three neighbours in the order int32, float, int64:
// from X86_OP_ADD_INT32 a float operand gives +1 and a 64-bit one +2. Booleans use the int32
// member. Reordering those members breaks the choice without a compile error.
X86Op family(X86Op int32Member, const IqOperand* v) {
  switch (iqValueClass(v->dtype)) {
    case X86_VC_FLOAT: return X86Op(int32Member + 1);
    case X86_VC_INT64: return X86Op(int32Member + 2);
    default: return int32Member;
  }
}

// For operations with no float member, where int64 directly follows int32 and is therefore +1, not
// +2 as in family. A float operand gets the int32 member.
X86Op twoWay(X86Op int32Member, const IqOperand* v) {
  return iqValueClass(v->dtype) == X86_VC_INT64 ? X86Op(int32Member + 1) : int32Member;
}

// Only these three classes own heap memory. The words are zeroed after the free because a flushed
// node stays in the list and iqReset or iqEnd visits it again; freeing null is then harmless. The
// peephole may delete a node without a leak, as it deletes only branches.
void freeTexts(IqNode* node) {
  if (node->cls == IQ_NODE_LITERAL || node->cls == IQ_NODE_LINE) {
    std::free(reinterpret_cast<char*>(node->a1));
    node->a1 = 0;
  } else if (node->cls == IQ_NODE_JUMPTABLE) {
    std::free(reinterpret_cast<int64_t*>(node->a1));
    std::free(reinterpret_cast<Symbol**>(node->a2));
    node->a1 = node->a2 = 0;
  }
}

void missingHandler(const IqNode* node) {
  x86Unsupported("operation " + std::to_string(node->op) + " (no handler in the operation table)");
}

// Runs one node. The node class decides which member of the handler entry is called and how the
// argument words are cast back, so each case must mirror the builder that filled the words.
void dispatch(IqNode* node) {
  if (node->cls == IQ_NODE_DELETED || node->cls > IQ_NODE_FORM)
    return;
  // Line nodes hold finished text and bypass the table; op only tells an instruction from other
  // text.
  if (node->cls == IQ_NODE_LINE) {
    const char* text = reinterpret_cast<const char*>(node->a1);
    if (node->op != 0)
      x86WriteInsn(text);
    else
      x86WriteText(text);
    return;
  }
  // Literals keep their inline flag in op and jump tables keep the table symbol there, so neither
  // can serve as an index; both use a fixed slot.
  int64_t slot = node->cls == IQ_NODE_LITERAL ? X86_OP_LIT : node->cls == IQ_NODE_JUMPTABLE ? X86_OP_JMPTB : node->op;
  if (slot < 0 || slot >= X86_OP_COUNT || iqContext.opTable == nullptr) {
    missingHandler(node);
    return;
  }
  const X86OpHandler& h = (*iqContext.opTable)[static_cast<size_t>(slot)];
  auto opnd = [](IqWord w) { return reinterpret_cast<IqOperand*>(w); };
  auto sym = [](IqWord w) { return reinterpret_cast<Symbol*>(w); };
  switch (node->cls) {
    case IQ_NODE_BINARY:
      if (h.binary == nullptr)
        return missingHandler(node);
      h.binary(opnd(node->a1), opnd(node->a2), node->a3);
      return;
    case IQ_NODE_UNARY:
      if (h.unary == nullptr)
        return missingHandler(node);
      h.unary(opnd(node->a1));
      return;
    case IQ_NODE_COMPARE:
      if (h.compare == nullptr)
        return missingHandler(node);
      h.compare(opnd(node->a1), sym(node->a2), opnd(node->a3), opnd(node->a4));
      return;
    case IQ_NODE_STACK:
      if (h.stack == nullptr)
        return missingHandler(node);
      h.stack(opnd(node->a1), node->a2);
      return;
    case IQ_NODE_BRANCH:
      if (h.branch == nullptr)
        return missingHandler(node);
      h.branch(opnd(node->a1), sym(node->a2), node->a3);
      return;
    case IQ_NODE_LITERAL:
      if (h.literal == nullptr)
        return missingHandler(node);
      h.literal(reinterpret_cast<const char*>(node->a1));
      return;
    case IQ_NODE_JUMPTABLE:
      if (h.jumpTable == nullptr)
        return missingHandler(node);
      h.jumpTable(sym(node->op), reinterpret_cast<const int64_t*>(node->a1),
                  reinterpret_cast<Symbol* const*>(node->a2), node->a3, sym(node->a4), node->a5, node->a6);
      return;
    case IQ_NODE_SYMBOL:
      if (h.symbol == nullptr)
        return missingHandler(node);
      h.symbol(sym(node->a1));
      return;
    case IQ_NODE_MEMORY:
      if (h.memory == nullptr)
        return missingHandler(node);
      h.memory(opnd(node->a1), opnd(node->a2), node->a3, node->a4);
      return;
    case IQ_NODE_DEBUG:
      if (h.debug == nullptr)
        return missingHandler(node);
      // The builder stores the value in a3 and the position in a4, while the handler takes
      // position before value, hence the swapped order.
      h.debug(node->a1, node->a2, node->a4, node->a3);
      return;
    case IQ_NODE_FORM:
      if (h.form == nullptr)
        return missingHandler(node);
      h.form(opnd(node->a1), opnd(node->a2), opnd(node->a3), node->a4, sym(node->a5));
      return;
    default: return;
  }
}

// Lines that produce no code in a line node: labels, comments and debug
// directives leave the peephole's candidate as it is.
bool passiveLine(const IqNode* node) {
  std::string_view line = reinterpret_cast<const char*>(node->a1);
  while (!line.empty() && line.back() == '\n')
    line.remove_suffix(1);
  // Once trailing newlines are gone, empty text is passive, but text with an inner newline is
  // treated as code without looking further: "##a\n##b\n" is not passive although both lines are
  // comments.
  if (line.empty() || line.find('\n') != std::string_view::npos)
    return line.empty();
  if (line.substr(0, 2) == "##" || line.substr(0, 5) == ".stab" || line.substr(0, 6) == "\t.stab")
    return true;
  // Accepts "name:" written as plain text, without a leading tab or any space. Anything else
  // counts as code, which at worst keeps a jump that could have gone.
  return node->op == 0 && line[0] != '\t' && line.back() == ':' && line.find(' ') == std::string_view::npos;
}

}  // namespace

// ---- lifecycle ------------------------------------------------------------------

void iqInit() {
  if (iqContext.started)
    return;
  // The entry counts given to regNewClass below, 6 and 7, must match the lengths of these arrays.
  static const int64_t intMasks[] = {7, 6, 6, 7, 7, 7};
  static const int64_t floatMasks[] = {12, 12, 12, 12, 12, 12, 12};
  iqContext = IqContext{};
  // The table is copied so that the SSE patch changes only this context's handlers and leaves
  // x86OpTable as it was.
  iqContext.moduleTable = x86OpTable;
  if (cfgGetOption(CFG_OPT_FPU) == 1)
    ssePatchOpTable(&iqContext.moduleTable);
  // Points into iqContext itself, so it must be set after the context is reset above, and a copy
  // of the context would still refer to this table.
  iqContext.opTable = &iqContext.moduleTable;
  seqListInit(&iqContext.nodes, kNodeCapacity, static_cast<int32_t>(sizeof(IqNode)));
  seqListInit(&iqContext.operands, kOperandCapacity, static_cast<int32_t>(sizeof(IqOperand)));
  iqContext.regClass[0] = regNewClass(0, 6, intMasks, false);
  iqContext.regClass[1] = regNewClass(1, 7, floatMasks, cfgGetOption(CFG_OPT_FPU) != 1);
  iqContext.started = true;
}

void iqEnd() {
  if (!iqContext.started)
    return;
  // The texts are reachable only through the nodes, so they go before the lists do. Clearing the
  // context at the end also clears started, which makes a second call do nothing and lets iqInit
  // run again.
  for (IqNode* n = iqFirstNode(); n != nullptr; n = iqNextNode(n))
    freeTexts(n);
  regDeleteClass(iqContext.regClass[0]);
  regDeleteClass(iqContext.regClass[1]);
  seqListEnd(&iqContext.nodes);
  seqListEnd(&iqContext.operands);
  iqContext = IqContext{};
}

// Empties the queue for the next procedure but keeps the handler table and register classes. The
// position counter is also left alone, so it goes on rising from one procedure to the next.
void iqReset() {
  if (!iqContext.started)
    return;
  // A body that was queued but never flushed still owns its texts.
  for (IqNode* n = iqFirstNode(); n != nullptr; n = iqNextNode(n))
    freeTexts(n);
  seqListReset(&iqContext.nodes);
  seqListReset(&iqContext.operands);
  iqContext.nodeCount = 0;
  iqContext.current = nullptr;
  iqContext.usedRegs[0] = iqContext.usedRegs[1] = 0;
  iqContext.queueing = false;
  iqContext.forms.clear();
  iqContext.formPhase = IQ_FORM_NONE;
  iqContext.form = nullptr;
}

// Queueing stays off if iqInit has not run, as there are then no lists to queue into.
void iqBeginBody() { iqContext.queueing = iqContext.started; }

bool iqQueueing() { return iqContext.queueing; }

RegClass* iqGetRegClass(int64_t index) { return index == 0 || index == 1 ? iqContext.regClass[index] : nullptr; }

void iqWriteLine(std::string_view text, bool tab) {
  std::string line;
  if (tab)
    line += '\t';
  line += text;
  line += '\n';
  x86WriteText(line);
}

// Sets one bit per register: register 3 of class 0 ors 8 into usedRegs[0]. Negative numbers,
// meaning no register, and unknown classes are ignored.
void iqMarkUsed(int64_t regClass, int64_t reg) {
  if ((regClass == 0 || regClass == 1) && reg >= 0)
    iqContext.usedRegs[regClass] |= uint64_t{1} << (reg % 64);
}

// The count is checked first, so the list is not asked for an item before it is set up or while it
// is empty.
IqNode* iqFirstNode() {
  if (!iqContext.started || iqContext.nodeCount == 0)
    return nullptr;
  return static_cast<IqNode*>(seqListFirst(&iqContext.nodes));
}

IqNode* iqNextNode(IqNode* node) { return node != nullptr ? static_cast<IqNode*>(seqListNext(node)) : nullptr; }

// Queueing goes off before any handler runs, so iqQueueing already answers false to them. The
// peephole must come before the loop because it works by marking nodes that the loop then skips or
// shortens.
void iqFlush() {
  iqContext.queueing = false;
  iqPeephole();
  for (IqNode* n = iqFirstNode(); n != nullptr; n = iqNextNode(n)) {
    iqContext.current = n;
    // A form gets back the record it filled when queued, found by the index in a6, with both
    // cursors rewound so that the first request receives the first recorded label or temp.
    if (n->cls == IQ_NODE_FORM) {
      iqContext.formPhase = IQ_FORM_REPLAY;
      iqContext.form = &iqContext.forms[static_cast<size_t>(n->a6)];
      iqContext.formLabel = iqContext.formTemp = 0;
    }
    dispatch(n);
    iqContext.formPhase = IQ_FORM_NONE;
    iqContext.form = nullptr;
    // Texts are released as soon as they are written; a handler must not keep a pointer to one.
    freeTexts(n);
  }
}

// ---- value classes and operand copies ----------------------------------------------

X86ValueClass iqValueClass(Dtype dtype) {
  // Only 64-bit integers, floats and booleans are told apart; every other kind, narrow integers
  // included, is handled as int32.
  switch (symTypeInfo(dtype).valueKind) {
    case VK_BOOL: return X86_VC_BOOL;
    case VK_S64:
    case VK_U64: return X86_VC_INT64;
    case VK_F32:
    case VK_F64: return X86_VC_FLOAT;
    default: return X86_VC_INT32;
  }
}

namespace {

// Nonzero only for a record held by value; a pointer to a record gives 0.
int64_t recordSize(const IrVreg* v) {
  return !dtypeIsPtr(v->dtype) && dtypeBase(v->dtype) == DT_STRUCT ? symCalcLen(v->dtype, v->subtype) : 0;
}

// The words every copy of a vreg takes as they stand.
IqOperand* copyWords(const IrVreg* v) {
  IqOperand* c = newOperand();
  c->kind = v->kind;
  c->dtype = v->dtype;
  c->sym = v->sym;
  c->ofs = v->offset;
  c->mult = v->multiplier;
  c->value = v->value;
  c->xmmForm = v->sseForm;
  c->vectorWidth = v->vectorWidth;
  c->recordSize = recordSize(v);
  return c;
}

// The high part of a pair points back at its wide vreg: its copy is one
// level deep, and a high part without a register lives in the wide vreg's
// slot, never in one of its own.
IqOperand* cloneOperand(const IrVreg* v, bool highPart) {
  // Fixes the vreg's place as it is now: the real register if it has one, otherwise its stack
  // slot. The handler runs at the flush, when the allocator may long since have given the register
  // to another value.
  if (v == nullptr)
    return nullptr;
  IqOperand* c = copyWords(v);
  if (v->kind == IR_VREGTYPE_REG) {
    if (v->regNum != -1) {
      int64_t cls = regClassOf(v->dtype);
      RegClass* rc = iqContext.regClass[cls];
      // The class may number its registers differently from the machine, so the number is
      // translated before it is stored and marked. Marking here puts the register in the mask
      // before the flush.
      c->reg = rc != nullptr ? rc->ops.getRealReg(rc, v->regNum) : v->regNum;
      iqMarkUsed(cls, c->reg);
    } else if (!highPart) {
      c->slot = x86RegSlot(v);
    }
  }
  if (!highPart)
    c->highVreg = cloneOperand(v->auxVreg, true);
  // The index is a full operand of its own, so it is cloned with highPart false and may get its
  // own slot and high part.
  c->indexVreg = cloneOperand(v->indexVreg, false);
  return c;
}

}  // namespace

IqOperand* iqCloneOperand(const IrVreg* v) { return cloneOperand(v, false); }

// Names the vreg's stack slot even while the vreg sits in a register, for instance as the memory
// side of a spill or reload. The kind is forced to register and symbol, offset and index are left
// out. Unlike the other clones, it does not accept null.
IqOperand* iqCloneSlot(const IrVreg* v) {
  IqOperand* c = newOperand();
  c->kind = IR_VREGTYPE_REG;
  c->dtype = v->dtype;
  c->xmmForm = v->sseForm;
  c->vectorWidth = v->vectorWidth;
  c->recordSize = recordSize(v);
  c->slot = x86RegSlot(v);
  return c;
}

// Ignores any register the vreg or its index holds and names their slots instead, so it marks no
// register as used. The high part is not copied.
IqOperand* iqCloneMemoryForm(const IrVreg* v) {
  if (v == nullptr)
    return nullptr;
  IqOperand* c = copyWords(v);
  if (v->kind == IR_VREGTYPE_REG)
    c->slot = x86RegSlot(v);
  c->indexVreg = iqCloneMemoryForm(v->indexVreg);
  return c;
}

// Puts off the choice of a slot: a register vreg is only remembered in origin, and iqHomeSlot asks
// for its slot if the handler turns out to need it. A vreg whose slot is never requested gets none
// through this operand.
IqOperand* iqCloneFormOperand(const IrVreg* v) {
  if (v == nullptr)
    return nullptr;
  IqOperand* c = copyWords(v);
  if (v->kind == IR_VREGTYPE_REG)
    c->origin = v;
  c->indexVreg = iqCloneFormOperand(v->indexVreg);
  return c;
}

// Gives the operand's slot, or -1 if it has none. The first request before the flush takes the
// slot from origin, stores it in the operand and clears origin, so the replay reads the stored
// number and does not touch the vreg.
int64_t iqHomeSlot(const IqOperand* v) {
  // Flushed, a form names only the slots it named when queued.
  assert(v->slot != -1 || v->origin == nullptr || iqContext.formPhase != IQ_FORM_REPLAY);
  if (v->slot == -1 && v->origin != nullptr && iqContext.formPhase != IQ_FORM_REPLAY) {
    // The handlers see operands as const; the cast lets the slot be remembered in the queued
    // operand, which the list holds as a mutable object.
    auto* c = const_cast<IqOperand*>(v);
    c->slot = x86RegSlot(v->origin);
    c->origin = nullptr;
  }
  return v->slot;
}

// For a register picked by the caller. It is taken as a real register number and is not translated
// as in cloneOperand, but it is marked used in the same way.
IqOperand* iqRegOperand(int64_t reg, Dtype dtype) {
  IqOperand* c = newOperand();
  c->kind = IR_VREGTYPE_REG;
  c->dtype = dtype;
  c->reg = reg;
  iqMarkUsed(regClassOf(dtype), reg);
  return c;
}

// Both halves go through iqRegOperand, so both registers reach the used masks. The high half is
// typed DT_ULONG whatever the type of the whole.
IqOperand* iqPairOperand(int64_t lo, int64_t hi, Dtype dtype) {
  IqOperand* c = iqRegOperand(lo, dtype);
  c->highVreg = iqRegOperand(hi, DT_ULONG);
  return c;
}

IqOperand* iqImmOperand(int64_t value, Dtype dtype) {
  IqOperand* c = newOperand();
  c->kind = IR_VREGTYPE_IMM;
  c->dtype = dtype;
  c->value = value;
  return c;
}

// ---- node builders -----------------------------------------------------------------

IqNode* iqNewNode(IqNodeClass cls, bool counts) {
  auto* n = static_cast<IqNode*>(seqListNewItem(&iqContext.nodes));
  *n = IqNode{};
  n->cls = cls;
  // Records which registers were free at this point. By the flush the allocator's own mask
  // describes a later state, so a handler looking for a scratch register needs this copy.
  for (int64_t c = 0; c < 2; c++)
    n->freeRegs[c] = iqContext.regClass[c] != nullptr ? iqContext.regClass[c]->freeMask : 0;
  iqContext.nodeCount++;
  if (counts)
    iqContext.position++;
  return n;
}

namespace {

IqWord word(const void* p) { return reinterpret_cast<IqWord>(p); }

// A node of the class with its operation and first four argument words.
IqNode* queue(IqNodeClass cls, bool counts, X86Op op, IqWord a1, IqWord a2 = 0, IqWord a3 = 0, IqWord a4 = 0) {
  IqNode* n = iqNewNode(cls, counts);
  n->op = op;
  n->a1 = a1;
  n->a2 = a2;
  n->a3 = a3;
  n->a4 = a4;
  return n;
}

}  // namespace

IqNode* iqQueueBinary(X86Op op, IqOperand* dst, IqOperand* src, int64_t variant) {
  return queue(IQ_NODE_BINARY, true, op, word(dst), word(src), variant);
}

IqNode* iqQueueUnary(X86Op op, IqOperand* operand) { return queue(IQ_NODE_UNARY, true, op, word(operand)); }

IqNode* iqQueueCompare(X86Op op, IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  return queue(IQ_NODE_COMPARE, true, op, word(result), word(label), word(left), word(right));
}

IqNode* iqQueueStack(X86Op op, IqOperand* operand, int64_t extra) {
  return queue(IQ_NODE_STACK, true, op, word(operand), extra);
}

IqNode* iqQueueBranch(X86Op op, IqOperand* operand, Symbol* sym, int64_t extra) {
  return queue(IQ_NODE_BRANCH, true, op, word(operand), word(sym), extra);
}

IqNode* iqQueueSymbol(X86Op op, Symbol* sym) { return queue(IQ_NODE_SYMBOL, false, op, word(sym)); }

// A nonzero flag marks inline assembly: the node counts towards position and stops the peephole.
// With 0 it is a comment and does neither.
IqNode* iqQueueLiteral(std::string_view text, int64_t inlineFlag) {
  IqNode* n = iqNewNode(IQ_NODE_LITERAL, inlineFlag != 0);
  n->op = inlineFlag;
  n->a1 = reinterpret_cast<IqWord>(copyText(text));
  return n;
}

IqNode* iqQueueMemory(X86Op op, IqOperand* dst, IqOperand* src, int64_t bytes, int64_t extra) {
  return queue(IQ_NODE_MEMORY, true, op, word(dst), word(src), bytes, extra);
}

// Position and value change places here, into a4 and a3; dispatch swaps them back for the handler.
IqNode* iqQueueDebug(X86Op op, IqWord a1, IqWord a2, int64_t position, int64_t value) {
  return queue(IQ_NODE_DEBUG, false, op, a1, a2, value, position);
}

// Counts towards position whatever the text holds, even a bare label.
IqNode* iqQueueLine(std::string_view text, bool insn) {
  IqNode* n = iqNewNode(IQ_NODE_LINE, true);
  n->op = insn ? 1 : 0;
  n->a1 = reinterpret_cast<IqWord>(copyText(text));
  return n;
}

// Runs the handler at once so that it claims what it needs while the body is still being queued.
// If it asks for two labels and gets A and B, the record holds A, B, and at the flush the same two
// requests return A, then B. The handler must therefore make the same requests in the same order
// both times.
IqNode* iqQueueForm(X86Op op, IqOperand* dst, IqOperand* left, IqOperand* right, int64_t w, Symbol* label) {
  IqNode* n = queue(IQ_NODE_FORM, true, op, word(dst), word(left), word(right), w);
  n->a5 = word(label);
  n->a6 = static_cast<IqWord>(iqContext.forms.size());
  iqContext.forms.push_back(IqFormRecord{});
  // A node queued outside a body (nothing to flush it) is run as it stands.
  bool recording = iqContext.queueing;
  // The handler may look at the current node, so this one is installed for the run and the
  // previous one put back afterwards.
  IqNode* saved = iqContext.current;
  iqContext.current = n;
  iqContext.formPhase = recording ? IQ_FORM_RECORD : IQ_FORM_NONE;
  iqContext.form = &iqContext.forms.back();
  dispatch(n);
  iqContext.formPhase = IQ_FORM_NONE;
  iqContext.form = nullptr;
  iqContext.current = saved;
  // Outside a body the run above was the real one, with no phase set; marking the node deleted
  // keeps a later flush from running it again.
  if (!recording)
    n->cls = IQ_NODE_DELETED;
  return n;
}

// Outside a form, or in a form run directly, this is a plain new label. While recording, the new
// label is also stored; while replaying, the next stored one is handed out.
std::string iqFormLabel() {
  IqFormRecord* r = iqContext.form;
  if (r == nullptr || iqContext.formPhase == IQ_FORM_NONE)
    return x86NewLabel();
  if (iqContext.formPhase == IQ_FORM_REPLAY) {
    // The handler asks for what it asked for when queued.
    assert(iqContext.formLabel < r->labels.size());
    return iqContext.formLabel < r->labels.size() ? r->labels[iqContext.formLabel++] : x86NewLabel();
  }
  r->labels.push_back(x86NewLabel());
  return r->labels.back();
}

// Works as iqFormLabel does, with a cursor of its own, so labels and temps may be requested in any
// mixture. On replay the size is not compared with the recorded one, and the handler must ask for
// the same sizes again.
int64_t iqFormTemp(int64_t bytes) {
  IqFormRecord* r = iqContext.form;
  if (r == nullptr || iqContext.formPhase == IQ_FORM_NONE)
    return x86NewTemp(bytes);
  if (iqContext.formPhase == IQ_FORM_REPLAY) {
    assert(iqContext.formTemp < r->temps.size());
    return iqContext.formTemp < r->temps.size() ? r->temps[iqContext.formTemp++] : x86NewTemp(bytes);
  }
  r->temps.push_back(x86NewTemp(bytes));
  return r->temps.back();
}

// True during the first of a form's two runs, which serves only to collect labels, temps and
// slots.
bool iqDiscarding() { return iqContext.formPhase == IQ_FORM_RECORD; }

bool iqReplaying() { return iqContext.formPhase == IQ_FORM_REPLAY; }

// The mark is set by the peephole, so it can first be seen on replay, not while recording.
bool iqFormDropsJump() { return iqContext.form != nullptr && iqContext.form->dropJump; }

// ---- the queue operations ------------------------------------------------------------

X86Op iqLoadOp(const IqOperand* dst, const IqOperand* src) {
  return X86Op(X86_OP_LOAD_INT32_FROM_INT32 + 4 * iqValueClass(dst->dtype) + iqValueClass(src->dtype));
}

// Uses the same four-by-four layout as iqLoadOp, starting from the first store member.
X86Op iqStoreOp(const IqOperand* dst, const IqOperand* src) {
  return X86Op(X86_OP_STORE_INT32_FROM_INT32 + 4 * iqValueClass(dst->dtype) + iqValueClass(src->dtype));
}

IqNode* iqLoad(IqOperand* dst, IqOperand* src, int64_t variant) {
  return iqQueueBinary(iqLoadOp(dst, src), dst, src, variant);
}
IqNode* iqStore(IqOperand* dst, IqOperand* src, int64_t variant) {
  return iqQueueBinary(iqStoreOp(dst, src), dst, src, variant);
}
// The destination's type alone picks the member for these two-operand operations; the source is
// not consulted, so the caller must have converted it already.
IqNode* iqMove(IqOperand* dst, IqOperand* src) { return iqQueueBinary(family(X86_OP_MOV_INT32, dst), dst, src); }
IqNode* iqAdd(IqOperand* dst, IqOperand* src) { return iqQueueBinary(family(X86_OP_ADD_INT32, dst), dst, src); }
IqNode* iqSub(IqOperand* dst, IqOperand* src, int64_t variant) {
  return iqQueueBinary(family(X86_OP_SUB_INT32, dst), dst, src, variant);
}
IqNode* iqMul(IqOperand* dst, IqOperand* src) { return iqQueueBinary(family(X86_OP_MUL_INT32, dst), dst, src); }
IqNode* iqFloatDiv(IqOperand* dst, IqOperand* src, int64_t variant) {
  return iqQueueBinary(X86_OP_DIV_FLOAT, dst, src, variant);
}
IqNode* iqIntDiv(IqOperand* dst, IqOperand* src) { return iqQueueBinary(X86_OP_DIV_INT32, dst, src); }
IqNode* iqMod(IqOperand* dst, IqOperand* src) { return iqQueueBinary(X86_OP_MOD_INT32, dst, src); }
IqNode* iqShl(IqOperand* dst, IqOperand* src) { return iqQueueBinary(twoWay(X86_OP_SHL_INT32, dst), dst, src); }
IqNode* iqShr(IqOperand* dst, IqOperand* src) { return iqQueueBinary(twoWay(X86_OP_SHR_INT32, dst), dst, src); }
IqNode* iqAnd(IqOperand* dst, IqOperand* src) { return iqQueueBinary(twoWay(X86_OP_AND_INT32, dst), dst, src); }
IqNode* iqOr(IqOperand* dst, IqOperand* src) { return iqQueueBinary(twoWay(X86_OP_OR_INT32, dst), dst, src); }
IqNode* iqXor(IqOperand* dst, IqOperand* src) { return iqQueueBinary(twoWay(X86_OP_XOR_INT32, dst), dst, src); }
IqNode* iqEqv(IqOperand* dst, IqOperand* src) { return iqQueueBinary(twoWay(X86_OP_EQV_INT32, dst), dst, src); }
IqNode* iqImp(IqOperand* dst, IqOperand* src) { return iqQueueBinary(twoWay(X86_OP_IMP_INT32, dst), dst, src); }
IqNode* iqAtan2(IqOperand* dst, IqOperand* src) { return iqQueueBinary(X86_OP_ATAN2, dst, src); }
IqNode* iqPow(IqOperand* dst, IqOperand* src) { return iqQueueBinary(X86_OP_POW, dst, src); }
IqNode* iqAddrOf(IqOperand* dst, IqOperand* src) { return iqQueueBinary(X86_OP_ADDROF, dst, src); }
IqNode* iqDeref(IqOperand* dst, IqOperand* src) { return iqQueueBinary(X86_OP_DEREF, dst, src); }

// Comparisons pick the member from the left operand, since the result may be null or of another
// type. With a null result the node compares and jumps to the label.
IqNode* iqCmpGt(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  return iqQueueCompare(family(X86_OP_GT_INT32, left), result, label, left, right);
}
IqNode* iqCmpLt(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  return iqQueueCompare(family(X86_OP_LT_INT32, left), result, label, left, right);
}
IqNode* iqCmpEq(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  return iqQueueCompare(family(X86_OP_EQ_INT32, left), result, label, left, right);
}
IqNode* iqCmpNe(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  return iqQueueCompare(family(X86_OP_NE_INT32, left), result, label, left, right);
}
IqNode* iqCmpGe(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  return iqQueueCompare(family(X86_OP_GE_INT32, left), result, label, left, right);
}
IqNode* iqCmpLe(IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  return iqQueueCompare(family(X86_OP_LE_INT32, left), result, label, left, right);
}

IqNode* iqCompare(int32_t astOp, IqOperand* result, Symbol* label, IqOperand* left, IqOperand* right) {
  switch (astOp) {
    case AST_OP_GT: return iqCmpGt(result, label, left, right);
    case AST_OP_LT: return iqCmpLt(result, label, left, right);
    case AST_OP_NE: return iqCmpNe(result, label, left, right);
    case AST_OP_GE: return iqCmpGe(result, label, left, right);
    case AST_OP_LE: return iqCmpLe(result, label, left, right);
    // Equality and any operator not listed above end up here.
    default: return iqCmpEq(result, label, left, right);
  }
}

IqNode* iqNeg(IqOperand* operand) { return iqQueueUnary(family(X86_OP_NEG_INT32, operand), operand); }
IqNode* iqNot(IqOperand* operand) { return iqQueueUnary(twoWay(X86_OP_NOT_INT32, operand), operand); }
IqNode* iqAbs(IqOperand* operand) { return iqQueueUnary(family(X86_OP_ABS_INT32, operand), operand); }
IqNode* iqSgn(IqOperand* operand) { return iqQueueUnary(family(X86_OP_SGN_INT32, operand), operand); }

IqNode* iqHorizontalAdd(IqOperand* operand) {
  // Nothing is queued for a missing or non-float operand, so callers must be ready for a null
  // node.
  if (operand == nullptr || iqValueClass(operand->dtype) != X86_VC_FLOAT)
    return nullptr;
  return iqQueueUnary(X86_OP_HADD, operand);
}

IqNode* iqUnary(X86Op op, IqOperand* operand) { return iqQueueUnary(op, operand); }
IqNode* iqSwapFloatTop(IqOperand* operand) { return iqQueueUnary(X86_OP_FXCH, operand); }
// Unary nodes carry operands only, so the byte count travels as an immediate.
IqNode* iqReturn(int64_t bytes) { return iqQueueUnary(X86_OP_RET, iqImmOperand(bytes, DT_ANY)); }
IqNode* iqStackAdjust(int64_t bytes) { return iqQueueStack(X86_OP_STACKADJ, iqImmOperand(bytes, DT_ANY), 0); }

IqNode* iqPush(IqOperand* operand) {
  X86Op op = iqValueClass(operand->dtype) == X86_VC_BOOL ? X86_OP_PUSH_INT32 : family(X86_OP_PUSH_INT32, operand);
  return iqQueueStack(op, operand, 0);
}

IqNode* iqPop(IqOperand* operand) {
  X86Op op = iqValueClass(operand->dtype) == X86_VC_BOOL ? X86_OP_POP_INT32 : family(X86_OP_POP_INT32, operand);
  return iqQueueStack(op, operand, 0);
}

IqNode* iqPushRecord(IqOperand* operand, int64_t size) { return iqQueueStack(X86_OP_PUSHUDT, operand, size); }
IqNode* iqDropFloatTop(IqOperand* operand) { return iqQueueStack(X86_OP_FPOP, operand, 0); }
// The callee sits in a2 just as a jump's label does; the peephole therefore checks the operation
// too and leaves calls in place.
IqNode* iqCall(Symbol* proc, int64_t bytesToPop) { return iqQueueBranch(X86_OP_CALL, nullptr, proc, bytesToPop); }
IqNode* iqCallPtr(IqOperand* operand, int64_t bytesToPop, Symbol* proto) {
  return iqQueueBranch(X86_OP_CALLPTR, operand, proto, bytesToPop);
}
IqNode* iqBranch(int64_t cond, Symbol* label) { return iqQueueBranch(X86_OP_BRANCH, nullptr, label, cond); }
// Shares its operation with iqBranch: here the result is set and the label null, there the
// reverse. With no label, the peephole does not take it for a jump.
IqNode* iqTruth(int64_t cond, IqOperand* result) { return iqQueueBranch(X86_OP_BRANCH, result, nullptr, cond); }
IqNode* iqJump(Symbol* label) { return iqQueueBranch(X86_OP_JUMP, nullptr, label, 0); }
IqNode* iqJumpPtr(IqOperand* operand) { return iqQueueBranch(X86_OP_JUMPPTR, operand, nullptr, 0); }
IqNode* iqLabel(Symbol* label) { return iqQueueSymbol(X86_OP_LABEL, label); }
IqNode* iqPublic(Symbol* sym) { return iqQueueSymbol(X86_OP_PUBLIC, sym); }
IqNode* iqComment(std::string_view text) { return iqQueueLiteral("##" + std::string(text), 0); }

IqNode* iqInlineAsm(std::string_view text) {
  IqNode* n = iqQueueLiteral(text, -1);
  x86State.inlineAsm = true;
  // The line may use any register.
  iqContext.usedRegs[0] = iqContext.usedRegs[1] = ~uint64_t{0};
  return n;
}

IqNode* iqJumpTable(Symbol* table, const int64_t* values, Symbol* const* labels, int64_t count, Symbol* defLabel,
                    int64_t bias, int64_t span) {
  // Despite the name, this is a number of elements, at least 1 so that an empty table still gets a
  // valid allocation. Three entries take 24 bytes for the values.
  auto bytes = static_cast<int32_t>(count > 0 ? count : 1);
  auto* v = static_cast<int64_t*>(utilCheckedAlloc(bytes * static_cast<int32_t>(sizeof(int64_t))));
  auto* l = static_cast<Symbol**>(utilCheckedAlloc(bytes * static_cast<int32_t>(sizeof(Symbol*))));
  // Both arrays are copied, so the caller may drop its own after the call. The symbols they point
  // to are not copied and must last until the flush.
  for (int64_t i = 0; i < count; i++) {
    v[i] = values[i];
    l[i] = labels[i];
  }
  IqNode* n = iqNewNode(IQ_NODE_JUMPTABLE, false);
  n->op = reinterpret_cast<IqWord>(table);
  n->a1 = reinterpret_cast<IqWord>(v);
  n->a2 = reinterpret_cast<IqWord>(l);
  n->a3 = count;
  n->a4 = reinterpret_cast<IqWord>(defLabel);
  n->a5 = bias;
  n->a6 = span;
  return n;
}

IqNode* iqMemMove(IqOperand* dst, IqOperand* src, int64_t bytes) {
  return iqQueueMemory(X86_OP_MEMMOVE, dst, src, bytes, 0);
}
IqNode* iqMemSwap(IqOperand* dst, IqOperand* src, int64_t bytes) {
  return iqQueueMemory(X86_OP_MEMSWAP, dst, src, bytes, 0);
}
// The size is an operand in the source's place, so it need not be a constant; the byte word stays
// 0.
IqNode* iqMemClear(IqOperand* dst, IqOperand* size) { return iqQueueMemory(X86_OP_MEMCLEAR, dst, size, 0, 0); }
IqNode* iqStackClear(int64_t bytes, int64_t base) {
  return iqQueueMemory(X86_OP_STKCLEAR, nullptr, nullptr, bytes, base);
}

// Stores the number of counted nodes so far as the line's position. The file name is kept as a
// bare pointer, so it must stay valid until the flush.
IqNode* iqLineBegin(Symbol* proc, int64_t line, const char* file) {
  return iqQueueDebug(X86_OP_DBG_LINEINI, reinterpret_cast<IqWord>(proc), static_cast<IqWord>(line),
                      iqContext.position, reinterpret_cast<IqWord>(file));
}
IqNode* iqLineEnd(Symbol* proc, int64_t line) {
  return iqQueueDebug(X86_OP_DBG_LINEEND, reinterpret_cast<IqWord>(proc), static_cast<IqWord>(line),
                      iqContext.position, 0);
}
IqNode* iqScopeBegin(Symbol* scope) {
  return iqQueueDebug(X86_OP_DBG_SCOPEINI, reinterpret_cast<IqWord>(scope), 0, 0, 0);
}
IqNode* iqScopeEnd(Symbol* scope) {
  return iqQueueDebug(X86_OP_DBG_SCOPEEND, reinterpret_cast<IqWord>(scope), 0, 0, 0);
}

// ---- peephole -----------------------------------------------------------------------

void iqPeephole() {
  // The last node that may produce code. Labels and passive lines leave it alone, so a jump to L2
  // followed by labels L1 and L2 still meets its target and goes.
  IqNode* candidate = nullptr;
  for (IqNode* n = iqFirstNode(); n != nullptr; n = iqNextNode(n)) {
    switch (n->cls) {
      case IQ_NODE_LITERAL:
        if (n->op != 0)
          candidate = n;
        break;
      case IQ_NODE_LINE:
        if (!passiveLine(n))
          candidate = n;
        break;
      case IQ_NODE_SYMBOL:
        // Other symbol operations count as code and end the search for a jump.
        if (n->op != X86_OP_LABEL) {
          candidate = n;
        } else if (candidate != nullptr && candidate->cls == IQ_NODE_BRANCH &&
                   (candidate->op == X86_OP_BRANCH || candidate->op == X86_OP_JUMP) && candidate->a2 == n->a1) {
          // The candidate still points at the deleted node, which matches nothing more. Of two
          // equal jumps in a row before their label, only the second is removed.
          candidate->cls = IQ_NODE_DELETED;
        } else if (candidate != nullptr && candidate->cls == IQ_NODE_COMPARE && candidate->a1 == 0 &&
                   candidate->a2 == n->a1) {
          // A compare that jumps last to the label that follows: only that
          // jump goes.
          candidate->a5 = 1;
        } else if (candidate != nullptr && candidate->cls == IQ_NODE_FORM && candidate->a1 == 0 &&
                   candidate->a5 != 0 && candidate->a5 == n->a1) {
          // A form has its label in a5 already, so the mark goes into its record, where
          // iqFormDropsJump finds it on replay.
          iqContext.forms[static_cast<size_t>(candidate->a6)].dropJump = true;
        }
        break;
      case IQ_NODE_DEBUG: break;
      default: candidate = n; break;
    }
  }
}
