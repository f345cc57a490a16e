// The 32-bit back end's instruction queue: operations chosen from the
// operands' value classes, the position counter and register masks, the
// jump-to-next-label peephole on nodes, and the guard of empty slots. Nodes
// are queued directly and flushed into the procedure body text.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "ast/ast.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "symbols/sym.h"

namespace {

// Builds instruction nodes by calling the queue functions directly, without a parser or an IR pass
// before them, and compares what comes out: node fields, the queue's counters, or the exact
// assembly text of a flush. The usual path is begin(), then some iq calls, then flush(), which
// turns the nodes into lines in x86State.bodyText. The tests share global state: the configuration
// options, x86State and iqContext. Tests that need another floating-point mode therefore end the
// queue, set the option and initialise the queue again, because the module's operation table is
// made at that point.
class X86Queue : public testing::Test {
 protected:
  // The options are set before cfgRefreshTarget() and iqInit(), so that both see the Linux, 686,
  // gas setting. x86State is cleared before begin(), which would otherwise lose its inBody flag.
  void SetUp() override {
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
    cfgSetOption(CFG_OPT_CPU, CFG_CPU_686);
    cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GAS);
    cfgRefreshTarget();
    diagInit();
    symInit(true);
    iqInit();
    x86State = X86State{};
    begin();
  }
  // Takes things down in the reverse order of SetUp: the queue goes while the symbols and
  // diagnostics still exist.
  void TearDown() override {
    iqEnd();
    x86State = X86State{};
    symEnd();
    diagEnd();
  }
  // A new procedure body.
  static void begin() {
    // The queue is emptied first, then inBody is set so that written lines collect in bodyText,
    // where flush() looks for them. The position counter in iqContext is not started again by
    // this; only a difference from an earlier reading is meaningful in a test.
    iqReset();
    x86State.inBody = true;
    iqBeginBody();
  }
  static std::string flush() {
    // Cleared before the flush, so the returned text holds the lines of this flush alone, even
    // when a test flushes several times.
    x86State.bodyText.clear();
    iqFlush();
    return x86State.bodyText;
  }
  // A zero constant of the given type, for tests in which the operand's type matters and its value
  // does not.
  static IqOperand* of(Dtype dtype) { return iqImmOperand(0, dtype); }
  static std::string name(Symbol* label) { return symGetBackendName(label); }
  // A value of the type at ofs past the address in register reg.
  static IqOperand* at(Dtype dtype, int64_t reg, int64_t ofs) {
    IqOperand* v = iqImmOperand(0, dtype);
    // The operand starts as a constant and becomes a memory operand by changing its kind and
    // giving it an address in indexVreg. Integer registers go by number here: 0 edx, 1 edi, 2 esi,
    // 3 ecx, 4 ebx, 5 eax. So at(DT_UBYTE, 2, 1) is written as byte ptr [esi+1].
    v->kind = IR_VREGTYPE_PTR;
    v->indexVreg = iqRegOperand(reg, DT_POINTER);
    v->ofs = ofs;
    return v;
  }
  // A value of the type through a pointer that is a constant address.
  static IqOperand* pointerTo(Dtype dtype, int64_t address, int64_t ofs) {
    IqOperand* v = iqImmOperand(0, dtype);
    v->kind = IR_VREGTYPE_PTR;
    // The address is itself a constant operand, so the code written for such a value usually has
    // to bring it into a register first: address 4096 with offset 8 gives mov edx, 4096 and then
    // an access relative to edx.
    v->indexVreg = iqImmOperand(address, DT_POINTER);
    v->ofs = ofs;
    return v;
  }
};

// Checks the choice of operation alone; nothing is flushed. Loads, stores and moves look at the
// operand types, arithmetic follows the destination, and compares follow the left operand, so a
// longint compared with a double is a 64-bit integer compare.
TEST_F(X86Queue, OperationsFollowTheValueClasses) {
  struct Case {
    const char* what;
    IqNode* node;
    int64_t op;
  };
  // The nodes are queued while this array is being initialised, and the loop below reads their op
  // afterwards. The plain numbers 12 and 21 pin the values of two operations as such, so
  // renumbering the enumeration shows up here even if the names still match.
  const Case cases[] = {
      {"load longint from boolean", iqLoad(of(DT_LONGINT), of(DT_BOOLEAN)), 12},
      {"store double from long", iqStore(of(DT_DOUBLE), of(DT_LONG)), 21},
      {"a string counts as int32", iqLoad(of(DT_LONG), of(DT_STRING)), X86_OP_LOAD_INT32_FROM_INT32},
      {"store boolean from single", iqStore(of(DT_BOOLEAN), of(DT_SINGLE)), X86_OP_STORE_BOOL_FROM_FLOAT},
      {"a pointer is int32", iqMove(of(dtypeAddrOf(DT_DOUBLE)), of(DT_LONG)), X86_OP_MOV_INT32},
      {"add by the destination", iqAdd(of(DT_DOUBLE), of(DT_LONG)), X86_OP_ADD_FLOAT},
      {"shift of a longint", iqShl(of(DT_ULONGINT), of(DT_LONG)), X86_OP_SHL_INT64},
      {"and of a float is int32", iqAnd(of(DT_SINGLE), of(DT_SINGLE)), X86_OP_AND_INT32},
      {"compare by the left", iqCmpGt(nullptr, nullptr, of(DT_LONGINT), of(DT_DOUBLE)), X86_OP_GT_INT64},
      {"compare of floats", iqCmpLe(nullptr, nullptr, of(DT_SINGLE), of(DT_LONG)), X86_OP_LE_FLOAT},
      {"push of a boolean", iqPush(of(DT_BOOLEAN)), X86_OP_PUSH_INT32},
      {"pop of a double", iqPop(of(DT_DOUBLE)), X86_OP_POP_FLOAT},
      {"not of a float", iqNot(of(DT_DOUBLE)), X86_OP_NOT_INT32},
      {"negation of a longint", iqNeg(of(DT_LONGINT)), X86_OP_NEG_INT64},
      {"horizontal add of a float", iqHorizontalAdd(of(DT_SINGLE)), X86_OP_HADD},
  };
  for (const Case& c : cases) {
    // Stops the test before the next line reads through a null node.
    ASSERT_NE(c.node, nullptr) << c.what;
    EXPECT_EQ(c.node->op, c.op) << c.what;
  }
  // A horizontal add exists for floats; for an integer operand the function queues nothing and
  // returns null.
  EXPECT_EQ(iqHorizontalAdd(of(DT_LONG)), nullptr);
}

