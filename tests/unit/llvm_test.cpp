// The LLVM IR back end: string escaping and constant texts directly, and
// small programs compiled with -gen llvm whose IR must hold the expected
// lines, pass llc and run with the expected output.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "backend/llvm/llvm.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

TEST(LlvmLiteral, NarrowEscapes) {
  struct Case {
    std::string bytes;
    int64_t count;
    const char* expected;
  };
  const Case cases[] = {
      {"a\"b\\c", 6, "a\\22b\\5Cc\\00"},          // quote, backslash, NUL
      {std::string("x\ny\0z", 5), 5, "x\\0Ay\\00z"},  // line feed, inner NUL
      {"\xC8", 1, "\\C8"},                        // byte above 126
      {"abcdef", 3, "abc"},                       // cut to count
      {"ab", 5, "ab\\00\\00\\00"},                // padded to count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    llvmEmitZStringLiteral(out, c.count, c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(LlvmLiteral, WideEscapes) {
  struct Case {
    std::u32string chars;
    int64_t count, width;
    const char* expected;
  };
  const Case cases[] = {
      {U"A", 1, 2, "A\\00"},
      {U"A", 1, 4, "A\\00\\00\\00"},
      {U"\u263A", 1, 2, "\\3A\\26"},
      {U"\u263A", 1, 4, "\\3A\\26\\00\\00"},
      {U"\"", 2, 2, "\\22\\00\\00\\00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    llvmEmitWStringLiteral(out, c.count, c.chars.data(), static_cast<int64_t>(c.chars.size()), c.width);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(LlvmLiteral, FloatConstantsAreExactBits) {
  EXPECT_EQ(llvmEmitConstFloat(1.5), "0x3FF8000000000000");
  EXPECT_EQ(llvmEmitConstFloat(-0.0), "0x8000000000000000");
  EXPECT_EQ(llvmEmitConstFloat(2.5), "0x4004000000000000");
  EXPECT_EQ(llvmEmitConstFloat(std::bit_cast<double>(uint64_t(0x0123456789ABCDEF))), "0x0123456789ABCDEF");
}

TEST(LlvmLiteral, DecimalTextsAtDigitBoundaries) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},         {7, "7"},           {9, "9"},
      {10, "10"},       {99, "99"},         {100, "100"},
      {1009, "1009"},   {-1, "-1"},         {-100, "-100"},
      {INT64_MAX, "9223372036854775807"},   {INT64_MIN, "-9223372036854775808"},
  };
  for (auto [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(llvmEmitConstInt(value), text);
    IrVreg reg{};
    reg.kind = IR_VREGTYPE_REG;
    reg.dtype = DT_INTEGER;
    reg.regNum = value;
    EXPECT_EQ(llvmEmitOperandText(&reg), std::string("%vr") + text);
  }
}

// The echo comments show a floating-point constant as printf's %.17g does.
TEST(LlvmLiteral, EchoedFloatsReadAsPrintfWrites) {
  const double cases[] = {0.0,     -0.0,    0.1,    1.5,     -2.75, 1e300, 123456789012345678.0,
                          5e-324,  1e-5,    1e16,   1e17,    0.375, HUGE_VAL, -HUGE_VAL, NAN};
  for (double x : cases) {
    char expected[40];
    std::snprintf(expected, sizeof expected, "%.17g", x);
    SCOPED_TRACE(expected);
    IrVreg imm{};
    imm.kind = IR_VREGTYPE_IMM;
    imm.dtype = DT_DOUBLE;
    imm.value = std::bit_cast<int64_t>(x);
    EXPECT_EQ(llvmEmitVregText(&imm), expected);
  }
}

// A plain type's text is kept per file: it follows the pointer size the
// writer is set up for, at every pointer depth.
TEST(LlvmType, PlainTypeTextsFollowThePointerSize) {
  Dtype deep = DT_INTEGER;
  for (int i = 0; i < 5; i++)
    deep = dtypeAddrOf(deep);
  for (bool is64 : {true, false, true}) {
    SCOPED_TRACE(is64);
    llvmEmitTypeNamesInit(is64);
    std::string integer = is64 ? "i64" : "i32";
    EXPECT_EQ(llvmEmitTypeName(DT_INTEGER, nullptr), integer);
    EXPECT_EQ(llvmEmitTypeName(dtypeAddrOf(DT_UINTEGER), nullptr), integer + "*");
    EXPECT_EQ(llvmEmitTypeName(deep, nullptr), integer + "*****");
    EXPECT_EQ(llvmEmitTypeName(DT_ANY, nullptr), "void");
    EXPECT_EQ(llvmEmitTypeName(dtypeAddrOf(DT_ANY), nullptr), "i8*");
    EXPECT_EQ(llvmEmitTypeName(dtypeAddrOf(DT_DOUBLE), nullptr), "double*");
  }
}

// Every line form keeps its bytes whatever the length of its parts (the
// short copies, a line past the line buffer) and the indent (past the eight
// tabs stored at once); an empty line carries no indent.
TEST(LlvmOutput, LinesKeepTheirBytesAtEveryLength) {
  std::string parts[3];
  for (int64_t indent : {0, 1, 2, 9}) {
    for (size_t length = 0; length <= 1200; length = length < 20 ? length + 1 : length * 3) {
      SCOPED_TRACE(testing::Message() << "indent " << indent << ", length " << length);
      for (size_t i = 0; i < 3; i++) {
        parts[i].clear();
        for (size_t n = 0; n < length + i; n++)
          parts[i] += static_cast<char>('a' + (n + i) % 26);
      }
      std::string tabs(static_cast<size_t>(indent), '\t');
      std::string joined = parts[0] + parts[1] + parts[2];
      llvmEmitCtxInit();
      llvmCtx.section = LLVM_SECT_BODY;
      llvmCtx.indent = indent;
      llvmEmitWriteParts({parts[0], parts[1], parts[2]});
      llvmEmitWriteParts({"", ""});
      llvmEmitWriteLine(parts[2]);
      llvmEmitEchoParts({parts[0], parts[1], parts[2]});
      llvmEmitWriteComment(parts[1]);
      llvmEmitEchoOp(parts[0]);
      std::string expected = tabs + joined + "\n" + "\n" + tabs + parts[2] + "\n" + "\n" + tabs + "; " + joined +
                             "\n" + tabs + "; " + parts[1] + "\n" + "\n" + tabs + "; " + parts[0] + "\n";
      EXPECT_EQ(llvmCtx.bodyText, expected);
    }
  }
  llvmEmitCtxInit();
}

// ---- programs through llc ---------------------------------------------------

struct Program {
  const char* name;
  const char* source;
  std::vector<std::string> irLines;  // each must appear in the .ll file
  const char* output;
  const char* target = nullptr;  // -target, when its runtime is laid out
  int64_t phis = -1;             // phi instructions in the .ll file, when set
};

bool haveRuntime(const char* target) {
  return std::ifstream(std::string(ZQC_BINARY_DIR) + "/lib/" + target + "/libzq.a").good();
}

bool haveLlc() {
  static const bool found = toolRuns("llc");
  return found;
}

class LlvmProgram : public testing::TestWithParam<Program> {};

TEST_P(LlvmProgram, IrPassesLlcAndRuns) {
  if (!haveLlc() || !haveGcc())
    ZQC_SKIP_WITHOUT("llc and gcc");
  const Program& p = GetParam();
  if (p.target != nullptr && !haveRuntime(p.target))
    ZQC_SKIP_WITHOUT("the runtime for " << p.target);
  std::string base = testTempPath("llvm", p.name);
  RemovedAtEnd files{base, {".bas", ".ll", ".log", ".out", ".o", ""}};
  {
    std::ofstream(base + ".bas") << p.source;
  }
  std::string zqc = std::string(ZQC_BINARY_DIR) + "/zqc";
  std::vector<std::string> args = {zqc, "-gen", "llvm"};
  if (p.target != nullptr)
    args.insert(args.end(), {"-target", p.target});
  auto with = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> all = args;
    all.insert(all.end(), more);
    return all;
  };
  ASSERT_EQ(runTool(with({"-R", base + ".bas"}), base + ".log"), 0) << readFile(base + ".log");
  std::string ir = readFile(base + ".ll");
  for (const std::string& line : p.irLines)
    EXPECT_NE(ir.find(line), std::string::npos) << "missing: " << line << "\n" << ir;
  if (p.phis >= 0) {
    int64_t phis = 0;
    for (size_t at = ir.find(" = phi "); at != std::string::npos; at = ir.find(" = phi ", at + 1))
      phis++;
    EXPECT_EQ(phis, p.phis) << ir;
  }
  ASSERT_EQ(runTool(with({base + ".bas", "-x", base}), base + ".log"), 0) << readFile(base + ".log");
  ASSERT_EQ(runTool({base}, base + ".out"), 0);
  EXPECT_EQ(readFile(base + ".out"), p.output);
}

