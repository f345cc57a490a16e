// C back end: sections and line writer, literal texts, and the generated C
// compiled and run by the real gcc.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "ast/ast.h"
#include "backend/c/cemit.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

// Checks C text generation from the bottom up: the section stack and literal writers first, then
// expressions and operations against a live symbol table, and last whole modules. The tests on the
// CEmitTest fixture mostly issue one back-end operation and compare the text got from lines() or
// read(). CEmitModuleTest goes further: emit() writes a module to a file through the back-end
// table, and buildAndRun() compiles, links and runs it. The section stack, cEmitCtx, the
// configuration and the symbol table are shared by the whole process, so they must be opened in
// order and closed again before the next test starts.
std::string tempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/zqc_cemit_" + std::to_string(getpid()) + "_" + name;
}

// Compiles C source with the warnings made errors and runs it; the exit
// status of the program, or a failure with gcc's messages.
::testing::AssertionResult compileAndRun(const std::string& source, int* exitCode) {
  // The three names are the same on each call within a process, since the process id is the part
  // that varies. Two calls must therefore not overlap.
  std::string cFile = tempPath("t.c"), exe = tempPath("t.exe"), log = tempPath("t.log");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before gcc opens it. Binary mode keeps the bytes as they were generated.
  std::ofstream(cFile, std::ios::binary) << source;
  // The gnu99 mode leaves trigraphs off, so -trigraphs turns them on; a literal that was not split
  // between its question marks would then really change. The library -lm comes after the source
  // file because the linker resolves names from left to right.
  int rc = runTool({"gcc", "-std=gnu99", "-trigraphs", "-Wall", "-Werror", "-o", exe, cFile, "-lm"}, log);
  std::string messages = readFile(log);
  std::remove(log.c_str());
  // On this path exitCode is left untouched, so a caller has to test the returned result before it
  // looks at the code.
  if (rc != 0) {
    std::remove(cFile.c_str());
    return ::testing::AssertionFailure() << "gcc failed:\n" << messages << "\nsource:\n" << source;
  }
  *exitCode = runTool({exe});
  std::remove(cFile.c_str());
  std::remove(exe.c_str());
  return ::testing::AssertionSuccess();
}

// A fresh module state with the header and body sections open.
void openSections(bool lineInfo = false) {
  // The context outlives a test, so the old stack is dropped before anything is set. Line
  // information and file name come before the first line because both go into the #line
  // directives.
  cEmitSectionsReset();
  cEmitCtx.lineInfo = lineInfo;
  cEmitSetLineFile("a.bas");
  // After a reset the first push opens section 0, the header, and the second opens section 1, the
  // body. Popping a section adds its text to the one below, which is why many tests pop down and
  // read section 0 or 1.
  cEmitSectionPush();
  cEmitSectionPush();
}

}  // namespace

// The innermost section gets no line and must add nothing, not even a blank line, when it is
// popped. The one around it holds a single line, which must follow the earlier text of the body.
TEST(CEmitSections, ScopeWithoutLinesLeavesNoTrace) {
  openSections();
  cEmitLine("int32 a;", false);
  cEmitSectionPush();
  cEmitSectionPush();
  cEmitSectionPop();
  cEmitLine("x = 1;", false);
  cEmitSectionPop();
  // This pop closes the body itself, so its text moves into section 0, where the check reads it.
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0), "int32 a;\nx = 1;\n");
}

// Indentation belongs to a section. It is raised to one tab in the first section and dropped with
// it, so the second starts at the body's level again and writes its brace without a tab.
TEST(CEmitSections, ReusedSlotStartsEmptyAndIndentIsInherited) {
  openSections();
  cEmitSectionPush();
  cEmitIndentInc();
  cEmitLine("old;", false);
  cEmitSectionPop();  // appended to the body
  cEmitSectionPush();  // the same slot again, its old text never cleared
  cEmitLine("{", false);
  cEmitIndentInc();
  // The new section takes over the level of the one below it, one tab at this point, which puts
  // the tab before "inner;".
  cEmitSectionPush();
  cEmitLine("inner;", false);
  cEmitSectionPop();
  cEmitIndentDec();
  cEmitLine("}", false);
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(1), "\told;\n{\n\tinner;\n}\n");
}

// A declaration can be needed in the header while a procedure's text is half written. Selecting a
// section changes where lines go without popping anything, so the open procedure keeps its text.
TEST(CEmitSections, SelectWritesIntoHeaderWhileProcedureIsOpen) {
  openSections();
  cEmitSectionPush();
  EXPECT_TRUE(cEmitInProcedure());
  cEmitLine("body;", false);
  // The returned index has to be kept, because it is what the restore call below uses to return to
  // the procedure's section.
  int previous = cEmitSectionSelect(0);
  EXPECT_FALSE(cEmitInProcedure());
  cEmitLine("decl;", false);
  cEmitSectionRestore(previous);
  // With the procedure's section current again, these two pops carry "body;" through the body into
  // the header. It lands after "decl;", which was written there directly.
  cEmitSectionPop();
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0), "decl;\nbody;\n");
}

TEST(CEmitSections, DeepNestingGrowsTheStack) {
  openSections();
  for (int i = 0; i < 300; i++)
    cEmitSectionPush();
  cEmitLine("deep;", true);
  // The 300 pushes above and the two made by openSections() give 302 sections. Popping the last
  // one still leaves its text readable as section 0.
  for (int i = 0; i < 302; i++)
    cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0), "deep;\n");
}

// Declarations land in nested scopes, an empty scope and a fresh section;
// at the procedure's end those never addressed (or addressed, then the
// address dropped) read "register", wherever their scope's text moved.
TEST(CEmitSections, RegisterGoesBeforeDeclarationsWhoseAddressIsNeverWritten) {
  openSections();
  cEmitSectionPush();
  Symbol syms[5] = {};
  CExprNode vars[5] = {};
  // The candidate is noted straight after its line is written, with the length of the declaration
  // and no newline counted. Another line between the two calls would separate the candidate from
  // its text.
  auto declare = [&](int i, std::string_view text) {
    cEmitLine(text, false);
    cEmitRegisterCandidate(&syms[i], text.size());
    vars[i].cls = CEXPR_VAR;
    vars[i].sym = &syms[i];
  };
  declare(0, "int32 A;");
  cEmitIndentInc();
  cEmitSectionPush();
  declare(1, "int32 B;");
  // An empty section is opened and closed between two candidates, so that a popped section without
  // text is part of the path that the recorded positions go through.
  cEmitSectionPush();
  cEmitSectionPop();
  cEmitSectionPush();
  declare(2, "int32 C;");
  // C is noted once and never forgotten, so it must stay without "register".
  cEmitNoteAddressOf(&vars[2]);
  cEmitLine("f( &C );", false);
  cEmitSectionPop();
  declare(3, "int32 D;");
  // Notes are counted, not just flagged: D is noted twice and forgotten once, which leaves one
  // address in use, so it stays plain. E below is noted once and forgotten once, which brings it
  // back to none.
  cEmitNoteAddressOf(&vars[3]);
  cEmitNoteAddressOf(&vars[3]);
  cEmitForgetAddressOf(&syms[3]);
  cEmitSectionPop();
  declare(4, "int32 E;");
  cEmitNoteAddressOf(&vars[4]);
  cEmitForgetAddressOf(&syms[4]);
  // The candidates are settled while the procedure's section is still open. By now the nested
  // scopes have been folded into it, so B, C and D no longer stand where they were first written.
  cEmitRegistersResolve();
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(1),
            "register int32 A;\n\tregister int32 B;\n\tint32 C;\n\tf( &C );\n\tint32 D;\n\tregister int32 E;\n");
  // The list must be empty afterwards, or the next procedure would try to settle declarations that
  // are not its own.
  EXPECT_TRUE(cEmitCtx.registerCandidates.empty());
}

TEST(CEmitLineWriter, LineInfoPrecedesEveryLineUnlessSuppressed) {
  openSections(true);
  cEmitCtx.lineNum = 7;
  cEmitLine("a;", false);
  cEmitLine("b;", false);
  // The second argument suppresses the directive, even though line information is switched on.
  cEmitLine("c;", true);
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0),
            "#line 7 \"a.bas\"\na;\n#line 7 \"a.bas\"\nb;\nc;\n");
}