TEST_F(X86Queue, PositionCounterAndRegisterMasks) {
  // The counter is compared with this reading and not with a fixed number, since it is not tied to
  // the start of a procedure.
  int64_t start = iqContext.position;
  Symbol* label = symAddLabelAnon();
  iqComment("a note");
  iqLabel(label);
  // Comments and labels produce text but take no position.
  EXPECT_EQ(iqContext.position, start);
  IqNode* mark = iqLineBegin(nullptr, 3, nullptr);
  // A line mark records the current position in a4 and does not advance it either: the push below
  // is still the first step, at start + 1.
  EXPECT_EQ(mark->a4, start);
  IrVreg v{};
  v.kind = IR_VREGTYPE_REG;
  v.dtype = DT_LONG;
  v.regNum = 4;  // ebx
  // The queue takes its own operand type, so the IrVreg on the stack is cloned into one.
  iqPush(iqCloneOperand(&v));
  EXPECT_EQ(iqContext.position, start + 1);
  // Using ebx sets bit 4 of the integer class mask, the value 16; the mask of the floating-point
  // class at index 1 stays empty.
  EXPECT_EQ(iqContext.usedRegs[0], uint64_t{1} << 4);
  EXPECT_EQ(iqContext.usedRegs[1], 0u);
  // An inline assembly line counts as one position whatever it contains. As its effect on
  // registers is not known, it marks all of them as used, in both classes.
  iqInlineAsm("nop");
  EXPECT_EQ(iqContext.position, start + 2);
  EXPECT_EQ(iqContext.usedRegs[0], ~uint64_t{0});
  EXPECT_EQ(iqContext.usedRegs[1], ~uint64_t{0});
  EXPECT_EQ(flush(), "##a note\n" + name(label) + ":\npush ebx\nnop\n");
  // The next procedure starts with empty masks but keeps counting.
  begin();
  // The masks were all ones after the inline assembly, so zero here shows that begin() cleared
  // them.
  EXPECT_EQ(iqContext.usedRegs[0], 0u);
  iqReturn(0);
  // The return is the third counted node after start; neither the flush nor the new body changed
  // the count.
  EXPECT_EQ(iqContext.position, start + 3);
  EXPECT_EQ(flush(), "ret 0\n");
}

// A jump is left out when its target label comes next, with nothing but comments, line marks and
// other labels between. Cases where the jump stays matter as much as those where it goes: dropping
// one too many would let control run into the wrong code.
TEST_F(X86Queue, JumpsToTheNextLabelGo) {
  Symbol* l1 = symAddLabelAnon();
  Symbol* l2 = symAddLabelAnon();
  Symbol* proc = symAddLabelAnon();
  std::string n1 = name(l1), n2 = name(l2);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture and get their labels as arguments.
    // This also delays the queueing until the loop has called begin() for the case.
    void (*queue)(Symbol* l1, Symbol* l2, Symbol* proc);
    std::string expected;
  };
  const Case cases[] = {
      {"over a comment, a line mark and another label",
       [](Symbol* l1, Symbol* l2, Symbol*) {
         iqJump(l1);
         iqComment(" note");
         iqLineBegin(nullptr, 3, nullptr);
         iqLabel(l2);
         iqLabel(l1);
         iqReturn(0);
       },
       "## note\n" + n2 + ":\n" + n1 + ":\nret 0\n"},
      {"a conditional branch",
       [](Symbol* l1, Symbol*, Symbol*) {
         // Conditional branches follow the same rule, since both outcomes arrive at the label. The
         // line end mark does not stand in the way.
         iqBranch(x86CondIndex("ne"), l1);
         iqLineEnd(nullptr, 3);
         iqLabel(l1);
       },
       n1 + ":\n"},
      {"of two jumps only the second",
       [](Symbol* l1, Symbol*, Symbol*) {
         // What follows the first jump is another jump and not a label, so the first stays
         // although both have the same target.
         iqJump(l1);
         iqJump(l1);
         iqLabel(l1);
       },
       "jmp " + n1 + "\n" + n1 + ":\n"},
      {"code in between",
       [](Symbol* l1, Symbol*, Symbol*) {
         iqJump(l1);
         // A raw line is queued as a node of its own and keeps its place among the others, so it
         // ends the search for the label.
         x86WriteInsn("mov eax, 1");
         iqLabel(l1);
       },
       "jmp " + n1 + "\nmov eax, 1\n" + n1 + ":\n"},
      {"inline assembly in between",
       [](Symbol* l1, Symbol*, Symbol*) {
         iqJump(l1);
         iqInlineAsm("nop");
         iqLabel(l1);
       },
       "jmp " + n1 + "\nnop\n" + n1 + ":\n"},
      {"a memory operation in between",
       [](Symbol* l1, Symbol*, Symbol*) {
         iqJump(l1);
         // Clearing zero bytes writes no line, and still the jump stays. The decision is made on
         // the kinds of the nodes that follow, not on the text they will produce.
         iqStackClear(0, 0);
         iqLabel(l1);
       },
       "jmp " + n1 + "\n" + n1 + ":\n"},
      {"a public symbol in between",
       [](Symbol* l1, Symbol*, Symbol* proc) {
         iqJump(l1);
         iqPublic(proc);
         iqLabel(l1);
       },
       "jmp " + n1 + "\n\n.globl " + name(proc) + "\n" + n1 + ":\n"},
      {"another label only",
       [](Symbol* l1, Symbol* l2, Symbol*) {
         iqJump(l1);
         // The search passes over l2 but the queue ends without l1, so the jump has to stay.
         iqLabel(l2);
       },
       "jmp " + n1 + "\n" + n2 + ":\n"},
      {"the last jump of a 64-bit compare",
       [](Symbol* l1, Symbol*, Symbol*) {
         // Only the final jump to l1, the one after the low dwords are compared, is dropped; the
         // jne that skips the low compare remains. The compare of the high dwords is missing
         // because a node with a label expects an earlier node to have done it. The name .Lzx1
         // depends on no earlier case here having taken a local label.
         iqCmpEq(nullptr, l1, iqPairOperand(5, 0, DT_LONGINT), iqPairOperand(4, 3, DT_LONGINT));
         iqLabel(l1);
       },
       "jne .Lzx1\ncmp eax, ebx\n.Lzx1:\n" + n1 + ":\n"},
      {"a call and a jump through a register",
       [](Symbol* l1, Symbol*, Symbol*) {
         // A call is not a jump to the next label: it must return, so it stays. The jump through
         // eax stays as well, because its target is not a label the queue can compare.
         iqCall(l1, 0);
         iqLabel(l1);
         iqJumpPtr(iqRegOperand(5, DT_LONG));
         iqLabel(l1);
       },
       "call " + n1 + "\n" + n1 + ":\njmp eax\n" + n1 + ":\n"},
  };
  for (const Case& c : cases) {
    // Empties the queue, so that nodes of one case cannot affect the search in the next.
    begin();
    c.queue(l1, l2, proc);
    EXPECT_EQ(flush(), c.expected) << c.what;
  }
}