const Program programs[] = {
    {"escapes",
     "DIM s AS STRING = \"say \"\"hi\"\" \\ ok\"\nPRINT s\n",
     {"c\"say \\22hi\\22 \\5C ok\\00\""},
     "say \"hi\" \\ ok\n"},
    {"records",
     "TYPE HDR FIELD = 1\n  a AS BYTE\n  b AS LONG\nEND TYPE\n"
     "TYPE REC\n  n AS ZSTRING * 11\n  h AS HDR\nEND TYPE\n"
     "DIM r AS REC\nr.n = \"abc\"\nr.h.b = 70000\nPRINT r.n; r.h.b; LEN(HDR)\n",
     {"%HDR = type <{ i8, i32 }>", "%REC = type { [11 x i8], [1 x i8], %HDR, [3 x i8] }"},
     "abc 70000 5\n"},
    {"static_array",
     "DIM SHARED a(1 TO 3) AS LONG = {1, 2, 3}\nDIM SHARED f AS SINGLE = 0.1\nPRINT a(1) + a(2) + a(3); f\n",
     {"global [3 x i32] [ i32 1, i32 2, i32 3 ]", "global float 0x3FB99999A0000000"},
     " 6 0.1\n"},
    {"switch",
     "DIM i AS INTEGER\nFOR i = 0 TO 4\n  SELECT CASE AS CONST i\n  CASE 1: PRINT \"one\";\n"
     "  CASE 3: PRINT \"three\";\n  CASE ELSE: PRINT \"-\";\n  END SELECT\nNEXT\nPRINT\n",
     {"switch i64"},
     "-one-three-\n"},
    {"floats_and_unsigned",
     "DIM d AS DOUBLE = 2.5\nDIM u AS ULONG = 4000000000\nDIM b AS UBYTE = 200\n"
     "PRINT CLNG(d * 3); u \\ 3; u > 1; b + 100; -d; SQR(d)\n"
     "DIM v AS ULONGINT = u\nPRINT v \\ 3; v > 1; v SHR 1\n",
     {"udiv i64", "icmp ugt i64", "lshr i64", "@llvm.sqrt.f64", "@llvm.nearbyint.f64"},
     " 8 1333333333-1 300-2.5 1.58113883008419\n 1333333333-1 2000000000\n"},
    // Module constructors and destructors, a record returned through a
    // hidden pointer, a static local, a call through a procedure pointer.
    {"procs",
     "TYPE PT\n  x AS LONG\n  y AS DOUBLE\nEND TYPE\n"
     "SUB setup() CONSTRUCTOR\n  PRINT \"ctor\"\nEND SUB\n"
     "SUB finish() DESTRUCTOR\n  PRINT \"dtor\"\nEND SUB\n"
     "FUNCTION mk(a AS LONG) AS PT\n  DIM p AS PT\n  p.x = a: p.y = a / 4\n  RETURN p\nEND FUNCTION\n"
     "FUNCTION counter() AS LONG\n  STATIC c AS LONG\n  c += 1\n  RETURN c\nEND FUNCTION\n"
     "FUNCTION twice(BYVAL v AS LONG) AS LONG\n  RETURN v * 2\nEND FUNCTION\n"
     "DIM q AS PT = mk(6)\nPRINT q.x; q.y\nPRINT counter(); counter(); counter()\n"
     "DIM f AS FUNCTION(BYVAL v AS LONG) AS LONG = @twice\nPRINT f(21)\n",
     {"@llvm.global_ctors = appending global [1 x { i32, void ()*, i8* }]", "@llvm.global_dtors"},
     "ctor\n 6 1.5\n 1 2 3\n 42\ndtor\n"},
    // A slot declared inside a loop body is made once per call: 20 MB of
    // slots would overflow the stack.
    {"slot_in_loop",
     "SUB work()\n  DIM i AS LONG, n AS LONG\n  FOR i = 1 TO 200000\n    IF i > 0 THEN\n"
     "      DIM t AS ZSTRING * 100\n      t = \"ab\"\n      n = n + LEN(t)\n    END IF\n  NEXT\n"
     "  PRINT n\nEND SUB\nwork\n",
     {},
     " 400000\n"},
    // On 32-bit x86 the variadic arguments lie in memory after the last
    // named one; VA_FIRST points at them through llvm.va_start.
    {"va_first_32",
     "FUNCTION total CDECL (count AS LONG, ...) AS LONG\n  DIM p AS LONG PTR = VA_FIRST()\n  DIM t AS LONG\n"
     "  FOR i AS INTEGER = 0 TO count - 1\n    t += p[i]\n  NEXT\n  RETURN t\nEND FUNCTION\n"
     "PRINT total(3, 10, 20, 30); total(0)\n",
     {"target triple = \"i686-pc-linux-gnu\"", "call void @llvm.va_start("},
     " 60 0\n",
     "linux-x86"},
    // Bytes and lengths of a local and of array elements are read from
    // their descriptors, each with the routine as the way out (one phi
    // apiece); a parameter's and a temporary's go to the routine alone.
    {"own_descriptor_reads",
     "SUB show(BYREF p AS STRING)\n  DIM s AS STRING = \"hi\"\n  DIM w(1) AS STRING\n  w(1) = \"x\" & CHR(255)\n"
     "  FOR i AS LONG = 0 TO 3\n"
     "    PRINT ASC(s, i); ASC(w(i AND 1), i); ASC(p, i); ASC(p & s, i); (MID(w(1), i, 1) = \"x\")\n  NEXT\n"
     "  PRINT LEN(s); LEN(w(1)); LEN(p)\nEND SUB\nshow \"ab\"\n",
     {"getelementptr %ZQSTRING, %ZQSTRING* %S.1, i32 0, i32 1", "call i32 @zq_ASC( %ZQSTRING* %S.1, i64 ",
      " = phi i64 [ "},
     " 0 0 0 0 0\n 104 120 97 97-1\n 105 0 98 98 0\n 0 0 0 104 0\n 2 2 2\n",
     nullptr,
     5},
};

