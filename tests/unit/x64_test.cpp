// The 64-bit assembly back end: the assembler must accept what it writes, and
// a program built through it prints what the same program built through the
// C back end prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "test_support.h"
#include "x64.h"

namespace fs = std::filesystem;

namespace {

const fs::path kZqc = fs::path(ZQC_BINARY_DIR) / "zqc";

struct Built {
  int compileCode;
  std::string log;
  std::string output;
};

Built buildAndRun(const fs::path& dir, const std::string& name, const std::vector<std::string>& extra) {
  std::vector<std::string> args{kZqc.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {(dir / "prog.bas").string(), "-x", (dir / name).string()});
  std::string logFile = (dir / (name + ".log")).string();
  ToolOptions options;
  options.dir = dir.string();
  options.errFile = logFile;
  Built built{runTool(args, logFile, options), "", ""};
  built.log = readFile(logFile);
  if (built.compileCode != 0)
    return built;
  std::string outFile = (dir / (name + ".out")).string();
  runTool({(dir / name).string()}, outFile, options);
  built.output = readFile(outFile);
  return built;
}

class X64Program : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zqc-x64-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& source) { std::ofstream(dir / "prog.bas") << source; }
  fs::path dir;
};

struct SameOutputCase {
  const char* what;
  const char* source;
};

const SameOutputCase sameOutputCases[] = {
    {"narrow integer types wrap and extend by their sign",
     "DIM b AS BYTE = -100\nDIM ub AS UBYTE = 200\nDIM s AS SHORT = -30000\nDIM ul AS ULONG = 4000000000\n"
     "PRINT b + 1; ub + 1; s - 1; ul \\ 3\nub = ub + 100\nb = b - 100\nPRINT ub; b\n"},
    {"unsigned compares and division, shifts masked to the width",
     "DIM ul AS ULONG = 4000000000\nDIM l AS LONG = -5\nDIM li AS LONGINT = 9000000000\n"
     "PRINT ul > 1; l < 0; li * 2; l SHL 33; -17 MOD 5; -17 \\ 5; l SHR 1\n"},
    {"literal bytes that need escaping in assembler text",
     "PRINT \"quote\"\"s \\ and\ttab\"\nPRINT \"\"\nPRINT \"#NO\"\n"},
    {"floating-point arithmetic, compares and conversions",
     "DIM d AS DOUBLE = 1.5\nDIM f AS SINGLE = 0.25\nDIM i AS INTEGER\n"
     "i = d * 3\nPRINT d + f; d / 4; -d; i; d > f; f = 0.25\nf = f * 2\nPRINT f; CINT(2.5); CINT(3.5)\n"},
    {"nested loops with exits and a sparse SELECT CASE",
     "DIM i AS INTEGER, j AS INTEGER, n AS INTEGER\nFOR i = 1 TO 5\n  FOR j = 1 TO 5\n"
     "    IF j > i THEN EXIT FOR\n    n += j\n  NEXT\nNEXT\nPRINT n\n"
     "FOR i = 0 TO 12 STEP 3\n  SELECT CASE i\n  CASE 0: PRINT \"a\"\n  CASE 3, 6: PRINT \"b\"\n"
     "  CASE 9 TO 11: PRINT \"c\"\n  CASE ELSE: PRINT \"d\"\n  END SELECT\nNEXT\n"},
    {"more arguments than registers, integers and floats mixed",
     "FUNCTION Many(BYVAL a AS INTEGER, BYVAL b AS DOUBLE, BYVAL c AS INTEGER, BYVAL d AS INTEGER, _\n"
     "  BYVAL e AS INTEGER, BYVAL f AS INTEGER, BYVAL g AS INTEGER, BYVAL h AS INTEGER, BYVAL x1 AS DOUBLE, _\n"
     "  BYVAL x2 AS DOUBLE, BYVAL x3 AS DOUBLE, BYVAL x4 AS DOUBLE, BYVAL x5 AS DOUBLE, BYVAL x6 AS DOUBLE, _\n"
     "  BYVAL x7 AS DOUBLE, BYVAL x8 AS SINGLE, BYVAL last AS BYTE) AS DOUBLE\n"
     "  RETURN a + b * 10 + c + d + e + f + g * 100 + h * 1000 + x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 * 2 + last\n"
     "END FUNCTION\nPRINT Many(1, 2.5, 3, 4, 5, 6, 7, 8, 0.5, 0.25, 1, 2, 3, 4, 5, 1.5, -9)\n"},
    {"structures by value: register pairs, mixed classes and memory",
     "TYPE II\n  a AS INTEGER\n  b AS INTEGER\nEND TYPE\nTYPE ID\n  a AS LONG\n  d AS DOUBLE\nEND TYPE\n"
     "TYPE Big\n  v(0 TO 4) AS INTEGER\nEND TYPE\n"
     "FUNCTION Sum3(BYVAL p AS II, BYVAL q AS ID, BYVAL r AS Big) AS DOUBLE\n"
     "  p.a = 0\n  r.v(0) = 100\n  RETURN p.b + q.a + q.d + r.v(0) + r.v(4)\nEND FUNCTION\n"
     "FUNCTION Mk(BYVAL x AS LONG) AS ID\n  DIM t AS ID\n  t.a = x: t.d = x / 8\n  RETURN t\nEND FUNCTION\n"
     "DIM p AS II, q AS ID, r AS Big\np.a = 1: p.b = 2: q.a = 3: q.d = 0.5: r.v(0) = 7: r.v(4) = 9\n"
     "PRINT Sum3(p, q, r); p.a; r.v(0); Mk(3).a; Mk(3).d\n"},
    {"recursion keeps each frame's values",
     "FUNCTION Ack(BYVAL m AS INTEGER, BYVAL n AS INTEGER) AS INTEGER\n"
     "  IF m = 0 THEN RETURN n + 1\n  IF n = 0 THEN RETURN Ack(m - 1, 1)\n"
     "  RETURN Ack(m - 1, Ack(m, n - 1))\nEND FUNCTION\nPRINT Ack(2, 3)\n"},
};