// Compares whole instruction sequences, so register choice, order and local label numbers are all
// fixed by the expected text. A change that yields equally correct but different code will fail
// here and needs the strings adapted after checking them by hand.
TEST_F(X86Queue, NodesWriteTheirLines) {
  Symbol* l1 = symAddLabelAnon();
  std::string n1 = name(l1);
  struct Case {
    const char* what;
    void (*queue)(Symbol* l1);
    std::string expected;
    // Cases name a processor only when they need another one than the fixture's 686.
    int64_t cpu = CFG_CPU_686;
  };
  // A true long is -1: set-byte gives 1, widened and then negated. The 386 has no set-byte
  // instruction, so -1 is loaded first, which works because mov leaves the flags alone for the
  // jump. Block sizes are split into dwords, a word and a byte: clearing 19 bytes is 4 dwords, 2
  // and 1, and moving 83 is 20 dwords, 2 and 1. A record of 6 bytes takes 8 on the stack, which
  // keeps esp on a dword boundary.
  const Case cases[] = {
      {"flags to a long", [](Symbol*) { iqTruth(x86CondIndex("a"), iqRegOperand(3, DT_LONG)); },
       "seta cl\nmovzx ecx, cl\nneg ecx\n"},
      {"flags to a boolean", [](Symbol*) { iqTruth(x86CondIndex("nz"), iqRegOperand(5, DT_BOOLEAN)); },
       "setnz al\nmovzx eax, al\n"},
      {"flags to a long on the 386", [](Symbol*) { iqTruth(x86CondIndex("b"), iqRegOperand(0, DT_LONG)); },
       "mov edx, -1\njb .Lzx1\nxor edx, edx\n.Lzx1:\n", CFG_CPU_386},
      {"a long to a boolean",
       [](Symbol*) { iqLoad(iqRegOperand(4, DT_BOOLEAN), iqRegOperand(4, DT_LONG), IQ_VARIANT_TRUTH); },
       "test ebx, ebx\nsetne bl\nmovzx ebx, bl\n"},
      {"a pair swapped into edx:eax",
       [](Symbol*) { iqMove(iqPairOperand(5, 0, DT_LONGINT), iqPairOperand(0, 5, DT_LONGINT)); },
       "xchg eax, edx\n"},
      {"a pair moved", [](Symbol*) { iqMove(iqPairOperand(5, 0, DT_LONGINT), iqPairOperand(4, 3, DT_LONGINT)); },
       "mov eax, ebx\nmov edx, ecx\n"},
      {"a signed 64-bit compare in two nodes",
       [](Symbol* l1) {
         IqOperand* a = iqPairOperand(5, 0, DT_LONGINT);
         IqOperand* b = iqPairOperand(4, 3, DT_LONGINT);
         // With no labels the node writes just the compare of the high dwords, edx with ecx. The
         // node with l1 does the rest: the signed jl and jg settle the result when the high dwords
         // differ, and equal ones lead to an unsigned compare of the low dwords, which carry no
         // sign.
         iqCmpLt(nullptr, nullptr, a, b);
         // A store placed between the two nodes. It is harmless because mov does not change the
         // flags that the second node tests.
         x86WriteInsn("mov dword ptr [ebp-8], edi");
         iqCmpLt(nullptr, l1, a, b);
       },
       "cmp edx, ecx\nmov dword ptr [ebp-8], edi\njl " + n1 + "\njg .Lzx1\ncmp eax, ebx\njb " + n1 + "\n.Lzx1:\n"},
      {"a short clear through a pointer",
       [](Symbol*) { iqMemClear(pointerTo(DT_UBYTE, 4096, 8), iqImmOperand(6, DT_LONG)); },
       "mov edx, 4096\nlea edx, [edx+8]\nmov dword ptr [edx], 0\nmov word ptr [edx+4], 0\n"},
      {"a long clear of a constant size: dwords, then a word and a byte",
       [](Symbol*) { iqMemClear(iqImmOperand(200, DT_POINTER), iqImmOperand(19, DT_LONG)); },
       "mov edx, 200\npush edi\nmov edi, edx\nxor eax, eax\nmov ecx, 4\nrep stosd\nmov word ptr [edi], ax\n"
       "add edi, 2\nmov byte ptr [edi], al\npop edi\n"},
      {"a long move between the addresses held",
       [](Symbol*) { iqMemMove(iqImmOperand(200, DT_POINTER), iqImmOperand(100, DT_POINTER), 80); },
       "mov ecx, 100\npush ecx\nmov edx, 200\npop ecx\npush esi\npush edi\nmov esi, ecx\nmov edi, edx\n"
       "mov ecx, 20\nrep movsd\npop edi\npop esi\n"},
      {"a long move with a word and a byte left over",
       [](Symbol*) { iqMemMove(iqImmOperand(200, DT_POINTER), iqImmOperand(100, DT_POINTER), 83); },
       "mov ecx, 100\npush ecx\nmov edx, 200\npop ecx\npush esi\npush edi\nmov esi, ecx\nmov edi, edx\n"
       "mov ecx, 20\nrep movsd\nmov cx, word ptr [esi]\nmov word ptr [edi], cx\nadd esi, 2\nadd edi, 2\n"
       "mov cl, byte ptr [esi]\nmov byte ptr [edi], cl\npop edi\npop esi\n"},
      {"a record argument",
       [](Symbol*) { iqPushRecord(pointerTo(DT_STRUCT, 64, 0), 6); },
       "mov ecx, 64\nlea ecx, [ecx]\nsub esp, 8\nmov edx, esp\nmov eax, dword ptr [ecx]\n"
       "mov dword ptr [edx], eax\nmov al, byte ptr [ecx+4]\nmov byte ptr [edx+4], al\nmov al, byte ptr [ecx+5]\n"
       "mov byte ptr [edx+5], al\n"},
      {"a pair popped, its low dword loaded, a pointer's dword read and a float copy",
       [](Symbol*) {
         // The low dword is popped first, as it lies at the lower address.
         iqPop(iqPairOperand(4, 3, DT_LONGINT));
         iqLoad(iqRegOperand(5, DT_LONG), iqPairOperand(4, 3, DT_LONGINT));
         iqDeref(iqRegOperand(0, DT_LONG), pointerTo(DT_LONG, 32, 4));
         // Copying a double that is already on the x87 stack needs no line, so the expected text
         // ends with the previous operation.
         iqMove(of(DT_DOUBLE), of(DT_DOUBLE));
       },
       "pop ebx\npop ecx\nmov eax, ebx\nmov edx, dword ptr [0+4]\n"},
      {"a 64-bit constant into edx:eax and pushed",
       [](Symbol*) {
         // The constant has 7 as its low dword and -2 as its high one, so the two moves show which
         // half goes to which register.
         iqQueueBinary(X86_OP_LOAD_INT64_FROM_INT64, iqPairOperand(5, 0, DT_LONGINT),
                       iqImmOperand(int64_t{-2} << 32 | 7, DT_LONGINT), IQ_VARIANT_MEMORY);
         // The high dword is pushed first and the low one ends at the lower address, matching the
         // order in which a pair is popped.
         iqPush(iqPairOperand(5, 0, DT_LONGINT));
       },
       "mov eax, 7\nmov edx, -2\npush edx\npush eax\n"},
      {"a short through a pointer, loaded and stored",
       [](Symbol*) {
         // The destination eax can hold the address until the load overwrites it. The store below
         // needs ecx for its address, since eax still holds the value.
         iqQueueBinary(X86_OP_LOAD_INT32_FROM_INT32, iqRegOperand(5, DT_LONG), pointerTo(DT_SHORT, 32, 2),
                       IQ_VARIANT_MEMORY);
         iqQueueBinary(X86_OP_STORE_INT32_FROM_INT32, pointerTo(DT_UBYTE, 64, 1), iqRegOperand(5, DT_LONG),
                       IQ_VARIANT_MEMORY);
       },
       "mov eax, 32\nmovsx eax, word ptr [eax+2]\nmov ecx, 64\nmov byte ptr [ecx+1], al\n"},
      // With every general register taken: a float stored into a byte
      // through one lent by the exchange with the slot, and the status word
      // and control word through eax saved around them.
      {"a float into a ubyte, no register free",
       [](Symbol*) {
         // The snapshot of free registers is overwritten after queueing, which works because the
         // node reads it when flushed. The stack comes out even: 8 bytes are reserved, pop edx
         // takes 4 and the addition the other 4.
         iqStore(at(DT_UBYTE, 2, 1), iqRegOperand(0, DT_DOUBLE), IQ_VARIANT_POP)->freeRegs[0] = 0;
       },
       "sub esp, 8\nfstp qword ptr [esp]\nfld qword ptr [esp]\nfistp dword ptr [esp]\n"
       "xchg edx, dword ptr [esp]\nmov byte ptr [esi+1], dl\npop edx\nadd esp, 4\n"},
      {"SGN and FLOOR of a float on the 486, no register free",
       [](Symbol*) {
         // Restoring eax with pop does not disturb the flags that sahf set, and neither does fld1,
         // so both jumps after them still see the result of the compare with zero.
         iqSgn(iqRegOperand(0, DT_SINGLE))->freeRegs[0] = 0;
         // The and clears the two rounding bits of the control word and the or sets them to 01,
         // rounding down. The old control word stays on the stack meanwhile and is loaded again
         // after frndint.
         iqUnary(X86_OP_FLOOR, iqRegOperand(0, DT_SINGLE))->freeRegs[0] = 0;
       },
       "push eax\nftst\nfnstsw ax\nsahf\npop eax\nfstp st(0)\nfld1\nja .Lzx1\nfchs\njb .Lzx1\n"
       "fstp st(0)\nfldz\n.Lzx1:\n"
       "sub esp, 8\nfstp dword ptr [esp]\nfld dword ptr [esp]\nadd esp, 8\npush eax\nsub esp, 4\n"
       "fnstcw [esp]\nmov eax, [esp]\nand eax, 0b1111001111111111\nor eax, 0b0000010000000000\npush eax\n"
       "fldcw [esp]\nadd esp, 4\nfrndint\nfldcw [esp]\nadd esp, 4\npop eax\n",
       CFG_CPU_486},
      // Stores into another class that the flush reaches through a
      // register of the destination's class instead.
      {"64-bit integers in memory from a short, a ulong, a constant and booleans",
       [](Symbol*) {
         // The high dword is the sign of the low one, made by an arithmetic shift of 31. The
         // value's own register is used for it, so it is saved and restored around the shift.
         iqStore(at(DT_LONGINT, 2, 8), iqRegOperand(3, DT_SHORT));
         iqStore(at(DT_LONGINT, 2, 8), iqRegOperand(4, DT_ULONG));
         // A constant is split when written: -5 has the high dword -1. The ulong above has 0 there
         // instead, as it has no sign to extend.
         iqStore(at(DT_LONGINT, 2, 8), iqImmOperand(-5, DT_LONG));
         // A boolean is 1 in its register but -1 as an integer, so it is negated, and since all
         // bits of -1 are set the same dword serves for both halves.
         iqStore(at(DT_LONGINT, 2, 8), iqRegOperand(5, DT_BOOLEAN));
         iqStore(at(DT_LONGINT, 2, 8), iqImmOperand(1, DT_BOOLEAN));
       },
       "mov dword ptr [esi+8], ecx\npush ecx\nsar ecx, 31\nmov dword ptr [esi+12], ecx\npop ecx\n"
       "mov dword ptr [esi+8], ebx\nmov dword ptr [esi+12], 0\n"
       "mov dword ptr [esi+8], -5\nmov dword ptr [esi+12], -1\n"
       "mov ebx, eax\nneg ebx\nmov dword ptr [esi+8], ebx\nmov dword ptr [esi+12], ebx\n"
       "mov dword ptr [esi+8], -1\nmov dword ptr [esi+12], -1\n"},
      {"booleans in memory from 64-bit integers",
       [](Symbol*) {
         // The halves are combined with or, so a bit in either one makes the boolean true. The
         // work is done in a copy, ebx here and eax for the next pair, which itself occupies ebx.
         iqStore(at(DT_BOOLEAN, 2, 1), iqPairOperand(5, 0, DT_LONGINT));
         iqStore(at(DT_BOOLEAN, 2, 1), iqPairOperand(3, 4, DT_LONGINT));
         // The low dword of this constant is zero and the set bit lies in the high one; a test of
         // the low half alone would give false.
         iqStore(at(DT_BOOLEAN, 2, 1), iqImmOperand(int64_t{1} << 40, DT_LONGINT));
       },
       "mov ebx, eax\nor ebx, edx\nsetne bl\nmov byte ptr [esi+1], bl\n"
       "mov eax, ecx\nor eax, ebx\nsetne al\nmov byte ptr [esi+1], al\n"
       "mov eax, 1\nmov byte ptr [esi+1], al\n"},
  };
  for (const Case& c : cases) {
    begin();
    // Local labels are numbered from here, so the expected text of a case can start with .Lzx1
    // wherever the case stands in the list.
    x86State.localLabels = 0;
    // Set for all cases, so a 386 or 486 case does not leave its processor to the next one.
    cfgSetOption(CFG_OPT_CPU, c.cpu);
    c.queue(l1);
    EXPECT_EQ(flush(), c.expected) << c.what;
  }
}