INSTANTIATE_TEST_SUITE_P(Cases, LlvmProgram, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<Program>& info) { return info.param.name; });

// -g: gdb stops at a line of the .bas and the backtrace names the procedures.
TEST(LlvmDebugInfo, GdbBreaksAtSourceLine) {
  if (!haveLlc() || !haveGcc())
    ZQC_SKIP_WITHOUT("llc and gcc");
  if (!toolRuns("gdb"))
    ZQC_SKIP_WITHOUT("gdb");
  std::string base = testTempPath("llvm", "gdb");
  RemovedAtEnd files{base, {".bas", ".log", ".out", ""}};
  {
    std::ofstream(base + ".bas") << "FUNCTION add(a AS LONG, b AS LONG) AS LONG\n"
                                    "  DIM r AS LONG\n"
                                    "  r = a + b\n"
                                    "  RETURN r\n"
                                    "END FUNCTION\n"
                                    "SUB report(n AS LONG)\n"
                                    "  PRINT add(n, 2)\n"
                                    "END SUB\n"
                                    "report(40)\n";
  }
  std::string zqc = std::string(ZQC_BINARY_DIR) + "/zqc";
  ASSERT_EQ(runTool({zqc, "-gen", "llvm", "-g", base + ".bas", "-x", base}, base + ".log"), 0)
      << readFile(base + ".log");
  ASSERT_EQ(runTool({"gdb", "-batch", "-nx", "-ex", "break " + base.substr(base.rfind('/') + 1) + ".bas:3", "-ex", "run", "-ex", "bt", base},
                    base + ".out"),
            0);
  std::string out = readFile(base + ".out");
  // The frames show their parameters.
  EXPECT_NE(out.find("#0  ADD (A=40, B=2) at " + base + ".bas:3"), std::string::npos) << out;
  EXPECT_NE(out.find("in REPORT (N=40) at " + base + ".bas:7"), std::string::npos) << out;
  EXPECT_NE(out.find("in main (__ZQ_ARGC__=1, __ZQ_ARGV__=0x"), std::string::npos) << out;
  EXPECT_NE(out.find(base + ".bas:9"), std::string::npos) << out;
}

}  // namespace