TEST(CEmitLineWriter, FileNamesAreEscapedForTheDirective) {
  struct Case { const char* name; const char* expected; };
  // A tab becomes a three-digit octal escape. Such an escape ends after its third digit, so
  // whatever follows in the name cannot be read as part of it.
  const Case cases[] = {
      {"C:\\src\\a.bas", "C:\\\\src\\\\a.bas"},
      {"we\"ird.bas", "we\\\"ird.bas"},
      {"tab\there", "tab\\011here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cEmitSetLineFile(c.name);
    EXPECT_EQ(cEmitCtx.fileName, c.expected);
  }
}

TEST(CEmitLiterals, Integers) {
  struct Case { int64_t value; int64_t size; bool isSigned; const char* text; };
  // The smallest int64 has no direct spelling in C, because the digits are read as a positive
  // number before the minus applies, and 9223372036854775808 does not fit. It is therefore built
  // as -9223372036854775807ll - 1, and the smallest int32 likewise. An unsigned value of fewer
  // than 8 bytes is cut to 32 bits, not to its own width: -1 with size 2 gives 4294967295u.
  const Case cases[] = {
      {12, 8, true, "12ll"},
      {-1, 8, true, "-1ll"},
      {INT64_MIN, 8, true, "(-9223372036854775807ll - 1)"},
      {-5, 4, true, "-5"},
      {INT32_MIN, 4, true, "(-2147483647 - 1)"},
      {-1, 8, false, "18446744073709551615ull"},
      {4294967295, 4, false, "4294967295u"},
      {255, 1, false, "255u"},
      {-1, 2, false, "4294967295u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cEmitIntLiteralOf(c.value, c.size, c.isSigned), c.text);
    std::string line = "x = ";
    // The appending form must give the same text as the returning form and leave what the line
    // already holds in place.
    cEmitAppendIntLiteral(line, c.value, c.size, c.isSigned);
    EXPECT_EQ(line, std::string("x = ") + c.text);
  }
}

TEST(CEmitLiterals, FloatSpecialValues) {
  double inf = std::numeric_limits<double>::infinity();
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(cEmitFloatLiteralOf(inf, false), "__builtin_inf()");
  EXPECT_EQ(cEmitFloatLiteralOf(-inf, true), "(-__builtin_inff())");
  EXPECT_EQ(cEmitFloatLiteralOf(nan, false), "__builtin_nan( \"\" )");
  // A NaN is neither less nor greater than zero, so its sign cannot be found by comparing. The
  // sign bit itself has to show in the text.
  EXPECT_EQ(cEmitFloatLiteralOf(-nan, true), "(-__builtin_nanf( \"\" ))");
  EXPECT_EQ(cEmitFloatLiteralOf(1.5, true).back(), 'f');
  // A SINGLE folded past float's range is written as the float it becomes.
  EXPECT_EQ(cEmitFloatLiteralOf(1e39, true), "__builtin_inff()");
  // The largest float is about 3.4e38, so 1e39 becomes infinity with its sign kept. At the other
  // end, 1e-60 lies below the smallest float and becomes zero. As a double 1e39 is an ordinary
  // number, which the last check pins down.
  EXPECT_EQ(cEmitFloatLiteralOf(-1e39, true), "(-__builtin_inff())");
  EXPECT_EQ(cEmitFloatLiteralOf(1e-60, true), cEmitFloatLiteralOf(0.0, true));
  EXPECT_NE(cEmitFloatLiteralOf(1e39, false), "__builtin_inf()");
}

// A C literal can be cut into adjacent pieces that the compiler joins again. The writer uses this
// where characters would otherwise run together into something else.
TEST(CEmitLiterals, Strings) {
  struct Case { std::string text; const char* literal; };
  const Case cases[] = {
      {"A?" "?=B", "\"A?\" \"?=B\""},
      {"\nF", "\"\\x0A\" \"F\""},
      {"\\\"", "\"\\x5C\\x22\""},
      {"\xC8", "\"\\xC8\""},
      {"", "\"\""},
      {std::string("a\0b", 3), "\"a\\x00\" \"b\""}, {std::string("a\0z", 3), "\"a\\x00z\""},
      {"??x", "\"??x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    std::string out;
    // The size passed counts the terminating zero, but the text does not spell it, because a C
    // string literal adds its own. The empty text with size 1 thus gives just a pair of quotes.
    cEmitStrLiteral(out, c.text, static_cast<int64_t>(c.text.size()) + 1);
    EXPECT_EQ(out, c.literal);
  }
  std::string wide;
  const char32_t e9[] = U"\u00E9A";
  cEmitWstrLiteralOf(wide, e9, 3, 4);
  EXPECT_EQ(wide, "L\"\\x000000E9\" L\"A\"");
}

// The C compiler must read back exactly the bytes and values that were meant.
TEST(CEmitLiterals, GccReadsBackWhatWasWritten) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  const std::string texts[] = {
      "A?" "?=B?" "?/C?" "?'", "\n0F\t7", "quote\"back\\slash", std::string("nul\0" "9z", 6), "\xC8\xFF" "a",
      "??????", "",
  };
  std::string source = "#include <string.h>\n#include <math.h>\nint main( void ) {\n\tint bad = 0;\n";
  for (const std::string& t : texts) {
    std::string lit, bytes;
    cEmitStrLiteral(lit, t, static_cast<int64_t>(t.size()) + 1);
    // Going through unsigned char makes bytes such as 0xC8 come out as 200 and not as a negative
    // number.
    for (unsigned char c : t)
      bytes += std::to_string(c) + ", ";
    // Both arrays include the final zero, so comparing sizeof first catches an escape that
    // swallowed a neighbour or a character too many. memcmp then compares the bytes, including
    // embedded zeros, where strcmp would stop.
    source += "\t{ static const char s[] = " + lit + "; static const unsigned char b[] = { " + bytes +
              "0 }; if( sizeof s != sizeof b || memcmp( s, b, sizeof b ) ) bad |= 1; }\n";
  }
  // The list includes negative zero and the smallest subnormal double. Comparing with memcmp and
  // not with == matters for the former, since -0.0 == 0.0 is true in C.
  const double values[] = {1.5, -2.0, 0.1, 1e300, 4.9406564584124654e-324, -0.0, 3.0e-39};
  for (double v : values) {
    char bits[40];
    // One digit before the point and 17 after it make 18 significant digits, more than the 17 that
    // identify a double exactly.
    std::snprintf(bits, sizeof bits, "%.17e", v);
    source += "\t{ double d = " + cEmitFloatLiteralOf(v, false) + "; double e = " + bits +
              "; if( memcmp( &d, &e, sizeof d ) ) bad |= 2; }\n";
  }
  source += "\tif( !isinf( " + cEmitFloatLiteralOf(-std::numeric_limits<double>::infinity(), true) +
            " ) ) bad |= 4;\n";
  source += "\tif( " + cEmitIntLiteralOf(INT64_MIN, 8, true) + " != (-9223372036854775807ll - 1) ) bad |= 8;\n";
  source += "\tif( (int)" + cEmitIntLiteralOf(INT32_MIN, 4, true) + " != (-2147483647 - 1) ) bad |= 16;\n";
  source += "\treturn bad;\n}\n";
  // The start value is not 0, so a status that was never filled in cannot pass for success.
  int exitCode = -1;
  ASSERT_TRUE(compileAndRun(source, &exitCode));
  EXPECT_EQ(exitCode, 0);
}

// ---------------------------------------------------------------------------
// Expressions and operations against a real symbol table (64-bit linux).

namespace {

// Holds the state that a test of single operations needs. SetUp() builds it for the 64-bit target;
// a test that wants the 32-bit one calls TearDown() and then start(false), and the framework's own
// TearDown() later closes that second state.
class CEmitTest : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }
  // Closes in the reverse of the order in start(). The expressions kept for registers go first,
  // because their nodes point to symbols that symEnd() is about to end.
  void TearDown() override {
    cEmitRegExprClear();
    irReleaseBackend();
    symEnd();
    diagEnd();
  }
  // The options are set before cfgRefreshTarget(), and the symbol table and back end are opened
  // after it, so that both start from the finished target settings.
  void start(bool is64) {
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
    cfgSetOption(CFG_OPT_CPU, is64 ? CFG_CPU_X86_64 : CFG_CPU_686);
    cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
    cfgRefreshTarget();
    diagInit();
    symInit(true);
    ASSERT_TRUE(irSelectBackend());
    openSections();
    cEmitSectionPush();  // a procedure's section: statements and labels go here
    // A test that opened a whole file leaves the file's choice behind.
    cEmitCtx.registerLocals = false;
  }
  // The lines written since the last call, without the indentation.
  std::string lines() {
    std::string all = cEmitSectionText(cEmitCtx.current), out;
    for (char c : all.substr(taken))
      if (c != '\t')
        out += c;
    taken = all.size();
    return out;
  }
  // Named by an alias, so that the C texts below show the name as written.
  static Symbol* var(const char* name, Dtype dtype, uint64_t attrib = SYM_ATTRIB_SHARED) {
    return symAddVariable(name, name, dtype, nullptr, 0, 0, nullptr, attrib, 0);
  }
  static IrVreg* reg(Dtype dtype) { return irActive().irAllocVreg(dtype, nullptr); }
  static IrVreg* vvar(Symbol* sym, int64_t offset = 0) {
    return irActive().irAllocVregVar(sym->dtype, sym->subtype, sym, offset);
  }
  static IrVreg* imm(Dtype dtype, int64_t value) { return irActive().irAllocVregImm(dtype, nullptr, value); }
  // Turning an expression into text is also its last use. Tests that read this way expect the
  // count of live nodes to be zero at the end.
  static std::string read(IrVreg* v, bool asIs = false) { return cEmitExprText(cEmitExprFromVreg(v, asIs), false); }
  size_t taken = 0;
};

// Procedure symbols for call and header tests, registered like the
// runtime's declarations: the procedure in the module's list, its
// parameters in its own list, their variables among its locals.
struct ProcMaker {
  // Builds the symbol by hand: first the procedure, then the owners of its two lists, and then one
  // parameter and one matching local variable for each entry in params.
  Symbol* make(const char* name, Dtype result, std::initializer_list<std::pair<Dtype, int32_t>> params,
               int32_t conv = CALLCONV_CDECL) {
    Symbol* proc = symNew(SYM_NEW_KEEPCASE, nullptr, symGlobalList(), nullptr, SYM_PROC, name, nullptr, result,
                          nullptr, 0, 0);
    proc->proc.realDtype = result;
    proc->proc.callConv = conv;
    proc->proc.paramList.owner = proc;
    proc->proc.localList.owner = proc;
    // This assignment sets the whole word. Tests that need a further mark add it after make(), and
    // those that want a prototype for a procedure pointer overwrite it.
    proc->stats = SYM_STATS_QUEUED;
    int n = 0;
    for (auto [dtype, mode] : params) {
      Symbol* param = symNew(0, nullptr, &proc->proc.paramList, nullptr, SYM_PARAM, {}, nullptr, dtype, nullptr,
                             0, 0);
      param->param.paramMode = mode;
      // The length is 8 whatever the type. A test whose result depends on argument sizes has to
      // set the real ones, as the stdcall case in ProcedureHeaders does.
      param->length = 8;
      // Parameters are named by position, P0, P1 and so on. The same text is passed as alias and
      // marked as given, so it appears unchanged in a generated header.
      std::string pname = "P" + std::to_string(n++);
      param->param.paramVar = symNew(0, nullptr, &proc->proc.localList, nullptr, SYM_VAR, pname, pname.c_str(),
                                     dtype, nullptr, 0, 0);
      param->param.paramVar->stats |= SYM_STATS_ALIASGIVEN;
      proc->proc.paramCount++;
    }
    return proc;
  }
};

}  // namespace

// Reading back an operand picks the plainest C text that has the right type. When type and offset
// match what the symbol declares, its name or field is enough; otherwise the text takes the
// address, steps in bytes and casts.
TEST_F(CEmitTest, VregsAsExpressions) {
  Symbol* x = var("X", DT_INTEGER);
  Symbol* s = var("S", DT_STRING);
  Symbol* sp = var("SP", dtypeAddrOf(DT_STRING));
  ArrayDimension dims[] = {{0, 9}};
  Symbol* a = symAddVariable("A", "A", DT_DOUBLE, nullptr, 0, 1, dims, SYM_ATTRIB_SHARED, 0);
  struct Case { IrVreg* v; bool asIs; const char* text; };
  // Register numbers follow the order of allocation, so these three are vr$0, vr$1 and vr$2 in the
  // texts below, whatever the variables are called here.
  IrVreg* r5 = reg(Dtype(DT_UBYTE) + DT_PTR_STEP);
  IrVreg* r6 = reg(Dtype(DT_LONG) + DT_PTR_STEP);
  IrVreg* idxReg = irActive().irAllocVreg(DT_INTEGER, nullptr);
  // A string descriptor has data at 0, len at 8 and size at 16 on this target. A 64-bit read at 8
  // becomes S.len, while a 32-bit read at the same place matches no field and goes through a byte
  // address. With asIs set, the outer cast to the operand's own type is left off. A boolean -1 is
  // written as 1.
  const Case cases[] = {
      {imm(DT_BOOLEAN, -1), false, "(boolean)1ll"},
      {imm(DT_BOOLEAN, -1), true, "1ll"},
      {imm(DT_BYTE, 5), false, "(int8)5"},
      {imm(DT_BYTE, 5), true, "5"},
      {vvar(x), false, "X"},
      {irActive().irAllocVregVar(DT_LONG, nullptr, x, 4), false, "*(int32*)((uint8*)&X + 4ll)"},
      {irActive().irAllocVregVar(Dtype(DT_UBYTE) + DT_PTR_STEP, nullptr, s, 0), false, "(uint8*)S.data"},
      {irActive().irAllocVregVar(Dtype(DT_UBYTE) + DT_PTR_STEP, nullptr, s, 0), true, "*(uint8**)&S"},
      {irActive().irAllocVregVar(DT_INTEGER, nullptr, s, 0), false, "(int64)S.data"},
      {irActive().irAllocVregVar(DT_INTEGER, nullptr, s, 8), false, "S.len"},
      {irActive().irAllocVregVar(DT_UINTEGER, nullptr, s, 16), false, "(uint64)S.size"},
      {irActive().irAllocVregVar(DT_LONG, nullptr, s, 8), false, "*(int32*)((uint8*)&S + 8ll)"},
      {irActive().irAllocVregPtr(DT_INTEGER, nullptr, 8, vvar(sp)), false, "SP->len"},
      {irActive().irAllocVregPtr(DT_INTEGER, nullptr, 16, vvar(sp)), true, "SP->size"},
      {irActive().irAllocVregPtr(DT_INTEGER, nullptr, 8, vvar(x)), false, "*(int64*)((uint8*)X + 8ll)"},
      {irActive().irAllocVregIdx(DT_DOUBLE, nullptr, a, 0, 1, idxReg), false, "*(double*)((int64)(double*)A + vr$2)"},
      {irActive().irAllocVregPtr(DT_LONG, nullptr, 0, r5), false, "*(int32*)vr$0"},
      {irActive().irAllocVregPtr(DT_LONG, nullptr, 0, r6), false, "*vr$1"},
      {irActive().irAllocVregOfs(Dtype(DT_UBYTE) + DT_PTR_STEP, nullptr, x, 8), true, "(uint8*)&X + 8ll"},
      {irActive().irAllocVregPtr(DT_SHORT, nullptr, 16, nullptr), false, "*(int16*)16ll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.v, c.asIs), c.text);
  }
  // A remaining node would mean that one of the conversions above built an expression and did not
  // release it.
  EXPECT_EQ(cEmitExprLiveNodes(), 0);
}

// A constant gets -1 as its number and uses up none, so the register allocated after it is 1 and
// not 2. After the reset the count starts again at 0, so the names in a procedure do not depend on
// what came before it.
TEST_F(CEmitTest, RegNumbersRestartPerProcedureAndOnlyRegsCount) {
  IrVreg* first = reg(DT_INTEGER);
  IrVreg* constant = imm(DT_INTEGER, 3);
  IrVreg* second = reg(DT_INTEGER);
  EXPECT_EQ(first->regNum, 0);
  EXPECT_EQ(constant->regNum, -1);
  EXPECT_EQ(second->regNum, 1);
  irResetRegNumbers();
  EXPECT_EQ(reg(DT_LONG)->regNum, 0);
}

TEST_F(CEmitTest, ExpressionSimplifier) {
  Symbol* x = var("X", DT_INTEGER);
  Symbol* p = var("P", Dtype(DT_LONG) + DT_PTR_STEP);
  auto sym = [](Symbol* s) { return cEmitExprNewSymbol(s); };
  auto text = [](CExprNode* e) { return cEmitExprText(e, false); };
  // INTEGER is 64 bits wide on this target, so a cast to LONGINT changes nothing and is dropped.
  EXPECT_EQ(text(cEmitExprNewCast(DT_LONGINT, nullptr, sym(x))), "X");
  // Of two pointer casts in a row the outer one decides the type, so the inner one disappears.
  EXPECT_EQ(text(cEmitExprNewCast(Dtype(DT_BYTE) + DT_PTR_STEP, nullptr,
                                  cEmitExprNewCast(Dtype(DT_SHORT) + DT_PTR_STEP, nullptr, sym(p)))),
            "(int8*)P");
  // Taking the address of a dereference gives back the pointer, so both operators cancel out.
  EXPECT_EQ(text(cEmitExprNewUop(AST_OP_ADDROF, cEmitExprNewUop(AST_OP_DEREF, sym(p)))), "P");
  EXPECT_EQ(text(cEmitExprNewUop(AST_OP_NEG, cEmitExprNewUop(AST_OP_NEG, sym(x)))), "X");
  EXPECT_EQ(text(cEmitExprNewUop(AST_OP_NOT, cEmitExprNewUop(AST_OP_NEG, sym(x)))), "~(-X)");
  // The brackets are needed for the constant: a minus written straight before -5ll would form the
  // C operator "--".
  EXPECT_EQ(text(cEmitExprNewUop(AST_OP_NEG, cEmitExprNewIntConst(-5, DT_INTEGER))), "-(-5ll)");
  EXPECT_EQ(text(cEmitExprNewBop(AST_OP_MUL, cEmitExprNewBop(AST_OP_ADD, sym(x), sym(x)), sym(x))), "(X + X) * X");
  Symbol* f = var("F", DT_SINGLE);
  Symbol* u = var("U", DT_ULONGINT);
  EXPECT_EQ(text(cEmitExprNewUop(AST_OP_ABS, sym(f))), "__builtin_fabsf( F )");
  // U is unsigned, but the helper works on signed 64-bit values, so its result is cast back to the
  // type of the operand.
  EXPECT_EQ(text(cEmitExprNewUop(AST_OP_ABS, sym(u))), "(uint64)zq_Abs64( U )");
  EXPECT_EQ(text(cEmitExprNewUop(AST_OP_SQRT, cEmitExprNewBop(AST_OP_ADD, sym(f), sym(f)))),
            "__builtin_sqrtf( (F + F) )");
  // This is a pointer type that carries DT_VALIST in its remap bits, and it is written as
  // __builtin_va_list. Comparing two such variables casts both to byte pointers first.
  Dtype listPtr = dtypeAddrOf(DT_ANY) | (Dtype(DT_VALIST) << DT_REMAP_SHIFT);
  Symbol* l1 = var("L1", listPtr);
  Symbol* l2 = var("L2", listPtr);
  EXPECT_EQ(text(cEmitExprNewBop(AST_OP_EQ, sym(l1), sym(l2))), "(uint8*)L1 == (uint8*)L2");
  EXPECT_EQ(cEmitExprLiveNodes(), 0);
}

TEST_F(CEmitTest, ResultTypesOfOperations) {
  struct Case { int32_t op; Dtype l, r, result; };
  // Integers narrower than 32 bits, booleans included, are computed as LONG, like the promotion to
  // int in C. With mixed signs at equal width the unsigned type wins. A pointer counts as an
  // unsigned 64-bit integer, SINGLE with an integer stays SINGLE, and a comparison gives LONG even
  // for two doubles.
  const Case cases[] = {
      {AST_OP_ADD, DT_BYTE, DT_SHORT, DT_LONG},
      {AST_OP_ADD, DT_BOOLEAN, DT_BOOLEAN, DT_LONG},
      {AST_OP_ADD, DT_LONG, DT_ULONG, DT_ULONG},
      {AST_OP_ADD, DT_INTEGER, DT_LONG, DT_LONGINT},
      {AST_OP_ADD, DT_LONG, DT_ULONGINT, DT_ULONGINT},
      {AST_OP_ADD, dtypeAddrOf(DT_LONG), DT_INTEGER, DT_ULONGINT},
      {AST_OP_MUL, DT_SINGLE, DT_LONGINT, DT_SINGLE},
      {AST_OP_MUL, DT_SINGLE, DT_DOUBLE, DT_DOUBLE},
      {AST_OP_LT, DT_DOUBLE, DT_DOUBLE, DT_LONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.l) + " " + std::to_string(c.r));
    EXPECT_EQ(cEmitExprResultType(c.op, c.l, c.r), c.result);
  }
}