// A memory form is one node: queued, it writes nothing but takes its labels,
// temporaries and constants then; flushed, it writes its lines with them,
// its closing jump left out when its label follows, its errors not again.
TEST_F(X86Queue, MemoryFormsTakeWhatTheyNeedWhenQueued) {
  Symbol* l1 = symAddLabelAnon();
  std::string n1 = name(l1);
  // Queues the 64-bit compare 1 < 2 with a jump to l1 when it holds. Both parts of the test use it
  // and differ in what follows the node.
  auto compare = [l1] {
    iqQueueForm(X86_OP_LT_INT64, nullptr, iqImmOperand(1, DT_LONGINT), iqImmOperand(2, DT_LONGINT), AST_OP_LT, l1);
  };
  // The second operand is in ecx and ebx, the first in eax and edx. Equal high dwords lead to the
  // unsigned setb on the low ones, unequal ones to the signed setl. The closing jnz is not part of
  // this string, as it depends on the next node.
  const std::string lines =
      "push ebx\nmov ecx, 2\nmov ebx, 0\nmov eax, 1\nmov edx, 0\ncmp edx, ebx\njne .Lzx1\ncmp eax, ecx\n"
      "setb al\njmp .Lzx2\n.Lzx1:\nsetl al\n.Lzx2:\npop ebx\ntest al, al\n";
  x86State.localLabels = 0;
  compare();
  // Checked before the flush: both labels are already numbered. The same check after the flush
  // shows that writing the node does not take new ones.
  EXPECT_EQ(x86State.localLabels, 2);
  ASSERT_NE(iqFirstNode(), nullptr);
  EXPECT_EQ(iqFirstNode()->cls, IQ_NODE_FORM);
  EXPECT_EQ(iqNextNode(iqFirstNode()), nullptr);
  // A return follows instead of the label, so the closing jump must be written.
  iqReturn(0);
  EXPECT_EQ(flush(), lines + "jnz " + n1 + "\nret 0\n");
  EXPECT_EQ(x86State.localLabels, 2);

  begin();
  x86State.localLabels = 0;
  compare();
  iqComment(" empty arm");
  iqLabel(l1);
  // Only the jump disappears; the test of al before it is still written.
  EXPECT_EQ(flush(), lines + "## empty arm\n" + n1 + ":\n");

  // A double through a pointer plus a constant: the constant goes through a
  // temporary of the block, taken when queued.
  begin();
  x86State.tempBytes = 0;
  IqOperand* sum = pointerTo(DT_DOUBLE, 4096, 0);
  // The destination and the left operand name the same address, as in x = x + 2.5, so 4096 is
  // loaded twice: once to read and once to store.
  iqQueueForm(X86_OP_ADD_FLOAT, sum, pointerTo(DT_DOUBLE, 4096, 0),
              iqImmOperand(std::bit_cast<int64_t>(2.5), DT_DOUBLE), AST_OP_ADD);
  // One double needs 8 bytes, reserved before any line is written.
  EXPECT_EQ(x86State.tempBytes, 8);
  std::string temp = "qword ptr [ebp" + x86TempSlot(8) + "]";
  // Asking for the same value and type again has to yield the constant that the node took, or the
  // name in the expected text would not match.
  std::string constant = symGetBackendName(symAllocFloatConst(2.5, DT_DOUBLE));
  EXPECT_EQ(flush(), "fld qword ptr [" + constant + "]\nfstp " + temp + "\nmov ecx, 4096\nfld qword ptr [ecx]\nfadd " +
                         temp + "\nmov ecx, 4096\nfstp qword ptr [ecx]\n");
  EXPECT_EQ(x86State.tempBytes, 8);

  // An operation the integer form does not know: reported once, when queued.
  begin();
  int32_t errors = diagGetErrorCount();
  // Capturing starts before the node is queued, since the message is expected at that moment and
  // not at the flush.
  testing::internal::CaptureStdout();
  iqQueueForm(X86_OP_ATAN2, pointerTo(DT_LONG, 64, 0), iqImmOperand(1, DT_LONG), iqImmOperand(2, DT_LONG),
              AST_OP_ATAN2);
  EXPECT_EQ(diagGetErrorCount(), errors + 1);
  flush();
  std::string message = testing::internal::GetCapturedStdout();
  // The count has not moved since the check before the flush.
  EXPECT_EQ(diagGetErrorCount(), errors + 1);
  EXPECT_NE(message.find("error 21"), std::string::npos) << message;
}