namespace {

Symbol* plainProc(const std::string& name) {
  Symbol* proc = symNew(SYM_NEW_KEEPCASE, nullptr, symGlobalList(), nullptr, SYM_PROC, name, nullptr, DT_ANY,
                        nullptr, 0, 0);
  proc->proc.realDtype = DT_ANY;
  proc->proc.callConv = CALLCONV_CDECL;
  proc->proc.paramList.owner = proc;
  proc->proc.localList.owner = proc;
  proc->stats = SYM_STATS_QUEUED;
  return proc;
}

// A fresh 64-bit Linux configuration with the LLVM writer selected, writing
// to file.
bool selectLlvmWriting(const std::string& file) {
  cfgSetDefaults();
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
  cfgSetOption(CFG_OPT_CPU, CFG_CPU_X86_64);
  cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_LLVM);
  cfgRefreshTarget();
  diagInit();
  symInit(true);
  bool selected = irSelectBackend();
  cfgEnv.backendOutputName = file;
  return selected;
}

// Module-level code written in stretches with procedures ending between
// them; with an indirect branch, whose line waits for the end of the code.
std::string emitStretchedModule(const std::string& file, int64_t spillAt, bool jump, bool* wroteAhead) {
  EXPECT_TRUE(selectLlvmWriting(file));
  llvmSpillAt = spillAt;
  BackendTable& ir = irActive();
  EXPECT_TRUE(ir.irEmitBegin());
  Symbol* counter = symAddVariable("COUNTER", "COUNTER", DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  auto store = [&](int64_t value) {
    ir.irEmitStore(ir.irAllocVregVar(DT_LONG, nullptr, counter, 0), ir.irAllocVregImm(DT_LONG, nullptr, value));
  };
  Symbol* mainProc = plainProc("main");
  mainProc->stats |= SYM_STATS_MAINPROC;
  Symbol* init = symAddLabelAnon();
  Symbol* exit = symAddLabelAnon();
  Symbol* again = symAddLabelAnon();
  ir.irEmitProcBegin(mainProc, init);
  for (int i = 0; i < 6; i++) {
    store(i);
    if (i == 1)
      ir.irEmitLabel(again);
    if (jump && i == 3)
      ir.irEmitJumpPtr(ir.irAllocVregOfs(dtypeAddrOf(DT_ANY), nullptr, again, 0));
    llvmEmitProcSwitch.suspend();
    Symbol* proc = plainProc("P" + std::to_string(i));
    Symbol* entry = symAddLabelAnon();
    Symbol* leave = symAddLabelAnon();
    ir.irEmitProcBegin(proc, entry);
    store(100 + i);
    ir.irEmitProcEnd(proc, entry, leave);
    llvmEmitProcSwitch.resume();
    ir.irEmitCall(proc, 0, nullptr, 1);
  }
  ir.irEmitLabel(exit);
  ir.irEmitProcEnd(mainProc, init, exit);
  *wroteAhead = llvmCtx.bodyFd >= 0;
  ir.irEmitEnd();
  llvmSpillAt = int64_t(1) << 20;
  irReleaseBackend();
  symEnd();
  diagEnd();
  return readFile(file);
}

// Finished text goes to unnamed files before the module ends (procedures as
// they end, the module-level code's own after its entry block while it is
// set aside): the file is the same as with all text held to the end.
TEST(LlvmOutput, TextWrittenAheadLeavesTheSameFile) {
  std::string file = testTempPath("llvm", "ahead.ll");
  RemovedAtEnd files{file, {""}};
  for (bool jump : {false, true}) {
    SCOPED_TRACE(jump ? "indirect branch" : "plain");
    bool ahead = true;
    std::string whole = emitStretchedModule(file, INT64_MAX, jump, &ahead);
    EXPECT_FALSE(ahead);
    EXPECT_NE(whole.find("define void @P5"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("\x01"), std::string::npos);
    for (int64_t at : {1, 60, 300, 2000}) {
      SCOPED_TRACE(at);
      EXPECT_EQ(emitStretchedModule(file, at, jump, &ahead), whole);
      EXPECT_TRUE(ahead || at > 1);
    }
  }
}

// What the writer keeps by a variable's address (that its slot is written)
// goes when the variable is forgotten, alone or with its block: a later
// symbol at that address gets a slot of its own.
TEST(LlvmOutput, ForgottenVariableLeavesNoSlotBehind) {
  enum Forget { NONE, VARIABLE, BLOCK };
  const std::pair<Forget, int> cases[] = {{NONE, 1}, {VARIABLE, 2}, {BLOCK, 2}};
  std::string file = testTempPath("llvm", "forget.ll");
  RemovedAtEnd files{file, {""}};
  for (auto [forget, slots] : cases) {
    SCOPED_TRACE(forget);
    ASSERT_TRUE(selectLlvmWriting(file));
    BackendTable& ir = irActive();
    ASSERT_TRUE(ir.irEmitBegin());
    Symbol* mainProc = plainProc("main");
    mainProc->stats |= SYM_STATS_MAINPROC;
    Symbol* init = symAddLabelAnon();
    Symbol* exit = symAddLabelAnon();
    ir.irEmitProcBegin(mainProc, init);
    Symbol* block = symAddBlockScope(nullptr);
    Symbol* var = symNew(0, nullptr, &block->scp.memberList, nullptr, SYM_VAR, "X", "X", DT_LONG, nullptr, 0, 0);
    var->attrib |= SYM_ATTRIB_LOCAL;
    ir.irProcAllocLocal(mainProc, var);
    const IrProcSwitch* sw = irActiveProcSwitch();
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(sw->forget, nullptr);
    sw->suspend();
    if (forget != NONE)
      sw->forget(forget == BLOCK ? block : var);
    sw->resume();
    ir.irProcAllocLocal(mainProc, var);
    std::string slot = std::string(llvmEmitBackendName(var)) + " = alloca i32";
    ir.irEmitLabel(exit);
    ir.irEmitProcEnd(mainProc, init, exit);
    ir.irEmitEnd();
    std::string text = readFile(file);
    int found = 0;
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + 1))
      found++;
    EXPECT_EQ(found, slots) << text;
    irReleaseBackend();
    symEnd();
    diagEnd();
  }
}