TEST_F(CEmitTest, BinaryOperationsFollowTheLanguage) {
  Symbol* a = var("A", DT_INTEGER);
  Symbol* b = var("B", DT_INTEGER);
  Symbol* x = var("X", DT_INTEGER);
  Symbol* y = var("Y", DT_BYTE);
  Symbol* p = var("P", dtypeAddrOf(DT_LONG));
  Symbol* flag = var("FLAG", DT_BOOLEAN);
  // A null r stands for the variable B, which keeps the rows short.
  struct Case { int32_t op; Symbol* l; IrVreg* r; Dtype result; const char* text; };
  // A C comparison gives 1 where the language wants -1, so it is negated, except when the result
  // is a boolean. Shift counts are masked by the width of the left operand: 63 for A, 7 for the
  // one-byte Y. A constant divisor of -3 allows a plain division, while -1 still goes through a
  // helper, since the smallest int64 overflows there in C. Adding 4 to P means 4 bytes, hence the
  // detour over uint8*.
  const Case cases[] = {
      {AST_OP_EQ, a, nullptr, DT_LONG, "-(A == B)"},
      {AST_OP_EQ, a, nullptr, DT_BOOLEAN, "(boolean)(A == B)"},
      {AST_OP_EQ, a, nullptr, DT_INTEGER, "(int64)-(A == B)"},
      {AST_OP_DIV, a, nullptr, DT_DOUBLE, "(double)A / (double)B"},
      {AST_OP_INTDIV, a, nullptr, DT_INTEGER, "zq_SDiv64( A, B )"},
      {AST_OP_MOD, a, nullptr, DT_INTEGER, "zq_SMod64( A, B )"},
      {AST_OP_INTDIV, a, imm(DT_INTEGER, -3), DT_INTEGER, "A / -3ll"},
      {AST_OP_MOD, a, imm(DT_INTEGER, -1), DT_INTEGER, "zq_SMod64( A, -1ll )"},
      {AST_OP_SHL, a, nullptr, DT_INTEGER, "A << (B & 63ll)"},
      {AST_OP_SHR, y, nullptr, DT_LONG, "(int32)(Y >> (B & 7ll))"},
      {AST_OP_EQV, a, nullptr, DT_INTEGER, "~(A ^ B)"},
      {AST_OP_EQV, flag, nullptr, DT_BOOLEAN, "(boolean)((FLAG ^ B) ^ 1ll)"},
      {AST_OP_IMP, a, nullptr, DT_INTEGER, "~A | B"},
      {AST_OP_ADD, p, imm(DT_INTEGER, 4), dtypeAddrOf(DT_LONG), "(int32*)((uint8*)P + 4ll)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh register for each row also makes sure that the text read back belongs to the
    // operation just made.
    IrVreg* result = reg(c.result);
    cEmitBop(c.op, vvar(c.l), c.r != nullptr ? c.r : vvar(b), result, nullptr);
    EXPECT_EQ(lines(), "");  // a REG result writes nothing
    EXPECT_EQ(read(result), c.text);
  }
  // Into memory, and the self form.
  cEmitBop(AST_OP_INTDIV, vvar(a), vvar(b), vvar(x), nullptr);
  // Without a result and without a label, the left operand is also the target, which gives "X = X
  // + 1ll".
  cEmitBop(AST_OP_ADD, vvar(x), imm(DT_INTEGER, 1), nullptr, nullptr);
  Symbol* label = symAddLabelAnon();
  // Without a result but with a label, a comparison becomes a conditional jump. C's own truth
  // value is enough there, so no negation is written.
  cEmitBop(AST_OP_GT, vvar(x), imm(DT_INTEGER, 10), nullptr, label);
  EXPECT_EQ(lines(), "X = zq_SDiv64( A, B );\nX = X + 1ll;\nif( X > 10ll ) goto " + std::string(cEmitBackendName(label)) +
                         ";\n");
  EXPECT_EQ(cEmitExprLiveNodes(), 0);
}

TEST_F(CEmitTest, UnaryOperationsAndConversions) {
  Symbol* flag = var("FLAG", DT_BOOLEAN);
  Symbol* n = var("N", DT_INTEGER);
  Symbol* d = var("D", DT_DOUBLE);
  Symbol* f = var("F", DT_SINGLE);
  // A boolean holds 0 or 1, and ~1 is -2, which would still count as true. NOT on a boolean is
  // therefore a comparison with zero, while the integer below is inverted bit by bit.
  cEmitUop(AST_OP_NOT, vvar(flag), vvar(flag));
  cEmitUop(AST_OP_NOT, vvar(n), vvar(n));
  EXPECT_EQ(lines(), "FLAG = (boolean)(FLAG == 0ll);\nN = ~N;\n");

  struct Case { IrVreg* src; Dtype dst; const char* text; uint32_t helper; };
  // A double goes to ULONG through the 64-bit routine, because values above 2147483647 do not fit
  // the signed 32-bit one; the cast then keeps the low half. A constant becomes a boolean at once,
  // and NaN counts as true because it differs from zero. A boolean widened to an integer is
  // negated, so 1 becomes -1.
  const Case cases[] = {
      {vvar(d), DT_ULONG, "(uint32)zq_D2L( D )", CEMIT_HELPER_D2L},
      {vvar(f), DT_ULONGINT, "zq_F2UL( F )", CEMIT_HELPER_F2UL},
      {vvar(d), DT_BYTE, "(int8)zq_D2I( D )", CEMIT_HELPER_D2I},
      {vvar(f), DT_INTEGER, "zq_F2L( F )", CEMIT_HELPER_F2L},
      {imm(DT_INTEGER, 5), DT_BOOLEAN, "(boolean)1", 0},
      {irActive().irAllocVregImmF(DT_SINGLE, nullptr, std::numeric_limits<double>::quiet_NaN()), DT_BOOLEAN,
       "(boolean)1", 0},
      {imm(DT_INTEGER, 0), DT_BOOLEAN, "(boolean)0", 0},
      {vvar(n), DT_BOOLEAN, "(boolean)(N != 0ll)", 0},
      {vvar(flag), DT_INTEGER, "(int64)-FLAG", 0},
      {vvar(n), DT_DOUBLE, "(double)N", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The mask is cleared so that the check sees the helper that this conversion asked for and
    // none from an earlier row.
    cEmitCtx.helperMask = 0;
    IrVreg* result = reg(c.dst);
    cEmitConvert(result, c.src);
    EXPECT_EQ(read(result), c.text);
    EXPECT_EQ(cEmitCtx.helperMask, c.helper);
  }
  EXPECT_EQ(cEmitExprLiveNodes(), 0);
}

TEST_F(CEmitTest, StoresAddressesAndReturns) {
  Symbol* p = var("P", dtypeAddrOf(DT_LONG));
  Symbol* x = var("X", DT_INTEGER);
  IrVreg* r = reg(dtypeAddrOf(DT_UBYTE));
  // Unlike the operations above, which hold back their text, this call writes the value to a C
  // variable that is declared on the same line.
  cEmitAssignVreg(r, cEmitExprNewText(dtypeAddrOf(DT_UBYTE), nullptr, "vr$9"), true);
  EXPECT_EQ(lines(), "uint8* vr$0 = vr$9;\n");
  cEmitStore(vvar(p), r);
  IrVreg* address = reg(dtypeAddrOf(DT_INTEGER));
  // The address is kept as an expression and written with the store below, so no line of its own
  // appears for it.
  cEmitAddr(AST_OP_ADDROF, vvar(x), address);
  // The operand claims to be a pointer to INTEGER, but the cast in the expected text follows the
  // declared type of P, a pointer to LONG.
  cEmitStore(irActive().irAllocVregVar(dtypeAddrOf(DT_INTEGER), nullptr, p, 0), address);
  IrVreg* result = reg(DT_INTEGER);
  cEmitLoadRes(vvar(x), result);
  EXPECT_EQ(lines(), "P = (int32*)vr$0;\nP = (int32*)&X;\nreturn X;\n");
}

// Queued arguments carry the level of the call they belong to. This lets a call inside an argument
// list run without taking what the outer call has already queued.
TEST_F(CEmitTest, CallsTakeTheirOwnLevelsArguments) {
  ProcMaker procs;
  Symbol* foo = procs.make("FOO", DT_LONG, {{DT_LONG, PARAM_BYVAL}, {DT_INTEGER, PARAM_BYVAL}});
  Symbol* bar = procs.make("BAR", DT_ANY, {});
  Symbol* vsum = procs.make("VSUM", DT_ANY, {{DT_LONG, PARAM_BYVAL}, {DT_ANY, PARAM_VARARG}});
  Symbol* x = var("X", DT_INTEGER);
  Symbol* p1 = foo->proc.paramList.head;
  Symbol* p2 = p1->next;
  // FOO( X, BAR() ) with an inner call at level 2 between the pushes.
  irSharedPushArg(p2, imm(DT_INTEGER, 7), 0, 1, nullptr);
  // The one queued argument is at level 1, so this call at level 2 is written with an empty list
  // and leaves the queue as it is.
  cEmitCall(bar, 0, nullptr, 2);  // no arguments of its own level
  EXPECT_EQ(irPendingCount(), 1);
  irSharedPushArg(p1, vvar(x), 0, 1, nullptr);
  IrVreg* result = reg(DT_LONG);
  cEmitCall(foo, 0, result, 1);
  EXPECT_EQ(irPendingCount(), 0);
  // The arguments come out in the order of the parameters, and X is narrowed to the 32-bit type
  // that the first parameter declares.
  EXPECT_EQ(lines(), "BAR(  );\nint32 vr$0 = FOO( (int32)X, 7ll );\n");
  EXPECT_EQ(read(result), "vr$0");
  EXPECT_EQ(read(result), "vr$0");  // a declared call result can be read again
  // The extra argument has no parameter at all and the next one belongs to the variadic parameter.
  // Both are written with their own type, while the fixed parameter at the front still gets its
  // cast.
  irSharedPushArg(nullptr, vvar(x), 0, 1, nullptr);
  irSharedPushArg(vsum->proc.paramList.tail, vvar(x), 0, 1, nullptr);
  irSharedPushArg(vsum->proc.paramList.head, vvar(x), 0, 1, nullptr);
  cEmitCall(vsum, 0, nullptr, 1);
  Symbol* fp = var("FP", dtypeAddrOf(DT_FUNCTION));
  // The subtype of the pointer variable names the procedure whose signature it has.
  fp->subtype = bar;
  irSharedPushArg(nullptr, imm(DT_LONG, 1), 0, 1, nullptr);
  cEmitCallPtr(bar, vvar(fp), nullptr, 0, 1);
  EXPECT_EQ(lines(), "VSUM( (int32)X, X, X );\n(FP)( 1 );\n");
}

// A byte or length read of a string variable's own descriptor is answered in
// place; one through a pointer may name a runtime temporary that only the
// routine releases, and a size other than -1 is not a descriptor's.
TEST_F(CEmitTest, StringReadsOfVariablesGoInline) {
  ProcMaker procs;
  Symbol* asc = procs.make("zq_ASC", DT_ULONG, {{DT_STRING, PARAM_BYREF}, {DT_INTEGER, PARAM_BYVAL}});
  Symbol* len = procs.make("zq_StrLen", DT_INTEGER, {{DT_ANY, PARAM_BYREF}, {DT_INTEGER, PARAM_BYVAL}});
  Symbol* s = var("S", DT_STRING);
  Symbol* ps = var("PS", dtypeAddrOf(DT_STRING));
  ArrayDimension dims[] = {{0, 4}};
  // Five descriptors of 24 bytes each, so the offset 24 used below is the second element.
  Symbol* w = symAddVariable("W", "W", DT_STRING, nullptr, 0, 1, dims, SYM_ATTRIB_SHARED, 0);
  Symbol* r = var("R", DT_INTEGER);  // a record's bytes: only its width matters here
  // A field at offset 8 with a descriptor of 24 bytes ends at 32, which the length of 48 has room
  // for.
  r->length = 48;
  auto ofs = [](Symbol* sym, int64_t offset) { return irActive().irAllocVregOfs(dtypeAddrOf(DT_STRING), nullptr, sym, offset); };
  struct Case {
    const char* name;
    Symbol* proc;
    IrVreg* desc;
    int64_t second;
    const char* text;
  };
  // The order of the rows matters, because the numbers of vr$ and tmp$ run on from one to the
  // next. The inline form of ASC puts the position into a temporary so that it is evaluated once,
  // and checks it against 1 and len and the data pointer against null; whatever fails these checks
  // goes to the routine. A length is read from the field if it is not negative and there is data.
  const Case cases[] = {
      {"ASC of a variable reads its fields", asc, ofs(s, 0), 2,
       "uint32 vr$0 = ({ int64 tmp$1 = 2ll; tmp$1 >= 1 && tmp$1 <= S.len && S.data ? (uint8)S.data[tmp$1 - 1] : "
       "zq_ASC( &S, tmp$1 ); });\n"},
      {"the length of a variable", len, ofs(s, 0), -1,
       "int64 vr$1 = (S.len >= 0 && S.data ? S.len : zq_StrLen( (void*)&S, -1ll ));\n"},
      {"an element of a fixed array through a pointer of its own", asc, ofs(w, 24), 1,
       "uint32 vr$2 = ({ ZQSTRING* tmp$2 = (ZQSTRING*)((uint8*)W + 24ll); int64 tmp$3 = 1ll; tmp$3 >= 1 && "
       "tmp$3 <= tmp$2->len && tmp$2->data ? (uint8)tmp$2->data[tmp$3 - 1] : zq_ASC( tmp$2, tmp$3 ); });\n"},
      {"the length of a field", len, ofs(r, 8), -1,
       "int64 vr$3 = ({ ZQSTRING* tmp$4 = (ZQSTRING*)((uint8*)&R + 8ll); tmp$4->len >= 0 && tmp$4->data ? "
       "tmp$4->len : zq_StrLen( tmp$4, -1ll ); });\n"},
      {"through a pointer stays a call", asc, vvar(ps), 1, "uint32 vr$4 = zq_ASC( PS, 1ll );\n"},
      {"a fixed buffer's size stays a call", len, ofs(s, 0), 8, "int64 vr$5 = zq_StrLen( (void*)&S, 8ll );\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is queued first, as the call expects its arguments from last to first.
    irSharedPushArg(c.proc->proc.paramList.tail, imm(DT_INTEGER, c.second), 0, 1, nullptr);
    irSharedPushArg(c.proc->proc.paramList.head, c.desc, 0, 1, nullptr);
    cEmitCall(c.proc, 0, reg(c.proc->dtype), 1);
    EXPECT_EQ(irPendingCount(), 0);
    EXPECT_EQ(lines(), c.text);
  }
  // The results were declared but not read back, so their expressions are still held for the
  // registers. They have to be released before the nodes are counted.
  cEmitRegExprClear();
  EXPECT_EQ(cEmitExprLiveNodes(), 0);
}

TEST_F(CEmitTest, QueuedArgumentsStayLinkedWhicheverIsTaken) {
  IrVreg* v[3] = {imm(DT_LONG, 1), imm(DT_LONG, 2), imm(DT_LONG, 3)};
  for (IrVreg* vreg : v)
    irSharedPushArg(nullptr, vreg, 0, 1, nullptr);
  // Walks from the newest argument back to the oldest, so the vectors below list the queue in
  // reverse order of pushing.
  auto queued = [] {
    std::vector<IrVreg*> out;
    for (PendingArg* a = irPendingTail(); a != nullptr; a = irPendingPrev(a))
      out.push_back(a->vreg);
    return out;
  };
  // Taking out the middle one must join its two neighbours. The later steps remove the newest,
  // push onto what is left, and remove the oldest while another is still queued.
  irPendingRemove(irPendingPrev(irPendingTail()));  // the middle one
  EXPECT_EQ(queued(), (std::vector<IrVreg*>{v[2], v[0]}));
  irPendingRemove(irPendingTail());
  EXPECT_EQ(queued(), (std::vector<IrVreg*>{v[0]}));
  irSharedPushArg(nullptr, v[1], 0, 1, nullptr);
  EXPECT_EQ(queued(), (std::vector<IrVreg*>{v[1], v[0]}));
  irPendingRemove(irPendingPrev(irPendingTail()));  // the oldest
  irPendingRemove(irPendingTail());
  EXPECT_EQ(irPendingTail(), nullptr);
  EXPECT_EQ(irPendingCount(), 0);
}

TEST(CEmitScratch, NestedBuffersKeepTheirOwnText) {
  // Deeper than the buffers kept at hand, and taken again after release.
  for (int round = 0; round < 2; round++) {
    // A deque leaves its elements in place when it grows at the end, so the buffers taken earlier
    // keep their address while deeper ones are added.
    std::deque<CEmitScratch> nest;
    for (int depth = 0; depth < 20; depth++) {
      nest.emplace_back();
      // The text is appended and not assigned. In the second round, a buffer handed out again with
      // old text in it would therefore fail the comparison.
      nest.back().text += std::to_string(depth);
    }
    for (int depth = 0; depth < 20; depth++)
      EXPECT_EQ(nest[static_cast<size_t>(depth)].text, std::to_string(depth));
    // Buffers are given back in the reverse of the order they were taken, like scopes that close
    // from the inside out.
    while (!nest.empty())
      nest.pop_back();
  }
}

// The table has an entry for each offset from 0 up to the span, and the gaps are filled with the
// default label. One unsigned comparison then guards both ends of the range.
TEST_F(CEmitTest, JumpTables) {
  Symbol* x = var("X", DT_UINTEGER);
  Symbol* l1 = symAddLabelAnon();
  Symbol* l3 = symAddLabelAnon();
  Symbol* def = symAddLabelAnon();
  std::string n1 = cEmitBackendName(l1), n3 = cEmitBackendName(l3), nd = cEmitBackendName(def);
  const int64_t values[] = {0, 2};
  Symbol* const labels[] = {l1, l3};
  // With a bias of 1 and a span of 2 the table has three entries: X = 1 goes to the first label, 2
  // to the default, 3 to the second label. X = 0 wraps round to the largest unsigned value when 1
  // is subtracted, so it is caught by the same "> 2ull" test.
  cEmitJmpTb(vvar(x), nullptr, values, labels, 2, def, 1, 2);
  std::string text = lines();
  // The table's name ends in a running number, so it is cut out of the text, from "tmp$" up to the
  // first bracket, and not fixed here.
  std::string table = text.substr(text.find("tmp$"), text.find('[') - text.find("tmp$"));
  EXPECT_EQ(text, "static const void* " + table + "[3ll] = {\n&&" + n1 + ",\n&&" + nd + ",\n&&" + n3 +
                      ",\n};\nif( (X - 1ull) > 2ull ) goto " + nd + ";\ngoto *" + table + "[X - 1ull];\n");
  // Without entries there is nothing to look up, and a plain jump to the default remains. The
  // operand is still mentioned, cast to void.
  cEmitJmpTb(vvar(x), nullptr, values, labels, 0, def, 0, 0);
  EXPECT_EQ(lines(), "goto " + nd + ";\n(void)X;\n");
  const int64_t single[] = {0};
  // With a bias of 0 the comparison drops the subtraction, while the index still spells it out as
  // "- 0ull".
  cEmitJmpTb(vvar(x), nullptr, single, labels, 1, def, 0, 4);
  text = lines();
  EXPECT_NE(text.find("if( X > 4ull ) goto " + nd + ";"), std::string::npos) << text;
  EXPECT_NE(text.find("[X - 0ull];"), std::string::npos) << text;
}

TEST_F(CEmitTest, MemoryVarargsLinesAndComments) {
  Symbol* d = var("D", dtypeAddrOf(DT_ANY));
  Symbol* s = var("S", dtypeAddrOf(DT_ANY));
  // The move takes its byte count from the last parameter, 0 here, while the clear below takes it
  // from its second operand.
  cEmitMem(AST_OP_MEMMOVE, vvar(d), vvar(s), 0);
  cEmitMem(AST_OP_MEMCLEAR, vvar(d), imm(DT_INTEGER, 24), 0);
  // In C a backslash at the end of a // comment joins the next line to it, and the statement there
  // would vanish. Text is therefore added after it. A comment of blanks writes no line.
  cEmitComment("  hello \\");
  cEmitComment("   ");
  Symbol* ap = var("AP", DT_VALIST);
  Symbol* last = var("LAST", DT_LONG);
  cEmitVarArgOp(AST_OP_VA_START, vvar(ap), vvar(last), nullptr);
  IrVreg* value = reg(DT_LONG);
  // Fetching an argument writes nothing yet; the expression is held in the register and shows up
  // when it is read.
  cEmitVarArgOp(AST_OP_VA_ARG, vvar(ap), nullptr, value);
  cEmitVarArgOp(AST_OP_VA_END, vvar(ap), nullptr, nullptr);
  EXPECT_EQ(lines(), "__builtin_memcpy( D, S, 0 );\n__builtin_memset( D, 0, 24ll );\n// hello \\not_an_escape\n"
                     "__builtin_va_start( AP, LAST);\n__builtin_va_end( AP);\n");
  EXPECT_EQ(read(value), "__builtin_va_arg( AP, int32)");
  cEmitCtx.lineInfo = true;
  cEmitDbg(AST_OP_DBG_LINEINI, nullptr, 12, "C:\\src\\a.bas");
  cEmitLabel(symAddLabelAnon());
  EXPECT_EQ(lines().rfind("#line 12 \"C:\\\\src\\\\a.bas\"\nlabel", 0), 0u);
}

// ---------------------------------------------------------------------------
// Whole modules: written through the back-end table as the tree layer does,
// compiled by gcc with the driver's flags, linked with the runtime and run.

namespace {

// -nostdinc fits a module that declares for itself what it uses. -fwrapv makes signed overflow
// wrap, and -fno-strict-aliasing permits the reads through cast pointers that the expression tests
// show. With -Werror, a warning that is not switched off here fails the build.
const std::vector<std::string> driverCFlags = {
    "-m64", "-march=x86-64", "-nostdlib", "-nostdinc", "-Wall", "-Wno-unused", "-Wno-main",
    "-Werror-implicit-function-declaration", "-O2", "-fno-strict-aliasing", "-frounding-math",
    "-fno-math-errno", "-fwrapv", "-fno-exceptions", "-fno-asynchronous-unwind-tables", "-funwind-tables",
    "-Wno-format", "-Wno-missing-braces", "-Wno-builtin-declaration-mismatch", "-masm=intel", "-Werror",
};

// Adds an output file and the steps from symbols to a running program. emit() can be called more
// than once in a test, and the file then holds the latest module.
class CEmitModuleTest : public CEmitTest {
 protected:
  void SetUp() override {
    CEmitTest::SetUp();
    // The file name is set after the base class has run start(). A test that calls start() again
    // also sets the output name again before it writes.
    cFile = tempPath("module.c");
    cfgEnv.backendOutputName = cFile;
    cfgEnv.sourceName = "prog.bas";
  }
  void TearDown() override {
    std::remove(cFile.c_str());
    CEmitTest::TearDown();
  }
  // Writes a module whose entry procedure main runs body().
  std::string emit(const std::function<void()>& body, const std::function<void()>& atFileLevel = nullptr) {
    BackendTable& ir = irActive();
    EXPECT_TRUE(ir.irEmitBegin());
    Symbol* mainProc =
        procs.make("main", DT_LONG, {{DT_LONG, PARAM_BYVAL}, {dtypeAddrOf(dtypeAddrOf(DT_ZSTRING)), PARAM_BYVAL}});
    // The mark makes the second parameter appear as char** and not as uint8**, the usual spelling
    // of this type. It is set on the parameter for the prototype and on its variable for the
    // definition.
    mainProc->proc.paramList.tail->stats |= SYM_STATS_ARGV;
    mainProc->proc.paramList.tail->param.paramVar->stats |= SYM_STATS_ARGV;
    Symbol* init = symAddLabelAnon();
    Symbol* exit = symAddLabelAnon();
    ir.irEmitProcBegin(mainProc, init);
    Symbol* zqInit = procs.make("zq_Init", DT_ANY,
                                {{DT_LONG, PARAM_BYVAL}, {dtypeAddrOf(dtypeAddrOf(DT_BYTE)), PARAM_BYVAL},
                                 {DT_LONG, PARAM_BYVAL}});
    Symbol* argc = mainProc->proc.paramList.head->param.paramVar;
    Symbol* argv = mainProc->proc.paramList.tail->param.paramVar;
    call(zqInit, {vvar(argc), vvar(argv), imm(DT_LONG, 0)});
    body();
    call(procs.make("zq_End", DT_ANY, {{DT_LONG, PARAM_BYVAL}}), {imm(DT_LONG, 0)});
    // The label stands before the return statement, so a jump to it still leaves main with the
    // status 0.
    ir.irEmitLabel(exit);
    ir.irEmitLoadRes(imm(DT_LONG, 0), reg(DT_LONG));
    ir.irEmitProcEnd(mainProc, init, exit);
    // The entry procedure has no local list to go through here, hence the null.
    ir.irEmitProcStatics(nullptr);
    if (atFileLevel)
      atFileLevel();
    ir.irEmitEnd();
    return readFile(cFile);
  }
  // The tree layer pushes the last argument first.
  void call(Symbol* proc, std::vector<IrVreg*> args, IrVreg* result = nullptr, int64_t level = 1) {
    Symbol* param = proc->proc.paramList.tail;
    // Comparing before the decrement lets an unsigned index run from the last argument down to 0
    // without wrapping. The parameter moves backwards alongside it.
    for (size_t i = args.size(); i-- > 0;) {
      irActive().irEmitPushArg(param, args[i], 0, level, nullptr);
      if (param != nullptr && param->param.paramMode != PARAM_VARARG)
        param = param->prev;
    }
    irActive().irEmitCall(proc, 0, result, level);
  }
  // Prints through the runtime routine that fits the value's type, so the program's output shows
  // both the value and whether its type was right.
  void print(IrVreg* value, bool newline = true) {
    static const std::pair<Dtype, const char*> routines[] = {
        {DT_LONG, "zq_PrintInt"}, {DT_LONGINT, "zq_PrintLongint"}, {DT_INTEGER, "zq_PrintLongint"},
        {DT_DOUBLE, "zq_PrintDouble"},
        {DT_ULONGINT, "zq_PrintULongint"}, {DT_SINGLE, "zq_PrintSingle"},
    };
    const char* name = nullptr;
    for (auto [type, routine] : routines)
      if (type == value->dtype)
        name = routine;
    ASSERT_NE(name, nullptr);
    // The routine's symbol is made on first use and kept by name, so that several prints share one
    // declaration. INTEGER and LONGINT use the same routine; the type printed first gives the
    // parameter its type.
    Symbol*& proc = printers[name];
    if (proc == nullptr)
      proc = procs.make(name, DT_ANY, {{DT_LONG, PARAM_BYVAL}, {value->dtype, PARAM_BYVAL}, {DT_LONG, PARAM_BYVAL}});
    call(proc, {imm(DT_LONG, 0), value, imm(DT_LONG, newline ? 1 : 0)});
  }
  // Compiles the C file, links it with the runtime and runs it; keepObj
  // leaves the object file for a look inside.
  ::testing::AssertionResult buildAndRun(std::string* output, const std::string& keepObj = "") {
    std::string obj = keepObj.empty() ? tempPath("module.o") : keepObj, exe = tempPath("module.exe"),
                log = tempPath("module.log");
    std::vector<std::string> cc = {"gcc"};
    cc.insert(cc.end(), driverCFlags.begin(), driverCFlags.end());
    cc.insert(cc.end(), {"-c", "-o", obj, cFile});
    int rc = runTool(cc, log);
    std::string messages = readFile(log);
    if (rc != 0)
      return ::testing::AssertionFailure() << "gcc failed:\n" << messages << "\n" << readFile(cFile);
    const std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/" ZQC_HOST_TARGET;
    // The order counts for the linker: the module comes before the runtime library whose routines
    // it calls, and that before the mathematics library.
    rc = runTool({"gcc", "-o", exe, lib + "/zqrt0.o", obj, lib + "/libzq.a", "-lm"}, log);
    if (rc != 0)
      return ::testing::AssertionFailure() << "link failed:\n" << readFile(log);
    // The same log takes the output of compiler, linker and program in turn, so it is read before
    // the next step can replace it.
    rc = runTool({exe}, log);
    *output = readFile(log);
    if (keepObj.empty())
      std::remove(obj.c_str());
    std::remove(exe.c_str());
    std::remove(log.c_str());
    if (rc != 0)
      return ::testing::AssertionFailure() << "exit code " << rc << "\n" << *output;
    return ::testing::AssertionSuccess();
  }
  std::string cFile;
  ProcMaker procs;
  std::map<std::string, Symbol*> printers;
};

}  // namespace

// Compares the complete text of a module with an empty body, so a change to the frame, the order
// of declarations or the spacing shows up here first.
TEST_F(CEmitModuleTest, FrameAndOneProcedureAreStable) {
  std::string text = emit([] {});
  // The entry label is made first and leaves no line, while the exit label, made second, appears
  // as label$1. The argument vector is declared char** and needs a cast to int8** where it is
  // passed on.
  const char* golden =
      "typedef   signed char       int8;\n"
      "typedef unsigned char      uint8;\n"
      "typedef   signed short      int16;\n"
      "typedef unsigned short     uint16;\n"
      "typedef   signed int        int32;\n"
      "typedef unsigned int       uint32;\n"
      "typedef   signed long long  int64;\n"
      "typedef unsigned long long uint64;\n"
      "typedef struct { char *data; int64 len; int64 size; } ZQSTRING;\n"
      "typedef int8 boolean;\n"
      "int32 main( int32, char** );\n"
      "void zq_Init( int32, int8**, int32 );\n"
      "void zq_End( int32 );\n"
      "\n"
      "int32 main( int32 P0, char** P1 )\n"
      "{\n"
      "\tzq_Init( P0, (int8**)P1, 0 );\n"
      "\tzq_End( 0 );\n"
      "\tlabel$1:;\n"
      "\treturn 0;\n"
      "}\n";
  EXPECT_EQ(text, golden);
  std::string output;
  // The text has been compared by now, so a machine without gcc skips just the build.
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  EXPECT_TRUE(buildAndRun(&output));
}

TEST_F(CEmitModuleTest, ArithmeticRunsWithTheLanguagesResults) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  std::string text = emit([this] {
    BackendTable& ir = irActive();
    Symbol* a = var("A", DT_INTEGER);
    Symbol* b = var("B", DT_INTEGER);
    Symbol* d = var("D", DT_DOUBLE);
    ir.irEmitStore(vvar(a), imm(DT_INTEGER, -7));
    ir.irEmitStore(vvar(b), imm(DT_INTEGER, 2));
    // Puts the operation into a register of the given type and hands that back. The text is held
    // until print() uses it as an argument.
    auto bop = [&](int32_t op, IrVreg* l, IrVreg* r, Dtype type) {
      IrVreg* result = reg(type);
      ir.irEmitBop(op, l, r, result, nullptr);
      return result;
    };
    // -7 divided by 2 is cut towards zero and gives -3. The remainder takes the sign of the
    // dividend: -7 - (-3 * 2) is -1.
    print(bop(AST_OP_INTDIV, vvar(a), vvar(b), DT_LONGINT));            // -3
    print(bop(AST_OP_MOD, vvar(a), vvar(b), DT_LONGINT));               // -1
    print(bop(AST_OP_DIV, vvar(a), vvar(b), DT_DOUBLE));                // -3.5
    print(bop(AST_OP_GT, vvar(a), vvar(b), DT_LONG));                   // 0
    print(bop(AST_OP_LT, vvar(a), vvar(b), DT_LONG));                   // -1
    // The mask is 63, and 65 & 63 is 1, so 2 is shifted by one place.
    print(bop(AST_OP_SHL, vvar(b), imm(DT_INTEGER, 65), DT_LONGINT));   // 4: the count is masked
    print(bop(AST_OP_EQV, imm(DT_LONG, 0), imm(DT_LONG, 0), DT_LONG));  // -1
    print(bop(AST_OP_IMP, imm(DT_LONG, -1), imm(DT_LONG, 0), DT_LONG)); // 0
    // Float to integer rounds to nearest even, not toward zero.
    for (double value : {2.5, 3.5, -2.5, 2.7}) {
      // The number is stored in D first, so the conversion works on a variable and not on a
      // constant operand. The two halves show the rule: 2.5 goes to 2 but 3.5 to 4, and -2.5 to
      // -2.
      ir.irEmitStore(vvar(d), ir.irAllocVregImmF(DT_DOUBLE, nullptr, value));
      IrVreg* rounded = reg(DT_LONG);
      ir.irEmitConvert(rounded, vvar(d));
      print(rounded);
    }
    // Sum 1..10 with a label and a compare-and-branch.
    Symbol* i = var("I", DT_INTEGER);
    Symbol* sum = var("SUM", DT_INTEGER);
    Symbol* top = symAddLabelAnon();
    ir.irEmitStore(vvar(i), imm(DT_INTEGER, 1));
    ir.irEmitStore(vvar(sum), imm(DT_INTEGER, 0));
    ir.irEmitLabel(top);
    ir.irEmitBop(AST_OP_ADD, vvar(sum), vvar(i), vvar(sum), nullptr);
    ir.irEmitBop(AST_OP_ADD, vvar(i), imm(DT_INTEGER, 1), vvar(i), nullptr);
    ir.irEmitBop(AST_OP_LE, vvar(i), imm(DT_INTEGER, 10), nullptr, top);
    print(bop(AST_OP_ADD, vvar(sum), imm(DT_INTEGER, 0), DT_LONGINT));  // 55
    // A jump table: case 2 of 1..3.
    Symbol* cases[3] = {symAddLabelAnon(), symAddLabelAnon(), symAddLabelAnon()};
    Symbol* other = symAddLabelAnon();
    Symbol* done = symAddLabelAnon();
    // These are offsets after the bias of 1 is taken off. SEL is 2, so offset 1 is looked up and
    // the second label is reached, which prints 200.
    const int64_t values[] = {0, 1, 2};
    ir.irEmitStore(vvar(i), imm(DT_INTEGER, 2));
    Symbol* sel = var("SEL", DT_UINTEGER);
    ir.irEmitStore(vvar(sel), vvar(i));
    ir.irEmitJmpTb(vvar(sel), nullptr, values, cases, 3, other, 1, 2);
    for (int k = 0; k < 3; k++) {
      ir.irEmitLabel(cases[k]);
      print(imm(DT_LONG, (k + 1) * 100));
      // Without this jump the program would run on into the next case and print 300 as well.
      ir.irEmitBranch(AST_OP_JMP, done);
    }
    ir.irEmitLabel(other);
    print(imm(DT_LONG, -100));
    ir.irEmitLabel(done);
  });
  std::string output;
  ASSERT_TRUE(buildAndRun(&output));
  // A number that is not negative is printed with a blank in the place of the sign.
  EXPECT_EQ(output, "-3\n-1\n-3.5\n 0\n-1\n 4\n-1\n 0\n 2\n 4\n-2\n 3\n 55\n 200\n");
}

// Labels, temporaries and jump tables get running numbers. The numbering has to start again with a
// new symbol table and back end, or the second file would differ in its names.
TEST_F(CEmitModuleTest, SameModuleTwiceGivesSameBytes) {
  auto body = [this] {
    Symbol* x = var("X", DT_INTEGER);
    Symbol* t = symAddLabelAnon();
    irActive().irEmitStore(vvar(x), imm(DT_INTEGER, 3));
    const int64_t values[] = {0};
    Symbol* const labels[] = {t};
    irActive().irEmitJmpTb(vvar(x), nullptr, values, labels, 1, t, 3, 0);
    irActive().irEmitLabel(t);
    print(vvar(x));
  };
  std::string first = emit(body);
  irReleaseBackend();
  symEnd();
  // The cached routines belong to the symbol table that was just ended, so they must be made again
  // in the new one.
  printers.clear();
  symInit(true);
  ASSERT_TRUE(irSelectBackend());
  EXPECT_EQ(emit(body), first);
}

// Finished text goes to unnamed files before the module ends (each
// procedure as it reaches the body, the entry procedure's own while it is
// set aside): the file is the same as with all text held to the end.
TEST_F(CEmitModuleTest, TextWrittenAheadLeavesTheSameFile) {
  auto body = [this] {
    BackendTable& ir = irActive();
    print(imm(DT_LONG, 1));
    for (const char* name : {"P2", "P3"}) {
      // Sets the entry procedure aside while another one is written in the middle of it. The
      // matching resume() has to come after that procedure's end and before the next statement of
      // main.
      cEmitProcSwitch.suspend();
      Symbol* proc = procs.make(name, DT_ANY, {});
      Symbol* entry = symAddLabelAnon();
      Symbol* leave = symAddLabelAnon();
      ir.irEmitProcBegin(proc, entry);
      // The second character of the name gives the number to print: 2 for P2, 3 for P3.
      print(imm(DT_LONG, name[1] - '0'));
      ir.irEmitProcEnd(proc, entry, leave);
      cEmitProcSwitch.resume();
      call(proc, {});
    }
    print(imm(DT_LONG, 4));
  };
  const int64_t spillAt = cEmitCtx.spillAt;
  // Starts over with a new symbol table and back end and writes the same module with another
  // threshold. The threshold is set after the back end is selected and before emit() begins the
  // module.
  auto again = [&](int64_t at) {
    irReleaseBackend();
    symEnd();
    printers.clear();
    symInit(true);
    EXPECT_TRUE(irSelectBackend());
    cEmitCtx.spillAt = at;
    return emit(body);
  };
  // No text can reach this threshold, so this run holds everything in memory and serves as the
  // reference.
  std::string whole = again(INT64_MAX);
  // The thresholds run from a single byte to a few hundred, so that text is written ahead at
  // different points of the same module.
  for (int64_t at : {1, 40, 300}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(again(at), whole);
    // Equal files would prove little if writing ahead had been given up along the way, so this
    // flag is checked too.
    EXPECT_FALSE(cEmitCtx.spillUnavailable);
  }
  // The context outlives the test, so the threshold found at the start is put back.
  cEmitCtx.spillAt = spillAt;
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  std::string output;
  ASSERT_TRUE(buildAndRun(&output));
  EXPECT_EQ(output, " 1\n 2\n 3\n 4\n");
}

// A and B point to each other, so neither can be declared completely first. A struct name alone is
// enough for a pointer, which is how the circle is broken.
TEST_F(CEmitModuleTest, TypesAreDeclaredBeforeUseAndTheirSizesChecked) {
  Symbol* a = symUdtBegin(symGlobalList(), nullptr, nullptr, "A", nullptr, false, 0, false, 0, 0);
  Symbol* b = symUdtBegin(symGlobalList(), nullptr, nullptr, "B", nullptr, false, 0, false, 0, 0);
  symUdtAddField(a, "PB", 0, nullptr, dtypeAddrOf(DT_STRUCT), b, 0, 0, 0);
  symUdtAddField(a, "N", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
  symUdtEnd(a, false);
  symUdtAddField(b, "PA", 0, nullptr, dtypeAddrOf(DT_STRUCT), a, 0, 0, 0);
  symUdtAddField(b, "D", 0, nullptr, DT_DOUBLE, nullptr, 0, 0, 0);
  ArrayDimension dims[] = {{1, 3}};
  symUdtAddField(b, "NAME", 0, nullptr, DT_ZSTRING, nullptr, 9, 0, 0);
  // The bounds 1 to 3 give three elements, since C arrays count from 0 and just the number of
  // elements carries over.
  symUdtAddField(b, "ROW", 1, dims, DT_SHORT, nullptr, 0, 0, 0);
  symUdtEnd(b, false);
  // The 1 is the packing. It puts L at offset 1, directly after the single byte, which C needs to
  // be told with an attribute.
  Symbol* packed = symUdtBegin(symGlobalList(), nullptr, nullptr, "PK", nullptr, false, 1, false, 0, 0);
  symUdtAddField(packed, "C", 0, nullptr, DT_BYTE, nullptr, 0, 0, 0);
  symUdtAddField(packed, "L", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
  symUdtEnd(packed, false);
  // The two bit fields take 3 and 5 bits of one 32-bit unit, and NEXT follows at offset 4. The
  // struct is written as a plain block of 8 bytes with an alignment of 4, not field by field.
  Symbol* bits = symUdtBegin(symGlobalList(), nullptr, nullptr, "BITS", nullptr, false, 0, false, 0, 0);
  symUdtAddField(bits, "LO", 0, nullptr, DT_ULONG, nullptr, 0, 3, 0);
  symUdtAddField(bits, "HI", 0, nullptr, DT_ULONG, nullptr, 0, 5, 0);
  symUdtAddField(bits, "NEXT", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
  symUdtEnd(bits, false);
  Symbol* outer = symUdtBegin(symGlobalList(), nullptr, nullptr, "OUTER", nullptr, false, 0, false, 0, 0);
  symUdtAddField(outer, "C", 0, nullptr, DT_BYTE, nullptr, 0, 0, 0);
  symUdtAddField(outer, "INNER", 0, nullptr, DT_STRUCT, packed, 0, 0, 0);
  symUdtEnd(outer, false);
  Symbol* color = symAddEnum("COLOR", nullptr, 0, false);
  std::string text = emit([&] {
    // Variables of these types make the module use them, and with that their declarations are
    // written.
    for (auto [name, type] : {std::pair{"VA", a}, {"VP", packed}, {"VB", bits}, {"VO", outer}}) {
      ASSERT_NE(symAddVariable(name, nullptr, DT_STRUCT, type, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0), nullptr);
    }
    ASSERT_NE(symAddVariable("VC", nullptr, DT_ENUM, color, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0), nullptr);
  });
  size_t forward = text.find("struct $A;"), declB = text.find("struct $B {"), declA = text.find("struct $A {");
  ASSERT_NE(forward, std::string::npos) << text;
  // A is first named, then B is declared in full with its pointer to A, and after that A itself.
  EXPECT_LT(forward, declB);
  EXPECT_LT(declB, declA);
  EXPECT_NE(text.find("\tuint8 NAME[9];\n\tint16 ROW[3];\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tint32 L __attribute__((packed, aligned(1)));\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tint8 C;\n\tint32 L"), std::string::npos) << text;
  EXPECT_NE(text.find("struct $BITS {\n\tuint8 __zq_struct_body[8] __attribute__((aligned(4)));\n};\n"), std::string::npos) << text;
  EXPECT_NE(text.find("struct $PK INNER __attribute__((aligned(4)));"), std::string::npos) << text;
  EXPECT_NE(text.find("typedef int64 $COLOR;"), std::string::npos) << text;
  // The first and the last occurrence are at the same place, so the macro is defined exactly once;
  // the next line checks that this is ahead of its first use.
  EXPECT_EQ(text.find("#define __ZQ_STATIC_ASSERT"), text.rfind("#define __ZQ_STATIC_ASSERT"));
  EXPECT_LT(text.find("#define __ZQ_STATIC_ASSERT"), text.find("__ZQ_STATIC_ASSERT( sizeof"));
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  std::string output;
  EXPECT_TRUE(buildAndRun(&output));  // the size assertions hold
}

TEST_F(CEmitTest, ProcedureHeaders) {
  ProcMaker procs;
  Symbol* priv = procs.make("PRIV", DT_ANY, {});
  priv->attrib |= SYM_ATTRIB_PRIVATE;
  EXPECT_EQ(cEmitProcHeader(priv, 0), "static void PRIV( void )");
  // The Pascal convention passes arguments in the opposite order, so the C header lists the
  // parameters backwards, and P1 comes before P0. A parameter by reference becomes a pointer.
  Symbol* pas = procs.make("PAS", DT_LONG, {{DT_LONG, PARAM_BYVAL}, {DT_DOUBLE, PARAM_BYREF}}, CALLCONV_PASCAL);
  EXPECT_EQ(cEmitProcHeader(pas, CEMIT_HDR_PROTOTYPE), "int32 PAS( double*, int32 )");
  EXPECT_EQ(cEmitProcHeader(pas, 0), "int32 PAS( double* P1, int32 P0 )");
  EXPECT_EQ(cEmitProcHeader(pas, CEMIT_HDR_PROTOTYPE | CEMIT_HDR_POINTER), "int32 (*PAS)( double*, int32 )");
  Symbol* ctor = procs.make("INITMOD", DT_ANY, {});
  ctor->stats |= SYM_STATS_MODCTOR;
  // calloc leaves the rest of the extension zero, so the priority is the one thing it states.
  ctor->proc.procExt = static_cast<ProcExtension*>(std::calloc(1, sizeof(ProcExtension)));
  ctor->proc.procExt->ctorPriority = 101;
  // GCC does not accept an attribute after the parameter list of a definition, so it stands in
  // front there. In a prototype it can follow.
  EXPECT_EQ(cEmitProcHeader(ctor, 0), "__attribute__(( constructor( 101 ) )) void INITMOD( void )");
  EXPECT_EQ(cEmitProcHeader(ctor, CEMIT_HDR_PROTOTYPE), "void INITMOD( void ) __attribute__(( constructor( 101 ) ))");

  Symbol* std32 = procs.make("FOO", DT_LONG, {{DT_LONG, PARAM_BYVAL}, {DT_LONG, PARAM_BYVAL}}, CALLCONV_STDCALL);
  // The number after the @ is the sum of the argument sizes. make() gives 8 to each parameter, so
  // both are set to 4 here to arrive at 8.
  for (Symbol* p = std32->proc.paramList.head; p; p = p->next)
    p->length = 4;
  cfgSetOption(CFG_OPT_CPU, CFG_CPU_686);
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_WIN32);
  // The options were changed without cfgRefreshTarget(), so the underscore prefix is set by hand,
  // and taken back below for the Linux case.
  cfgEnv.underscorePrefix = 1;
  EXPECT_EQ(cEmitProcHeader(std32, CEMIT_HDR_PROTOTYPE), "int32 __stdcall FOO( int32, int32 ) asm(\"_FOO@8\")");
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
  cfgEnv.underscorePrefix = 0;
  EXPECT_EQ(cEmitProcHeader(std32, CEMIT_HDR_PROTOTYPE), "int32 __attribute__((stdcall)) FOO( int32, int32 )");
}

TEST_F(CEmitTest, FloatToIntegerRoutines) {
  auto routine = [&](const char* name, DataType target, DataType source) {
    cEmitFloatToIntHelper(name, target, source);
    return lines();
  };
  // On the 64-bit target a macro is enough. nearbyint rounds in the current mode, which by default
  // takes halves to the even neighbour.
  EXPECT_EQ(routine("D2I", DT_LONG, DT_DOUBLE), "#define zq_D2I( value ) ((int32)__builtin_nearbyint( value ))\n");
  EXPECT_TRUE(routine("F2UL", DT_ULONGINT, DT_SINGLE).starts_with("\nstatic inline uint64 zq_F2UL( float value )\n{\n"));
  // From here on the 32-bit target is asked for, where the routines load the value on the x87
  // stack and store it as an integer with fistp, which also rounds in the current mode.
  cfgSetOption(CFG_OPT_CPU, CFG_CPU_686);
  EXPECT_TRUE(routine("D2UL", DT_ULONGINT, DT_DOUBLE).starts_with("\nstatic inline uint64 zq_D2UL( double value )"));
  EXPECT_EQ(routine("F2I", DT_LONG, DT_SINGLE),
            "\nstatic inline int32 zq_F2I( float value )\n{\nvolatile int32 result;\n__asm__(\n\"fld %1;\"\n"
            "\"fistp %0;\"\n:\"=m\" (result)\n:\"m\" (value)\n:\"st\"\n);\nreturn result;\n}\n");
  // With this option the assembly is in AT&T syntax, where the size is part of the instruction:
  // fldl and flds for double and float, fistpq and fistpl for 64 and 32 bits.
  cfgSetOption(CFG_OPT_ASMSYNTAX, 1);
  std::string att = routine("D2L", DT_LONGINT, DT_DOUBLE);
  EXPECT_NE(att.find("\"fldl %1;\"\n\"fistpq %0;\""), std::string::npos) << att;
  EXPECT_NE(routine("F2I", DT_LONG, DT_SINGLE).find("\"flds %1;\"\n\"fistpl %0;\""), std::string::npos);
}

TEST_F(CEmitTest, ScopesAndNakedProcedures) {
  // Two nested scopes without a line between them must leave no braces behind.
  cEmitScopeBegin(nullptr);
  cEmitScopeBegin(nullptr);
  cEmitScopeEnd(nullptr);
  cEmitScopeEnd(nullptr);
  EXPECT_EQ(lines(), "");
  Symbol* x = var("X", DT_LONG, SYM_ATTRIB_LOCAL);
  cEmitScopeBegin(nullptr);
  cEmitDecl(x);
  cEmitScopeEnd(nullptr);
  EXPECT_EQ(lines(), "{\nint32 X;\n}\n");

  ProcMaker procs;
  Symbol* naked = procs.make("BARE", DT_ANY, {});
  naked->pattrib |= SYM_PATTRIB_NAKED;
  // The fixture has a procedure's section open, which is closed first because cEmitProcBegin() is
  // called from the level of the body.
  cEmitSectionPop();  // back in the body section
  // lines() is about to read another section. Its mark is moved to the end of that section's text,
  // so that the scope lines folded into it are not returned again.
  taken = cEmitSectionText(cEmitCtx.current).size();
  // A naked procedure is not written as a C function. Its label, symbol directives and size are
  // top-level assembly statements.
  cEmitProcBegin(naked, nullptr);
  cEmitProcEnd(naked, nullptr, nullptr);
  EXPECT_EQ(lines(), "\n__asm__( \".text\" );\n__asm__( \".globl BARE\" );\n__asm__( \"BARE:\" );\n"
                     "__asm__( \".size BARE, .-BARE\" );\n");
  // Restores the depth of sections that the fixture set up.
  cEmitSectionPush();
}

TEST_F(CEmitTest, InlineAssembly) {
  Symbol* x = var("X", DT_INTEGER);
  Symbol* label = symAddLabelAnon();
  std::string l = cEmitBackendName(label);
  AstAsmItem items[5] = {};
  // Links the parts into a list that lives in the items array. Each call writes over the list
  // before it, and the array has room for five parts.
  auto chain = [&](std::initializer_list<std::pair<const char*, Symbol*>> parts) {
    int i = 0;
    for (auto [text, sym] : parts) {
      // An item holds either a text or a symbol, so it is cleared before one of them is set.
      items[i] = AstAsmItem{};
      items[i].kind = sym != nullptr ? 1 : 0;
      if (sym != nullptr)
        items[i].sym = sym;
      else
        items[i].text = const_cast<char*>(text);
      items[i].next = i + 1 < static_cast<int>(parts.size()) ? &items[i + 1] : nullptr;
      i++;
    }
    return &items[0];
  };
  const std::string clobbers = " : \"cc\", \"memory\", \"rax\", \"rbx\", \"rcx\", \"rdx\", \"rdi\", \"rsi\", \"r8\", "
                               "\"r9\", \"r10\", \"r11\", \"r12\", \"r13\", \"r14\", \"r15\"";
  // Each mention of X becomes an operand of its own, %0 and %1, marked as read and written because
  // the text does not tell which of the two it is. The tab between the instructions is written as
  // a hex escape.
  cEmitAsmLine(chain({{"mov rax, ", nullptr}, {nullptr, x}, {"\tinc ", nullptr}, {nullptr, x}}));
  EXPECT_EQ(lines(), "__asm__ __volatile__( \"mov rax, %0\\x09inc %1\" : \"+m\" (X), \"+m\" (X) : " + clobbers +
                         " );\n");
  // A label turns the statement into an asm goto. X moves to the inputs and the output list stays
  // empty. The label is numbered after the operands, so it is %l1, and naming it twice still gives
  // a single entry in the list.
  cEmitAsmLine(chain({{"cmp ", nullptr}, {nullptr, x}, {", 0\n\tje ", nullptr}, {nullptr, label}, {nullptr, label}}));
  EXPECT_EQ(lines(), "__asm__ __volatile__ goto( \"cmp %0, 0\\x0A\\x09je %l1%l1\" :  : \"m\" (X)" + clobbers +
                         " : " + l + " );\n");
  cEmitAsmLine(chain({{"nop", nullptr}}));
  EXPECT_EQ(lines(), "__asm__ __volatile__( \"nop\" :  : " + clobbers + " );\n");
  // With this option the text already comes in quotes and is passed through: X appears by name and
  // no operands or clobbers are added.
  cfgSetOption(CFG_OPT_ASMSYNTAX, 1);
  cEmitAsmLine(chain({{"\"incq ", nullptr}, {nullptr, x}, {"\"", nullptr}}));
  EXPECT_EQ(lines(), "__asm__ __volatile__( \"incq X\" );\n");
}

TEST_F(CEmitModuleTest, StaticDataAndCompileTimeInformation) {
  // N takes bytes 0 to 3, T the six bytes from 4, and ON stands at 10. The size is rounded up to
  // 12, so the second element of ARR begins at offset 12.
  Symbol* s = symUdtBegin(symGlobalList(), nullptr, nullptr, "S", nullptr, false, 0, false, 0, 0);
  Symbol* n = symUdtAddField(s, "N", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
  ASSERT_NE(symUdtAddField(s, "T", 0, nullptr, DT_ZSTRING, nullptr, 6, 0, 0), nullptr);
  Symbol* on = symUdtAddField(s, "ON", 0, nullptr, DT_BOOLEAN, nullptr, 0, 0, 0);
  symUdtEnd(s, false);
  ArrayDimension two[] = {{0, 1}};
  std::string text = emit(
      [&] {
        BackendTable& ir = irActive();
        uint64_t statics = SYM_ATTRIB_STATIC | SYM_ATTRIB_LOCAL;
        Symbol* arr = symAddVariable("ARR", nullptr, DT_STRUCT, s, 0, 1, two, statics, 0);
        ir.irEmitVarIniBegin(arr);
        // The array opens a scope of its own around one scope for each element, which gives the
        // two levels of braces in the expected text.
        ir.irEmitVarIniScopeBegin(arr, -1);
        for (auto [value, literal] : {std::pair{1, "ab"}, {2, "toolong"}}) {
          ir.irEmitVarIniScopeBegin(s, 0);
          ir.irEmitVarIniI(n, value);
          // T has room for five characters and its terminator, so "toolong" is cut to "toolo".
          ir.irEmitVarIniStr(5, literal, static_cast<int64_t>(std::strlen(literal)));
          ir.irEmitVarIniI(on, -1);
          ir.irEmitVarIniScopeEnd();
        }
        ir.irEmitVarIniScopeEnd();
        ir.irEmitVarIniEnd(arr);
        Symbol* empty = symAddVariable("EMPTY", nullptr, DT_STRUCT, s, 0, 0, nullptr, statics, 0);
        ir.irEmitVarIniBegin(empty);
        ir.irEmitVarIniScopeBegin(s, 0);
        // Padding writes nothing. In C, the members that an initialiser leaves out are zero
        // anyway, so the empty braces cover all 12 bytes.
        ir.irEmitVarIniPad(12);
        ir.irEmitVarIniScopeEnd();
        ir.irEmitVarIniEnd(empty);
        Symbol* f = symAddVariable("F", nullptr, DT_SINGLE, nullptr, 0, 0, nullptr, statics, 0);
        ir.irEmitVarIniBegin(f);
        ir.irEmitVarIniF(f, 1.5);
        ir.irEmitVarIniEnd(f);
        Symbol* w = symAddVariable("W", nullptr, DT_WSTRING, nullptr, 16, 0, nullptr, statics, 0);
        ir.irEmitVarIniBegin(w);
        // The 16 bytes hold four characters of 4 bytes, and one is kept for the terminator, so
        // three of the five are written.
        ir.irEmitVarIniWstr(3, u"h\u00E9llo", 5);
        ir.irEmitVarIniEnd(w);
        Symbol* p = symAddVariable("P", nullptr, dtypeAddrOf(DT_LONG), nullptr, 0, 0, nullptr, statics, 0);
        ir.irEmitVarIniBegin(p);
        // P holds the address of ARR plus 12 bytes, the N of the second element. The program
        // prints the same 2 directly and through the pointer.
        ir.irEmitVarIniOfs(p, arr, 12);
        ir.irEmitVarIniEnd(p);
        print(irActive().irAllocVregVar(DT_LONG, nullptr, arr, 12));           // 2
        print(irActive().irAllocVregPtr(DT_LONG, nullptr, 0, vvar(p)));        // 2, through P
        IrVreg* flag = reg(DT_LONG);
        // Offset 10 is ON in the first element. It is stored as 1 and becomes -1 when it is
        // converted to an integer.
        irActive().irEmitConvert(flag, irActive().irAllocVregVar(DT_BOOLEAN, nullptr, arr, 10));
        print(flag);                                                           // -1
        print(vvar(f));                                                        // 1.5
        IrVreg* ch = reg(DT_LONG);
        // Offset 4 is the second wide character, whose code 0xE9 is 233.
        irActive().irEmitConvert(ch, irActive().irAllocVregVar(DT_ULONG, nullptr, w, 4));
        print(ch);                                                             // 233
      },
      [] {
        irActive().irEmitCtInfoBegin();
        irActive().irEmitCtInfoString("-l");
        irActive().irEmitCtInfoString("3d\"q");
        irActive().irEmitCtInfoEnd();
      });
  EXPECT_NE(text.find("static struct $S ARR$0[2] = { { 1, \"ab\", (boolean)1 }, { 2, \"toolo\", (boolean)1 } };"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("static struct $S EMPTY$0 = {  };"), std::string::npos) << text;
  EXPECT_NE(text.find("static float F$0 = 0x1.8p+0f;"), std::string::npos) << text;
  EXPECT_NE(text.find("static uint32 W$0[4] = { L'h', L'\\x000000E9', L'l' };"), std::string::npos) << text;
  // The zero between the two strings is written with three octal digits. A shorter escape would
  // take the "3" that follows as its next digit.
  EXPECT_NE(text.find("__zqctinf[] = \"-l\\0003d\\\"q\";"), std::string::npos) << text;
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  std::string output, obj = tempPath("ctinfo.o"), bin = tempPath("ctinfo.bin");
  // The object file is kept this time, because its section is taken out and compared below.
  ASSERT_TRUE(buildAndRun(&output, obj));
  EXPECT_EQ(output, " 2\n 2\n-1\n 1.5\n 233\n");
  ASSERT_EQ(runTool({"objcopy", "-O", "binary", "--only-section=.zqctinf", obj, bin}), 0);
  // Two entries, each closed by a zero: three bytes for the first and five for the second make 8.
  EXPECT_EQ(readFile(bin), std::string("-l\0" "3d\"q\0", 8));
  std::remove(obj.c_str());
  std::remove(bin.c_str());
}

// ---------------------------------------------------------------------------
// The interface: selection, capability word, the C instance's slots.

TEST(IrBackend, SelectionAndCapabilities) {
  cfgSetDefaults();
  diagInit();
  symInit(true);
  struct Case { int64_t option; bool available; BackendCapFlags flags; };
  // An option outside 0..3 selects the 32-bit back end.
  const Case cases[] = {{CFG_BACKEND_GCC, true, 0x20002},
                        {7, true, 0x10300},
                        {-1, true, 0x10300},
                        {CFG_BACKEND_GAS, true, 0x10300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    cfgSetOption(CFG_OPT_BACKEND, c.option);
    EXPECT_EQ(irSelectBackend(), c.available);
    EXPECT_EQ(irActive().capFlags, c.flags);
    // The configuration has to point to the same table that irActive() returns, so that code using
    // either one reaches the same back end.
    EXPECT_EQ(cfgEnv.activeBackend, &irActive());
    irReleaseBackend();
    // After the release the active table must show no capabilities left over from the one before.
    EXPECT_EQ(irActive().capFlags, 0u);
  }
  symEnd();
  diagEnd();
}

TEST(IrBackend, EmptySlotsOfTheCInstance) {
  using Slot = void (*)();
  const BackendTable& t = cEmitBackendTable;
  // The table is read as a plain array of function pointers. This works because its slots stand
  // one after another at the start of the struct.
  auto slots = reinterpret_cast<const Slot*>(&t);
  // These are positions in the table, so inserting or moving a slot in the struct shifts them, and
  // the list has to follow.
  const int empty[] = {8, 9, 10, 17, 29, 33, 64, 65, 66, 67};
  for (int i = 0; i < IR_BACKEND_SLOTS; i++) {
    SCOPED_TRACE(i);
    bool shouldBeEmpty = std::find(std::begin(empty), std::end(empty), i) != std::end(empty);
    EXPECT_EQ(slots[i] == nullptr, shouldBeEmpty);
  }
  EXPECT_EQ(t.irEmitLabel, t.irEmitLabelNoFlush);
  EXPECT_EQ(t.irEmitPushArg, irSharedPushArg);
  EXPECT_EQ(t.irAllocVregIdx, irSharedAllocVregIdx);
  EXPECT_EQ(t.capFlags, 0u);  // set by its irInit, not carried by the instance
}

// The field is cleared before the hand-over, so a definition written in a
// second pass never writes the initialiser again.
TEST_F(CEmitTest, StaticInitialiserIsHandedOverOnce) {
  // The constant's tree node comes from the syntax tree module, which is not part of the fixture
  // and is therefore opened and closed around this test.
  astModuleInit();
  Symbol* v = var("V", DT_LONG);
  v->var.initTree = astNewConstInt(5, DT_LONG, nullptr);
  irEmitSymbolIni(v);
  EXPECT_EQ(v->var.initTree, nullptr);
  astModuleEnd();
}

TEST_F(CEmitTest, TypeNames) {
  ProcMaker procs;
  Symbol* proto = procs.make("PROTO", DT_LONG, {{DT_LONG, PARAM_BYVAL}});
  // Replaces the marks that make() set, so the symbol is now just the signature of a procedure
  // pointer.
  proto->stats = SYM_STATS_PROCPTRPROTO;
  Dtype procPtr = dtypeAddrOf(DT_FUNCTION);
  Dtype listPtr = dtypeAddrOf(DT_ANY) | (Dtype(DT_VALIST) << DT_REMAP_SHIFT);
  struct Case { Dtype dtype; Symbol* subtype; const char* text; };
  // A pointer to a struct without its subtype can be nothing more than void*. A const mark on the
  // type leaves no trace in the C name, and an enum is a 64-bit integer on this target.
  const Case cases[] = {
      {dtypeAddrOf(dtypeAddrOf(DT_ZSTRING)), nullptr, "uint8**"},
      {dtypeAddrOf(DT_WSTRING), nullptr, "uint32*"},
      {DT_INTEGER, nullptr, "int64"},
      {DT_ENUM, nullptr, "int64"},
      {DT_FIXSTR, nullptr, "uint8"},
      {DT_STRING, nullptr, "ZQSTRING"},
      {dtypeAddrOf(DT_STRUCT), nullptr, "void*"},
      {procPtr, proto, "PROTO"},
      {dtypeAddrOf(procPtr), proto, "PROTO*"},
      {listPtr, nullptr, "__builtin_va_list"},
      {DT_LONG | Dtype(DT_CONST_MASK), nullptr, "int32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cEmitTypeName(c.dtype, c.subtype), c.text);
  }
  // Two rows name PROTO, but its typedef is written once. Asking for the name is what puts it into
  // the header.
  EXPECT_EQ(cEmitSectionText(CEMIT_SECTION_HEADER), "typedef int32 (*PROTO)( int32 );\n");
}

// The cast names a type not declared yet: its declaration goes to the header
// while the store's line is being built, and neither line takes from the other.
TEST_F(CEmitTest, TypeDeclaredWhileALineIsBuilt) {
  ProcMaker procs;
  Symbol* proto = procs.make("PROTO", DT_LONG, {{DT_LONG, PARAM_BYVAL}});
  proto->stats = SYM_STATS_PROCPTRPROTO;
  Symbol* fp = var("FP", dtypeAddrOf(DT_FUNCTION));
  fp->subtype = proto;
  cEmitStore(vvar(fp), imm(DT_INTEGER, 0));
  EXPECT_EQ(lines(), "FP = (PROTO)0ll;\n");
  EXPECT_EQ(cEmitSectionText(CEMIT_SECTION_HEADER), "typedef int32 (*PROTO)( int32 );\n");
}

TEST_F(CEmitTest, IntegerFollowsTheTargetNotTheHost) {
  // SetUp() has already opened the 64-bit state, so that is closed before the 32-bit one is
  // started.
  TearDown();
  start(false);
  EXPECT_EQ(cEmitTypeName(DT_INTEGER, nullptr), "int32");
  EXPECT_EQ(cEmitTypeName(DT_UINTEGER, nullptr), "uint32");
  // INTEGER is now 32 bits wide, so its literal carries no "ll" suffix.
  EXPECT_EQ(cEmitIntLiteral(DT_INTEGER, 5), "5");
}

TEST_F(CEmitTest, LiteralSymbolsAreWrittenAsCStrings) {
  Symbol* narrow = symAllocStrConst("hi\"x", 4);
  ASSERT_NE(narrow, nullptr);
  // Taking the address of a literal's symbol gives the literal itself, cast from C's char type to
  // the byte type used for strings.
  EXPECT_EQ(read(irActive().irAllocVregOfs(dtypeAddrOf(DT_ZSTRING), nullptr, narrow, 0), true),
            "(uint8*)\"hi\\x22x\"");
  // The text is UTF-16 here and is written with 4-byte characters for this target. The "t" is no
  // hex digit, so it can follow the escape without a split.
  std::u16string text = u"\u00E9t\u00E9";
  Symbol* wide = symAllocWstrConst(text, 3);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(read(irActive().irAllocVregOfs(dtypeAddrOf(DT_WSTRING), nullptr, wide, 0), true),
            "(uint32*)L\"\\x000000E9t\\x000000E9\"");
}

TEST_F(CEmitModuleTest, LineInformationKeepsTheFrameClean) {
  cfgSetOption(CFG_OPT_DEBUGINFO, -1);
  std::string text = emit([] {});
  // A search that starts from position 0 backwards checks that the file begins with these lines,
  // so no directive may come before or between the first typedefs.
  EXPECT_EQ(text.rfind("typedef   signed char       int8;\ntypedef unsigned char      uint8;\n", 0), 0u) << text;
  EXPECT_NE(text.find("typedef int8 boolean;\n"), std::string::npos);
  // The first directive must come after the shared typedefs, which belong to no source line.
  EXPECT_LT(text.find("typedef int8 boolean;\n"), text.find("#line"));
  EXPECT_NE(text.find("\n\n#line 0 \"prog.bas\"\nint32 main( int32 P0, char** P1 )\n#line 0 \"prog.bas\"\n{\n"),
            std::string::npos)
      << text;
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  std::string output;
  EXPECT_TRUE(buildAndRun(&output));
}

// The descriptor's length and size fields follow the width of INTEGER, so both shrink to int32
// with this target.
TEST_F(CEmitModuleTest, ThirtyTwoBitTargetFrame) {
  TearDown();
  start(false);
  cfgEnv.backendOutputName = cFile;
  ASSERT_TRUE(irActive().irEmitBegin());
  irActive().irEmitEnd();
  EXPECT_NE(readFile(cFile).find("typedef struct { char *data; int32 len; int32 size; } ZQSTRING;\n"),
            std::string::npos);
}

// A file that cannot be opened is reported by the return value, so a caller has to test
// irEmitBegin() before it writes anything.
TEST_F(CEmitModuleTest, UnwritableOutputIsReported) {
  cfgEnv.backendOutputName = "/nonexistent-dir/zqc/out.c";
  EXPECT_FALSE(irActive().irEmitBegin());
}

TEST_F(CEmitModuleTest, ModuleVariablesByStorageClass) {
  Symbol* withDtor = symUdtBegin(symGlobalList(), nullptr, nullptr, "OBJ", nullptr, false, 0, false, 0, 0);
  ASSERT_NE(symUdtAddField(withDtor, "H", 0, nullptr, DT_INTEGER, nullptr, 0, 0, 0), nullptr);
  symUdtEnd(withDtor, false);
  ProcMaker procs;
  withDtor->udt.udtExt = static_cast<UdtExtension*>(std::calloc(1, sizeof(UdtExtension)));
  // The destructor is what makes KEPT different from LOC below; both are otherwise local statics
  // of the same procedure.
  withDtor->udt.udtExt->dtorComplete = procs.make("OBJDTOR", DT_ANY, {});
  std::string text = emit([&] {
    ASSERT_NE(symAddVariable("PLAIN", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0), nullptr);
    ASSERT_NE(symAddVariable("PUB", nullptr, DT_LONG, nullptr, 0, 0, nullptr,
                             SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0), nullptr);
    ASSERT_NE(symAddVariable("COM", nullptr, DT_DOUBLE, nullptr, 0, 0, nullptr,
                             SYM_ATTRIB_SHARED | SYM_ATTRIB_COMMON, 0), nullptr);
    ASSERT_NE(symAddVariable("UNUSED", nullptr, DT_LONG, nullptr, 0, 0, nullptr,
                             SYM_ATTRIB_SHARED | SYM_ATTRIB_EXTERN, 0), nullptr);
    Symbol* used = symAddVariable("USED", nullptr, DT_LONG, nullptr, 0, 0, nullptr,
                                  SYM_ATTRIB_SHARED | SYM_ATTRIB_EXTERN, 0);
    // An extern variable is declared only if it carries this mark, which is the one difference
    // between USED and UNUSED.
    used->stats |= SYM_STATS_QUEUED;
    Symbol* owner = procs.make("OWNER", DT_ANY, {});
    auto local = [&](const char* name, Dtype dtype, Symbol* subtype) {
      // The locals are put straight into the list of OWNER, whose own body is not written. Its
      // list is handed to irEmitProcStatics() below.
      Symbol* v = symNew(0, nullptr, &owner->proc.localList, nullptr, SYM_VAR, name, nullptr, dtype, subtype,
                         SYM_ATTRIB_STATIC | SYM_ATTRIB_LOCAL, 0);
      v->length = symCalcLen(dtype, subtype);
      return v;
    };
    Symbol* kept = local("KEPT", DT_STRUCT, withDtor);
    Symbol* loc = local("LOC", DT_LONG, nullptr);
    irActive().irEmitDecl(kept);   // statics with a destructor wait for the procedure's end
    irActive().irEmitDecl(loc);
    irActive().irEmitProcStatics(owner->proc.localList.head);
  });
  // The prototype has no parameter names, so this text is found just at the definition of main.
  size_t body = text.find("int32 main( int32 P0");
  // A SHARED variable is the module's own; PUBLIC and COMMON ones are the program's.
  EXPECT_NE(text.find("static int32 PLAIN$;"), std::string::npos) << text;
  // A public variable is first announced as extern and then defined. The leading newline in the
  // second search keeps it from matching inside the extern line.
  EXPECT_LT(text.find("extern int32 PUB$;"), text.find("\nint32 PUB$;"));
  EXPECT_LT(text.find("extern double COM$;"), text.find("\ndouble COM$ __attribute__((common));"));
  EXPECT_EQ(text.find("UNUSED"), std::string::npos);
  EXPECT_NE(text.find("extern int32 USED$;"), std::string::npos);
  // A static with a destructor goes by a temporary name, defined once before the body.
  const std::string keptDef = "static struct $OBJ tmp$";
  size_t kept = text.find(keptDef);
  ASSERT_LT(kept, body) << text;
  // keptDef ends with the four characters "tmp$", so the name starts 4 before its end and runs up
  // to the semicolon.
  std::string keptName = text.substr(kept + keptDef.size() - 4, text.find(';', kept) - kept - keptDef.size() + 4);
  EXPECT_GT(text.find("\tstatic int32 LOC$0;"), body) << text;
  // A second definition under the same name after the first one would be found here.
  EXPECT_EQ(text.find(" " + keptName + ";", kept + keptDef.size()), std::string::npos) << keptName << "\n" << text;
}

TEST_F(CEmitModuleTest, ExportDirectivesOnWindowsTargetsOnly) {
  ProcMaker procs;
  Symbol* exported = procs.make("API", DT_ANY, {});
  exported->attrib |= SYM_ATTRIB_EXPORT;
  cfgSetOption(CFG_OPT_EXPORT, -1);
  EXPECT_EQ(emit([] {}).find("drectve"), std::string::npos);
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_WIN32);
  // Changing the target option is followed by a refresh, so that the settings derived from it fit
  // before the second module is written.
  cfgRefreshTarget();
  std::string text = emit([] {});
  // The exported name passes through three readers, the C compiler, the assembler and the linker,
  // and each needs its own quotes. This is why the backslashes pile up.
  EXPECT_NE(text.find("\n__asm__( \n\t\".section .drectve\\n\"\n\t\"\\t.ascii \\\" -export:\\\\\\\"API\\\\\\\"\\\"\\n\"\n"
                      ");\n__asm__( \".text\" );\n"),
            std::string::npos)
      << text;
}

TEST_F(CEmitModuleTest, HelloThroughTheRuntimesStrings) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  Dtype anyPtr = dtypeAddrOf(DT_ANY), strPtr = dtypeAddrOf(DT_STRING);
  std::string text = emit([&] {
    Symbol* hello = symAllocStrConst("Hello, \"World\"!", 15);
    Symbol* s = var("S", DT_STRING);
    Symbol* assign = procs.make("zq_StrAssign", strPtr,
                                {{anyPtr, PARAM_BYVAL}, {DT_INTEGER, PARAM_BYVAL}, {anyPtr, PARAM_BYVAL},
                                 {DT_INTEGER, PARAM_BYVAL}, {DT_LONG, PARAM_BYVAL}});
    Symbol* printString = procs.make("zq_PrintString", DT_ANY,
                                     {{DT_LONG, PARAM_BYVAL}, {strPtr, PARAM_BYVAL}, {DT_LONG, PARAM_BYVAL}});
    Symbol* erase = procs.make("zq_StrDelete", DT_ANY, {{strPtr, PARAM_BYVAL}});
    auto addr = [&](Symbol* sym, Dtype type) { return irActive().irAllocVregOfs(type, nullptr, sym, 0); };
    // The -1 says that S is a string descriptor. The literal is passed with 0 as its size.
    call(assign, {addr(s, anyPtr), imm(DT_INTEGER, -1), addr(hello, anyPtr), imm(DT_INTEGER, 0), imm(DT_LONG, 0)});
    call(printString, {imm(DT_LONG, 0), addr(s, strPtr), imm(DT_LONG, 1)});
    call(erase, {addr(s, strPtr)});
  });
  // The quotes inside the literal are written as hex escapes. What follows them, "W" and "!", are
  // no hex digits, so the literal stays in one piece.
  EXPECT_NE(text.find("zq_StrAssign( (void*)&S, -1ll, (void*)\"Hello, \\x22World\\x22!\", 0ll, 0 );"),
            std::string::npos)
      << text;
  std::string output;
  ASSERT_TRUE(buildAndRun(&output));
  EXPECT_EQ(output, "Hello, \"World\"!\n");
}

TEST_F(CEmitTest, OptionQueriesAndOperatorSupport) {
  EXPECT_EQ(irActive().irGetOptionValue(1), 0);
  int32_t errors = diagGetErrorCount();
  // The diagnostic goes to standard output, so capturing has to start before the call that reports
  // it.
  testing::internal::CaptureStdout();
  // An unknown option is counted as an error and still answered with 0, like the known one above.
  EXPECT_EQ(irActive().irGetOptionValue(2), 0);
  std::string message = testing::internal::GetCapturedStdout();
  EXPECT_EQ(diagGetErrorCount(), errors + 1);
  EXPECT_NE(message.find("_GETOPTIONVALUE"), std::string::npos) << message;
  // The first group must be refused and the second accepted, so that a caller can tell which
  // operations the back end writes itself.
  for (int32_t op : {AST_OP_SGN, AST_OP_RSQRT, AST_OP_RCP, AST_OP_FIX, AST_OP_FRAC})
    EXPECT_FALSE(irActive().irSupportsOp(op, DT_DOUBLE)) << op;
  for (int32_t op : {AST_OP_ABS, AST_OP_SIN, AST_OP_SQRT, AST_OP_FLOOR, AST_OP_ATAN2})
    EXPECT_TRUE(irActive().irSupportsOp(op, DT_DOUBLE)) << op;
}

// The 32-bit x86 forms (rounding routines in x87 assembly, calling
// conventions as attributes) must compile too; -S needs no 32-bit libraries.
TEST_F(CEmitModuleTest, ThirtyTwoBitModuleCompiles) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  TearDown();
  start(false);
  cfgEnv.backendOutputName = cFile;
  std::string text = emit([this] {
    Symbol* f = var("F", DT_SINGLE);
    Symbol* d = var("D", DT_DOUBLE);
    IrVreg* a = reg(DT_LONG);
    // Three conversions with different sources and targets are used so that three different
    // rounding routines end up in the file.
    irActive().irEmitConvert(a, vvar(f));
    IrVreg* b = reg(DT_LONGINT);
    irActive().irEmitConvert(b, vvar(d));
    IrVreg* c = reg(DT_ULONGINT);
    irActive().irEmitConvert(c, vvar(d));
    Symbol* api = procs.make("API", DT_LONG, {{DT_LONG, PARAM_BYVAL}, {DT_LONGINT, PARAM_BYVAL}}, CALLCONV_STDCALL);
    IrVreg* result = reg(DT_LONG);
    call(api, {a, b}, result);
    print(result);
    print(c);
  });
  EXPECT_NE(text.find("static inline int32 zq_F2I( float value )"), std::string::npos) << text;
  EXPECT_NE(text.find("static inline int64 zq_D2L( double value )"), std::string::npos) << text;
  EXPECT_NE(text.find("static inline uint64 zq_D2UL( double value )"), std::string::npos) << text;
  EXPECT_NE(text.find("int32 __attribute__((stdcall)) API( int32, int64 );"), std::string::npos) << text;
  // The list is spelled out here because the shared flags ask for 64-bit code. -S stops after the
  // assembly text is written, so neither assembler nor linker takes part.
  std::vector<std::string> cc = {"gcc", "-m32", "-march=i686", "-S", "-nostdlib", "-nostdinc", "-Wall", "-Wno-unused",
                                 "-Wno-main", "-Werror-implicit-function-declaration", "-O2", "-fno-strict-aliasing",
                                 "-frounding-math", "-fno-math-errno", "-fwrapv", "-fno-unwind-tables", "-Wno-format",
                                 "-Wno-builtin-declaration-mismatch", "-masm=intel", "-Werror", "-o", tempPath("m32.s"), cFile};
  std::string log = tempPath("m32.log");
  EXPECT_EQ(runTool(cc, log), 0) << readFile(log) << text;
  std::remove(log.c_str());
  std::remove(tempPath("m32.s").c_str());
}