TEST_F(X86Queue, RegisterClaimsReadTheNodesSnapshot) {
  constexpr int64_t edx = 0, esi = 2, ecx = 3, ebx = 4, eax = 5;
  // A node filled in by hand and made current, because claims read their free registers from the
  // node being written. It is not in the queue, so a test can change the snapshot between two
  // claims.
  IqNode node{};
  node.cls = IQ_NODE_UNARY;
  iqContext.current = &node;
  iqContext.usedRegs[0] = 0;
  // Everything free: ebx is still refused while the procedure has not used it.
  node.freeRegs[0] = 0x3f;
  EXPECT_FALSE(x86ClaimReg(0, ebx));
  // A refused claim must leave no trace: a bit set here would mark ebx as used by the procedure.
  EXPECT_EQ(iqContext.usedRegs[0], 0u);
  EXPECT_TRUE(x86ClaimReg(0, ecx));
  // A successful claim also records the use, here bit 3, the value 8.
  EXPECT_EQ(iqContext.usedRegs[0], uint64_t{1} << ecx);
  // After inline assembly every register is used: the snapshot answers.
  iqInlineAsm("nop");
  EXPECT_TRUE(x86ClaimReg(0, ebx));
  // Gives 0x2f: everything is free except ebx, so the refusal now comes from the snapshot and no
  // longer from the used mask.
  node.freeRegs[0] = 0x3f & ~(uint64_t{1} << ebx);
  EXPECT_FALSE(x86ClaimReg(0, ebx));
  // The node's own operand keeps its register even where the snapshot has
  // it free (it dies at this node).
  IqOperand* v = iqRegOperand(eax, DT_UBYTE);
  // Operands are kept in the node as plain words, hence the cast. From here on eax belongs to the
  // current node.
  node.a1 = reinterpret_cast<IqWord>(v);
  node.freeRegs[0] = 0x3f;
  EXPECT_FALSE(x86ClaimReg(0, eax));
  EXPECT_EQ(x86FindScratchIntReg(v, true), ebx);
  EXPECT_EQ(x86FindFreeReg(0), ebx);
  // eax with the byte flag: ebx, ecx, edx in that order; with all of them
  // taken the last one, edx, for the caller to save.
  node.freeRegs[0] = uint64_t{1} << ecx;
  EXPECT_EQ(x86FindScratchIntReg(v, true), ecx);
  node.freeRegs[0] = uint64_t{1} << esi;
  // esi is free but has no byte register in 32-bit code, so it cannot serve a byte operation. The
  // result is a register that is not free, which the failing claim of edx confirms.
  EXPECT_EQ(x86FindScratchIntReg(v, true), edx);
  EXPECT_FALSE(x86ClaimReg(0, edx));
  // Without the byte flag the same snapshot offers esi.
  EXPECT_EQ(x86FindScratchIntReg(v, false), esi);
  node.freeRegs[0] = 0;
  // This search reports failure with -1, unlike the scratch search, which names a register even
  // when none is free.
  EXPECT_EQ(x86FindFreeReg(0), -1);
  // A pointer through ebx with its high part in edx skips both.
  IqOperand* p = iqPairOperand(ebx, edx, DT_LONGINT);
  p->kind = IR_VREGTYPE_PTR;
  p->indexVreg = iqRegOperand(ebx, DT_LONG);
  EXPECT_TRUE(x86OperandUsesReg(p, ebx));
  EXPECT_TRUE(x86OperandUsesReg(p, edx));
  EXPECT_FALSE(x86OperandUsesReg(p, eax));
  node.freeRegs[0] = (uint64_t{1} << ebx) | (uint64_t{1} << edx);
  // Only ebx and edx are free and the operand uses both, so the answer is again a register the
  // caller has to save.
  EXPECT_EQ(x86FindScratchIntReg(p, false), 1);  // edi: the last examined
  // The node is a local variable; the context must not keep pointing to it after the test.
  iqContext.current = nullptr;
}