TEST_F(X64Program, PrintsWhatTheCBackEndPrints) {
  if (!haveGcc())
    GTEST_SKIP() << "gcc";
  for (const SameOutputCase& c : sameOutputCases) {
    SCOPED_TRACE(c.what);
    write(c.source);
    Built viaC = buildAndRun(dir, "via_c", {});
    ASSERT_EQ(viaC.compileCode, 0) << viaC.log;
    Built viaAsm = buildAndRun(dir, "via_asm", {"-gen", "gas64"});
    ASSERT_EQ(viaAsm.compileCode, 0) << viaAsm.log;
    EXPECT_EQ(viaAsm.output, viaC.output);
    EXPECT_FALSE(viaAsm.output.empty());
  }
}

TEST(X64Text, FloatConstantsAndPowersOfTwo) {
  EXPECT_EQ(x64FloatText(0.1, DT_DOUBLE, true), ".quad 0x3FB999999999999A # DBL=0.1");
  EXPECT_EQ(x64FloatText(0.1, DT_SINGLE, false), "0x3DCCCCCD # SNG=0.1");
  const std::pair<int64_t, int64_t> pow2[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {6, 8}, {16, 16}, {17, 32}};
  for (auto [n, expected] : pow2)
    EXPECT_EQ(x64NextPow2(n), expected) << n;
}

// The line writer with a fresh body buffer and register state.
class X64Lines : public ::testing::Test {
protected:
  void SetUp() override {
    x64StateInit();
    x64State.sysV = true;
    x64State.buffer = X64_BUF_BODY;
    x64State.indent = 1;
    x64RegsModuleBegin();
    x64PeepholeReset();
  }
  void TearDown() override { x64StateInit(); }
};

struct PeepholeCase {
  const char* what;
  std::vector<std::string> lines;  // "|" stands for an empty line (mode 1) between them
  const char* body;
};