std::string quotedAfter(const std::string& text, const std::string& head) {
  size_t at = text.find(head + " = \"");
  if (at == std::string::npos)
    return "";
  at += head.size() + 4;
  return text.substr(at, text.find('"', at) - at);
}

// Every target's file names its triple with the data layout clang gives that
// triple (which llc never checks), and llc turns it into an object.
TEST(LlvmTarget, TripleAndLayoutOfEveryTarget) {
  if (!haveLlc() || !toolRuns("clang"))
    ZQC_SKIP_WITHOUT("llc and clang");
  struct Case {
    const char* target;
    const char* triple;
  };
  const Case cases[] = {
      {"linux-x86_64", "x86_64-pc-linux-gnu"},     {"linux-x86", "i686-pc-linux-gnu"},
      {"win64", "x86_64-pc-windows-gnu"},          {"win32", "i686-pc-windows-gnu"},
      {"linux-aarch64", "aarch64-unknown-linux-gnu"}, {"linux-arm", "armv7a-unknown-linux-gnueabihf"},
      {"darwin-x86_64", "x86_64-apple-macosx10.9.0"}, {"freebsd-x86_64", "x86_64-unknown-freebsd"},
  };
  std::string base = testTempPath("llvm", "targets");
  RemovedAtEnd files{base, {".bas", ".ll", ".c.ll", ".log", ".o"}};
  {
    std::ofstream(base + ".bas") << "TYPE T FIELD = 2\n  a AS BYTE\n  b AS DOUBLE\nEND TYPE\n"
                                    "FUNCTION f CDECL (n AS LONG, ...) AS LONG\n  DIM l AS CVA_LIST\n"
                                    "  CVA_START(l, n)\n  f = CVA_ARG(l, LONG)\n  CVA_END(l)\nEND FUNCTION\n"
                                    "DIM SHARED t AS T = (1, 2.5)\nPRINT f(1, 2); t.b\n";
  }
  std::string zqc = std::string(ZQC_BINARY_DIR) + "/zqc";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(runTool({zqc, "-gen", "llvm", "-target", c.target, "-r", base + ".bas"}, base + ".log"), 0)
        << readFile(base + ".log");
    std::string ir = readFile(base + ".ll");
    EXPECT_EQ(quotedAfter(ir, "target triple"), c.triple);
    ASSERT_EQ(runTool({"clang", "-target", c.triple, "-S", "-emit-llvm", "-x", "c", "/dev/null", "-o", base + ".c.ll"},
                      base + ".log"),
              0)
        << readFile(base + ".log");
    EXPECT_EQ(quotedAfter(ir, "target datalayout"), quotedAfter(readFile(base + ".c.ll"), "target datalayout"));
    EXPECT_EQ(runTool({"llc", "-filetype=obj", base + ".ll", "-o", base + ".o"}, base + ".log"), 0)
        << readFile(base + ".log");
  }
}

}  // namespace