// Operations without a handler are reported when flushed, one error for a node, and the flush
// carries on: the ret queued after them is still written.
TEST_F(X86Queue, EmptySlotReportsError21) {
  // x87 mode: the vector and reciprocal slots have no handler.
  int32_t errors = diagGetErrorCount();
  iqHorizontalAdd(of(DT_SINGLE));
  iqUnary(X86_OP_RCP, of(DT_SINGLE));
  x86WriteInsn("ret");
  testing::internal::CaptureStdout();
  std::string text = flush();
  std::string message = testing::internal::GetCapturedStdout();
  EXPECT_EQ(diagGetErrorCount(), errors + 2);
  EXPECT_NE(message.find("error 21"), std::string::npos) << message;
  EXPECT_EQ(text, "ret\n");
}

// Every module gets its own table: a module restarted in x87 mode after an
// SSE one writes the x87 forms, and the shared table never changes.
TEST_F(X86Queue, SsePatchGoesToTheModulesCopy) {
  // Remembered before any module starts in SSE mode, so a change to the shared table could be
  // noticed afterwards.
  const X86BinaryHandler x87Add = x86OpTable[X86_OP_ADD_FLOAT].binary;
  // Starts a new module in the given mode and returns its handler for the float add together with
  // the text of one such add. The option has to change between iqEnd() and iqInit(), since the
  // table is prepared by the latter.
  auto module = [this](int64_t fpu) {
    iqEnd();
    cfgSetOption(CFG_OPT_FPU, fpu);
    iqInit();
    begin();
    EXPECT_NE(iqContext.opTable, &x86OpTable);
    X86BinaryHandler add = (*iqContext.opTable)[X86_OP_ADD_FLOAT].binary;
    iqAdd(sseXmmOperand(1, true), sseXmmOperand(2, true));
    return std::pair{add, flush()};
  };
  // The order matters: the x87 module runs second, so anything the SSE patch left behind in a
  // shared place would show in its handler or its text.
  auto [sseAdd, sseText] = module(1);
  auto [x87Slot, x87Text] = module(0);
  EXPECT_NE(sseAdd, x87Add);
  EXPECT_EQ(x87Slot, x87Add);
  EXPECT_EQ(x86OpTable[X86_OP_ADD_FLOAT].binary, x87Add);
  EXPECT_EQ(sseText, "addss xmm1, xmm2\n");
  EXPECT_EQ(x87Text, "fadd st(0), st(2)\n");
  cfgSetOption(CFG_OPT_FPU, 0);
}