const PeepholeCase peepholeCases[] = {
    {"rule 0: a move onto itself", {"mov rcx, rcx"}, "   #O0mov rcx, rcx\n"},
    {"rule 1: the value moved back", {"mov rax, rbx", "mov rbx, rax"}, "   mov rax, rbx\n   #O1 mov rbx, rax\n"},
    {"rule 2: the intermediate register bypassed",
     {"mov rax, rbx", "mov rcx, rax"},
     "#O2mov rax, rbx\n   #O2mov rcx, rax\n   mov rcx, rbx #Optim 2\n"},
    {"rule 2: a store and its reload keep the store",
     {"mov QWORD PTR -8[rbp], r11", "mov r10, QWORD PTR -8[rbp]"},
     "   mov QWORD PTR -8[rbp], r11\n   #O2mov r10, QWORD PTR -8[rbp]\n   mov r10, r11 #Optim 2\n"},
    {"rule 3: an xmm value moved on", {"movq rax, xmm0", "mov rcx, rax"},
     "#O3movq rax, xmm0\n   #O3mov rcx, rax\n   movq rcx, xmm0 #Optim 3\n"},
    {"rule 4: a store through a lea", {"lea rax, [rbp-8]", "mov QWORD PTR [rax], 5"},
     "#O4lea rax, [rbp-8]\n   #O4mov QWORD PTR [rax], 5\n   mov QWORD PTR [rbp-8], 5 #Optim 4\n"},
    {"rule 5: a lea moved on", {"lea rax, [rbp-8]", "mov rcx, rax"},
     "#O5lea rax, [rbp-8]\n   #O5mov rcx, rax\n   lea rcx, [rbp-8] #Optim 5\n"},
    {"rule 6: a load moved on", {"mov rax, QWORD PTR [rbp-8]", "mov rcx, rax"},
     "#O6mov rax, QWORD PTR [rbp-8]\n   #O6mov rcx, rax\n   mov rcx, QWORD PTR [rbp-8] #Optim 6\n"},
    {"rule 6 leaves movsd of memory alone", {"movsd xmm1, QWORD PTR [rbp-8]", "movq rcx, xmm1"},
     "   movsd xmm1, QWORD PTR [rbp-8]\n   movq rcx, xmm1\n"},
    {"rule 7: a load through a lea", {"lea rax, [rbp-8]", "mov rcx, [rax]"},
     "#O7lea rax, [rbp-8]\n   #O7mov rcx, [rax]\n   mov rcx, [rbp-8] #Optim 7\n"},
    {"rule 9: a jump to the next line", {"jmp .L1", ".L1:"}, "#O9jmp .L1\n   .L1:\n"},
    {"rule 10: a jump through a loaded register", {"mov rax, rbx", "jmp rax"},
     "#10mov rax, rbx\n   #10jmp rax\n   jmp rbx #Optim 10\n"},
    {"rule 13: a compare of a copied register", {"mov rax, rbx", "cmp rax, 5"},
     "#13mov rax, rbx\n   #13cmp rax, 5\n   cmp rbx, 5 #Optim 13\n"},
    {"rule 14: a compare with a loaded value", {"mov rax, QWORD PTR [rbp-8]", "cmp rbx, rax"},
     "#14mov rax, QWORD PTR [rbp-8]\n   #14cmp rbx, rax\n   cmp rbx, QWORD PTR [rbp-8] #Optim 14\n"},
    {"rule 15: scalar arithmetic from memory", {"movsd xmm1, QWORD PTR [rbp-8]", "addsd xmm0, xmm1"},
     "#15movsd xmm1, QWORD PTR [rbp-8]\n   #15addsd xmm0, xmm1\n   addsd xmm0, QWORD PTR [rbp-8] #Optim 15\n"},
    {"rule 16: a 32-bit value into an xmm register", {"mov eax, ebx", "movd xmm0, eax"},
     "#16mov eax, ebx\n   #16movd xmm0, eax\n   movd xmm0, ebx #Optim 16\n"},
    {"chains: the rewritten line is held in turn", {"mov rax, rbx", "mov rcx, rax", "mov rdx, rcx"},
     "#O2mov rax, rbx\n   #O2mov rcx, rax\n#O2mov rcx, rbx #Optim 2\n   #O2mov rdx, rcx\n   mov rdx, rbx #Optim 2\n"},
    {"movzx is never rewritten", {"mov rax, rbx", "movzx ecx, al"}, "   mov rax, rbx\n   movzx ecx, al\n"},
    {"an empty line between two moves", {"mov rax, rbx", "|", "mov rcx, rax"},
     "   mov rax, rbx\n   \n   mov rcx, rax\n"},
    {"a jump through a lea's register is not folded", {"lea rax, [rbp-8]", "jmp rax"},
     "   lea rax, [rbp-8]\n   jmp rax\n"},
};