// Writes one recognisable line and ignores its operands, so the output shows whether and when the
// SSE handler ran the saved load.
void stubBoolLoad(IqOperand*, IqOperand*, int64_t) { x86WriteInsn("fild dword ptr [esp]"); }

// The patch applied twice keeps the x87 boolean load it saved the first
// time; the SSE handler runs it and then takes st(0) into the register.
TEST_F(X86Queue, SsePatchTwiceKeepsTheX87BoolLoad) {
  // Works on a copy, so neither the changed slot nor the patch reaches the shared table.
  X86OpTable table = x86OpTable;
  table[X86_OP_LOAD_FLOAT_FROM_BOOL].binary = stubBoolLoad;
  EXPECT_EQ(ssePatchOpTable(&table), -1);
  X86OpTable once = table;
  EXPECT_EQ(ssePatchOpTable(&table), -1);
  // Saving the slot a second time would have stored the SSE handler as the x87 one, and running it
  // would then lead back to itself.
  EXPECT_EQ(sseSavedLoadFloatFromBool(), stubBoolLoad);
  EXPECT_NE(table[X86_OP_LOAD_FLOAT_FROM_BOOL].binary, stubBoolLoad);
  for (size_t slot = 0; slot < table.size(); slot++)
    EXPECT_EQ(std::memcmp(&table[slot], &once[slot], sizeof(X86OpHandler)), 0) << "slot " << slot;
  // Slots that the patch has to leave alone, compared with the shared table and not with the
  // patched copy.
  for (X86Op untouched : {X86_OP_LOAD_BOOL_FROM_FLOAT, X86_OP_CONVFD2FS, X86_OP_FXCH, X86_OP_FPOP})
    EXPECT_EQ(std::memcmp(&table[untouched], &x86OpTable[untouched], sizeof(X86OpHandler)), 0) << untouched;
  // The table is put in place by hand, so the option can be changed after it without starting the
  // queue again.
  iqContext.opTable = &table;
  cfgSetOption(CFG_OPT_FPU, 1);
  iqLoad(sseXmmOperand(3, false), of(DT_BOOLEAN));
  EXPECT_EQ(flush(), "fild dword ptr [esp]\nsub esp, 8\nfstp qword ptr [esp]\nmovsd xmm3, qword ptr [esp]\nadd esp, 8\n");
  cfgSetOption(CFG_OPT_FPU, 0);
}

// SSE mode's scalar memory forms are form nodes: queued without a line,
// written when flushed; a form node of the same slot without the SSE bit
// goes to the x87 form handler the patch kept.
// SSE mode's stores into another class, which the flush reaches through a
// register of the destination's class instead: conversions between xmm
// registers and integer homes, 64-bit ones through the x87 stack.
TEST_F(X86Queue, SseStoresIntoAnotherClass) {
  // The module is started again, so that its table is the SSE one.
  iqEnd();
  cfgSetOption(CFG_OPT_FPU, 1);
  iqInit();
  struct Case {
    const char* what;
    // Functions instead of operands, because operands belong to the queue and must be made after
    // begin() has reset it for the case.
    IqOperand* (*dst)();
    IqOperand* (*src)();
    const char* lines;
  };
  // A ulong can exceed the signed 32-bit range, so it goes through a 64-bit integer: storing one
  // writes a qword and pops its low dword, and reading one pushes a zero as the high dword for
  // fild. A value such as 3000000000 therefore stays positive. A short is narrowed by packssdw,
  // which clamps to -32768 and 32767 instead of cutting bits off.
  const Case cases[] = {
      {"a long from a double", [] { return at(DT_LONG, 2, 4); }, [] { return sseXmmOperand(3, false); },
       "cvtsd2si eax, xmm3\nmov dword ptr [esi+4], eax\n"},
      {"a short from a single, saturated", [] { return at(DT_SHORT, 2, 4); }, [] { return sseXmmOperand(3, true); },
       "cvtps2dq xmm7, xmm3\npackssdw xmm7, xmm7\nmovd eax, xmm7\nmov word ptr [esi+4], ax\n"},
      {"a ubyte from a single", [] { return at(DT_UBYTE, 2, 4); }, [] { return sseXmmOperand(3, true); },
       "cvtss2si eax, xmm3\nmov byte ptr [esi+4], al\n"},
      {"a ulong from a double", [] { return at(DT_ULONG, 2, 4); }, [] { return sseXmmOperand(3, false); },
       "sub esp, 8\nmovlpd qword ptr [esp], xmm3\nfld qword ptr [esp]\nfistp qword ptr [esp]\n"
       "pop dword ptr [esi+4]\nadd esp, 4\n"},
      {"a ushort from a double", [] { return at(DT_USHORT, 2, 4); }, [] { return sseXmmOperand(3, false); },
       "cvtsd2si eax, xmm3\nmov word ptr [esi+4], ax\n"},
      {"a double from a long", [] { return at(DT_DOUBLE, 2, 8); }, [] { return iqRegOperand(3, DT_LONG); },
       "cvtsi2sd xmm7, ecx\nmovlpd qword ptr [esi+8], xmm7\n"},
      {"a single from a long in memory, read where it is", [] { return at(DT_SINGLE, 2, 8); },
       [] { return at(DT_LONG, 2, 4); }, "cvtsi2ss xmm7, dword ptr [esi+4]\nmovss dword ptr [esi+8], xmm7\n"},
      {"a single from a ubyte in memory, widened first", [] { return at(DT_SINGLE, 2, 8); },
       [] { return at(DT_UBYTE, 2, 4); },
       "movzx eax, byte ptr [esi+4]\ncvtsi2ss xmm7, eax\nmovss dword ptr [esi+8], xmm7\n"},
      {"a double from a ulong in memory", [] { return at(DT_DOUBLE, 2, 8); }, [] { return at(DT_ULONG, 2, 4); },
       "push 0\npush dword ptr [esi+4]\nfild qword ptr [esp]\nadd esp, 8\nfstp qword ptr [esi+8]\n"},
      {"a single from a ulong", [] { return at(DT_SINGLE, 2, 8); }, [] { return iqRegOperand(3, DT_ULONG); },
       "push 0\npush ecx\nfild qword ptr [esp]\nadd esp, 8\nfstp dword ptr [esi+8]\n"},
      {"a double from a longint pair", [] { return at(DT_DOUBLE, 2, 8); },
       [] { return iqPairOperand(5, 0, DT_LONGINT); },
       "push edx\npush eax\nfild qword ptr [esp]\nadd esp, 8\nfstp qword ptr [esi+8]\n"},
      {"a longint from a single", [] { return at(DT_LONGINT, 2, 8); }, [] { return sseXmmOperand(3, true); },
       "sub esp, 4\nmovss dword ptr [esp], xmm3\nfld dword ptr [esp]\nadd esp, 4\nfistp qword ptr [esi+8]\n"},
      {"a longint from a double in memory", [] { return at(DT_LONGINT, 2, 8); }, [] { return at(DT_DOUBLE, 2, 16); },
       "fld qword ptr [esi+16]\nfistp qword ptr [esi+8]\n"},
      {"a single from a longint in memory", [] { return at(DT_SINGLE, 2, 8); }, [] { return at(DT_LONGINT, 2, 16); },
       "fild qword ptr [esi+16]\nfstp dword ptr [esi+8]\n"},
  };
  for (const Case& c : cases) {
    begin();
    iqStore(c.dst(), c.src());
    EXPECT_EQ(flush(), c.lines) << c.what;
  }
  // Loads into a register of the other class.
  const Case loads[] = {
      {"a double register from a byte, widened first", [] { return sseXmmOperand(1, false); },
       [] { return at(DT_BYTE, 2, 4); }, "movsx eax, byte ptr [esi+4]\ncvtsi2sd xmm1, eax\n"},
      {"a single register from a ulong, in two halves", [] { return sseXmmOperand(1, true); },
       [] { return at(DT_ULONG, 2, 4); },
       "mov eax, dword ptr [esi+4]\nand eax, 0xFFFF\ncvtsi2ss xmm1, eax\nmov eax, dword ptr [esi+4]\n"
       "shr eax, 16\ncvtsi2ss xmm7, eax\nmulss xmm7, dword ptr [K]\naddss xmm1, xmm7\n"},
      {"a ulong register from a double, through 64 bits", [] { return iqRegOperand(0, DT_ULONG); },
       [] { return sseXmmOperand(3, false); },
       "sub esp, 8\nmovlpd qword ptr [esp], xmm3\nfld qword ptr [esp]\nfistp qword ptr [esp]\npop edx\n"
       "add esp, 4\n"},
      {"a short register from a single in memory, saturated", [] { return iqRegOperand(5, DT_SHORT); },
       [] { return at(DT_SINGLE, 2, 8); },
       "movss xmm7, dword ptr [esi+8]\ncvtps2dq xmm7, xmm7\npackssdw xmm7, xmm7\nmovd eax, xmm7\n"},
  };
  // The ulong load into a single register converts the low 16 bits and the high 16 bits apart,
  // scales the high part and adds both, so neither conversion sees a negative number.
  for (const Case& c : loads) {
    begin();
    iqLoad(c.dst(), c.src());
    // The constant's literal name is the module's own.
    std::string text = flush();
    // Puts K in place of the literal's name, as in ptr [Lt_0001] to ptr [K]: the name starts 5
    // characters after the match and runs up to the bracket. Texts without a literal are left as
    // they are.
    size_t k = text.find("ptr [Lt_");
    if (k != std::string::npos)
      text.replace(k + 5, text.find(']', k) - k - 5, "K");
    EXPECT_EQ(text, c.lines) << c.what;
  }
  cfgSetOption(CFG_OPT_FPU, 0);
}