TEST_F(X64Lines, PeepholeRewritesAsItsRulesSay) {
  if (!x64PeepholeEnabled())
    GTEST_SKIP() << "peephole switched off";
  for (const PeepholeCase& c : peepholeCases) {
    SCOPED_TRACE(c.what);
    x64State.bodyText.clear();
    x64PeepholeReset();
    for (const std::string& line : c.lines)
      x64EmitLine(line == "|" ? "" : line, line == "|" ? 1 : 2);
    EXPECT_EQ(x64State.bodyText, c.body);
  }
}

struct TrackCase {
  const char* what;
  const char* line;
  std::vector<X64Reg> taken;  // registers holding a value before the line
  std::vector<X64Reg> freed;  // of these, the ones free afterwards
};

const TrackCase trackCases[] = {
    {"a load keeps its destination and frees the base", "mov rcx, QWORD PTR [rbx]", {X64_RCX, X64_RBX}, {X64_RBX}},
    {"a store frees both", "mov QWORD PTR [rbx], rcx", {X64_RCX, X64_RBX}, {X64_RBX, X64_RCX}},
    {"an addition keeps its destination", "add rcx, rdx", {X64_RCX, X64_RDX}, {X64_RDX}},
    {"a 32-bit clear keeps the register", "xor ecx, ecx", {X64_RCX}, {}},
    {"a memory increment frees the base", "inc QWORD PTR [r12]", {X64_R12}, {X64_R12}},
    {"a register increment is not examined", "inc r12", {X64_R12}, {}},
    {"idiv does not free rdi", "idiv r8", {X64_RDI, X64_R8}, {X64_R8}},
    {"cvtsi2sd does not free rsi", "cvtsi2sd xmm0, rax", {X64_RSI}, {}},
    {"a register name inside a symbol does not count", "call label_rdi", {X64_RDI}, {}},
    {"8-bit names count", "mov BYTE PTR [rbp-8], r9b", {X64_R9}, {X64_R9}},
    {"a label changes nothing", ".Lrbx:", {X64_RBX}, {}},
};

TEST_F(X64Lines, TrackerFreesTheRegistersALineReads) {
  for (const TrackCase& c : trackCases) {
    SCOPED_TRACE(c.what);
    x64RegsModuleBegin();
    for (X64Reg r : c.taken)
      x64RegState[r] = 100 + r;
    x64TrackRegisters(c.line);
    for (X64Reg r : c.taken) {
      bool freed = std::find(c.freed.begin(), c.freed.end(), r) != c.freed.end();
      EXPECT_EQ(x64RegState[r], freed ? X64_REG_FREE : 100 + r) << x64RegNames64[r];
    }
  }
}

TEST_F(X64Lines, TrackerNotesTheComparedRegister) {
  x64RegState[X64_RBX] = 7;
  x64TrackRegisters("cmp rbx, 5");
  EXPECT_EQ(x64RegState[X64_RBX], X64_REG_FREE);
  EXPECT_EQ(x64State.cmpReg, X64_RBX);
  EXPECT_EQ(x64State.cmpVreg, 7);
  EXPECT_EQ(x64State.cmpCountdown, 2);
}

TEST_F(X64Lines, AllocationOrderRoundRobinAndSpills) {
  const X64Reg order[] = {X64_R11, X64_R10, X64_R8,  X64_R9,  X64_RDX, X64_RCX, X64_R12,
                          X64_R13, X64_R14, X64_R15, X64_RBX, X64_RDI, X64_RSI};
  for (int32_t i = 0; i < 13; i++)
    EXPECT_EQ(x64AllocReg(i, -1), order[i]) << i;
  EXPECT_EQ(x64State.usedRegs & (1u << X64_RAX), 0u);
  // Full: the victim goes to a fresh slot and comes back on demand.
  X64Reg victim = x64AllocReg(13, -1);
  int32_t evicted = -1;
  for (int32_t i = 0; i < 13; i++)
    if (x64FindReg(i) == X64_KREG_XXX)
      evicted = i;
  ASSERT_GE(evicted, 0);
  EXPECT_EQ(victim, order[evicted]);
  EXPECT_NE(x64State.bodyText.find("mov QWORD PTR -8[rbp], " + std::string(x64RegNames64[victim])),
            std::string::npos);
  x64RegState[X64_R9] = X64_REG_FREE;
  EXPECT_EQ(x64RegOfVreg(evicted), X64_R9);
  EXPECT_NE(x64State.bodyText.find("mov r9, QWORD PTR -8[rbp]"), std::string::npos);
}

}  // namespace