TEST_F(X86Queue, SseFormsWriteWhenFlushed) {
  // The operands are made in the new module's queue: a destination 8
  // bytes above the source, both through a constant pointer.
  auto text = [this](int64_t fpu, X86Op slot, Dtype dst, Dtype src, int64_t word) {
    // Both a new module and a new body are needed for each call, as the mode may differ from the
    // previous one.
    iqEnd();
    cfgSetOption(CFG_OPT_FPU, fpu);
    iqInit();
    begin();
    // There is no right operand: negation and store take a single source. The last argument
    // carries the operation and, where set, the bit that selects the SSE form.
    iqQueueForm(slot, pointerTo(dst, 4096, 8), pointerTo(src, 4096, 0), nullptr, word);
    // The whole form is one node, however many lines it will write.
    EXPECT_EQ(iqContext.nodeCount, 1);
    return flush();
  };
  struct Case {
    const char* what;
    X86Op slot;
    Dtype dst, src;
    int64_t word;
    const char* lines;
  };
  // For the negation, all ones shifted left by 31 leave just the sign bit of each lane, and the
  // xor flips it; the widening to double comes after that. The address is loaded again for the
  // store, and the offset of 8 shows up in the destination alone.
  const Case cases[] = {
      {"negation of a single into a double", X86_OP_NEG_FLOAT, DT_DOUBLE, DT_SINGLE, kSseFormWord | AST_OP_NEG,
       "mov ecx, 4096\nmovss xmm0, dword ptr [ecx]\npcmpeqd xmm7, xmm7\npslld xmm7, 31\nxorps xmm0, xmm7\n"
       "mov ecx, 4096\ncvtss2sd xmm0, xmm0\nmovsd qword ptr [ecx+8], xmm0\n"},
      {"a double saturated into a short", X86_OP_STORE_INT32_FROM_FLOAT, DT_SHORT, DT_DOUBLE, kSseFormWord,
       "mov ecx, 4096\nmovsd xmm0, qword ptr [ecx]\ncvtpd2dq xmm7, xmm0\npackssdw xmm7, xmm7\nmovd eax, xmm7\n"
       "mov edx, 4096\nmov word ptr [edx+8], ax\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(1, c.slot, c.dst, c.src, c.word), c.lines) << c.what;
  // A plain float store in a patched slot: the x87 form's lines.
  std::string x87 = text(0, X86_OP_STORE_FLOAT_FROM_FLOAT, DT_SINGLE, DT_SINGLE, 0);
  // The slot is patched in this module, but without the SSE bit in the word the node must still
  // reach the x87 form.
  EXPECT_EQ(text(1, X86_OP_STORE_FLOAT_FROM_FLOAT, DT_SINGLE, DT_SINGLE, 0), x87);
  // Equal texts alone would not tell which form was written; the absence of xmm registers does.
  EXPECT_EQ(x87.find("xmm"), std::string::npos) << x87;
  cfgSetOption(CFG_OPT_FPU, 0);
}

}  // namespace
