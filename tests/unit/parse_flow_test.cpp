// The control-flow statements parsed from small sources: the diagnostics of
// their block nesting and limits, and what the lowered loops and selections
// do once the C back end has written them and gcc has built them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "zq.h"
#include "../ci_skip.h"

namespace {

// Sources see the shared variables S, N (LONGINT), I, J, K, V (INTEGER),
// B (UBYTE), D (DOUBLE), Z (STRING) and P (INTEGER PTR); the C harness prints
// S and N after the module body ran.
class FlowTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  void start(const std::string& source, bool emit, int32_t lang = CFG_LANG_ZQ) {
    stop();
    base_ = testTempPath("zqc_flow", "");
    setParseTestOptions(lang);
    cfgEnv.optionExplicit = 0;
    parseExprInstallHandlers();
    parseDeclInstall();
    parseCompoundHandlers = {};
    parseFlowInstallHandlers();
    parseExprHandlers = {};
    parseExprHandlers.dataType = readType;

    path_ = base_ + ".bas";
    ASSERT_TRUE(openSourceText(path_, source));

    parseInit();
    symInitDataTypes();
    diagInit();
    symInit(true);
    emit_ = emit;
    if (emit) {
      ASSERT_TRUE(irSelectBackend());
    }
    astModuleInit();
    if (emit) {
      cfgEnv.backendOutputName = base_ + ".c";
      ASSERT_TRUE(irActive().irEmitBegin());
    }
    parseBlockStackInit();
    lexInitContext(-1, 0);
    parseInitModules();
    rtlInit();
    auto shared = [](const char* name, Dtype dtype) {
      return symAddVariable(name, nullptr, dtype, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
    };
    shared("S", DT_LONGINT);
    shared("N", DT_LONGINT);
    for (const char* name : {"I", "J", "K", "V"}) shared(name, DT_INTEGER);
    shared("B", DT_UBYTE);
    shared("D", DT_DOUBLE);
    shared("Z", DT_STRING);
    shared("P", DT_INTEGER + DT_PTR_STEP);
    ArrayDimension dim{0, 3};
    ASSERT_NE(symAddVariable("A", nullptr, DT_INTEGER, nullptr, 0, 1, &dim, SYM_ATTRIB_SHARED, 0), nullptr);
    Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", DT_ANY,
                              nullptr, SYM_ATTRIB_PUBLIC, 0);
    mainProc->stats |= SYM_STATS_MAINPROC;
    symCtx().moduleProc = mainProc;
    cfgEnv.entryProc = mainProc;
    astProcBegin(mainProc, -1);
    started_ = true;
  }

  void stop() {
    if (!started_) return;
    rtlEnd();
    if (emit_) irReleaseBackend();
    parseEndModules();
    lexEnd();
    parseBlockStackEnd();
    astModuleEnd();
    symEnd();
    diagEnd();
    closeSourceFile();
    for (const char* ext : {".bas", ".c", "_main.c", ".log", ".out", ""}) std::remove((base_ + ext).c_str());
    started_ = false;
  }

  // The statements and what they printed; an open block is reported as at
  // the end of the main file.
  std::string parseAll() {
    ::testing::internal::CaptureStdout();
    parseSourceFile();
    parseCompoundReportOpen();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  // Compiles the body with the harness and returns "S N" as printed.
  std::string run(std::string* diagnostics) {
    *diagnostics = parseAll();
    EXPECT_EQ(astProcEnd(0), -1);
    irActive().irEmitEnd();
    std::ofstream harness(base_ + "_main.c");
    harness << "#include <stdio.h>\n"
               "extern long long S$, N$;\n"
               "void MODMAIN(void);\n"
               "int main(void) { MODMAIN(); printf(\"%lld %lld\", S$, N$); return 0; }\n";
    harness.close();
    int rc = runTool({"gcc", "-w", "-o", base_, base_ + ".c", base_ + "_main.c",
                      std::string(ZQC_BINARY_DIR) + "/lib/linux-x86_64/libzq.a", "-lm"}, base_ + ".log");
    if (rc != 0) return "gcc failed: " + readFile(base_ + ".log") + "\n" + readFile(base_ + ".c");
    // A loop that never ends fails the case instead of hanging the suite.
    if (runTool({"timeout", "10", base_}, base_ + ".out") != 0) return "run failed";
    return readFile(base_ + ".out");
  }

  static bool readType(Dtype* dtype, Symbol** subtype, int64_t* length, uint64_t* attrib, int64_t) {
    struct Row {
      const char* name;
      Dtype dtype;
    };
    static constexpr Row rows[] = {{"INTEGER", DT_INTEGER}, {"UBYTE", DT_UBYTE}, {"BYTE", DT_BYTE},
                                   {"UINTEGER", DT_UINTEGER}, {"DOUBLE", DT_DOUBLE}, {"BOOLEAN", DT_BOOLEAN},
                                   {"LONGINT", DT_LONGINT}};
    std::string text = symUcase(lexTokenText());
    for (const Row& row : rows) {
      if (text != row.name) continue;
      lexAdvance(LEXCHECK_SUFFIXWARN);
      *dtype = row.dtype;
      *subtype = nullptr;
      *length = 0;
      *attrib = 0;
      return true;
    }
    return false;
  }

  std::string base_, path_;
  bool started_ = false, emit_ = false;
};

// The numbers of the diagnostics printed, in order: "e283 w45".
std::string diagnosticNumbers(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size(); at++) {
    bool error = text.compare(at, 6, "error ") == 0, warning = text.compare(at, 8, "warning ") == 0;
    if (!error && !warning) continue;
    size_t digits = at + (error ? 6 : 8);
    size_t end = digits;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) end++;
    if (end == digits) continue;
    if (!out.empty()) out += ' ';
    out += (error ? "e" : "w") + text.substr(digits, end - digits);
    at = end;
  }
  return out;
}

struct RunCase {
  const char* source;
  const char* expected;  // "S N" after the run
};

}  // namespace

// Traces: S collects one digit per visit of a body, N counts.
TEST_F(FlowTest, ForLoopsRunTheirCounters) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  const RunCase cases[] = {
      {"FOR i = 1 TO 5\ns = s * 10 + i\nNEXT\nn = i\n", "12345 6"},
      {"FOR i = 5 TO 1 STEP -2\ns = s * 10 + i\nNEXT i\nn = i\n", "531 -1"},
      {"FOR d = 0 TO 1 STEP 0.25\nn = n + 1\nNEXT\ns = d * 100\n", "125 5"},
      // A zero step never reaches the end; the body leaves.
      {"FOR i = 1 TO 3 STEP 0\nn = n + 1\nIF n = 4 THEN EXIT FOR\nNEXT\ns = i\n", "1 4"},
      // A variable step decides the direction at run time.
      {"v = -1\nFOR i = 3 TO 1 STEP v\ns = s * 10 + i\nNEXT\nv = 2\nFOR j = 1 TO 5 STEP v\ns = s * 10 + j\nNEXT\n",
       "321135 0"},
      {"FOR i = 10 TO 1\nn = n + 1\nNEXT\ns = i\n", "10 0"},
      {"v = 10\nFOR i = v TO 1\nn = n + 1\nNEXT\ns = i\n", "10 0"},
      {"FOR b = 250 TO 254\nn = n + 1\nNEXT\ns = b\n", "255 5"},
      // A negative step makes the step signed: an unsigned counter counts down.
      {"FOR u AS UINTEGER = 3 TO 1 STEP -1\ns = s * 10 + u\nNEXT\n", "321 0"},
      {"FOR w AS BYTE = -2 TO 2\nn = n + 1\nNEXT\n", "0 5"},
      // CONTINUE FOR goes to the increment; EXIT FOR, FOR leaves both loops.
      {"FOR i = 1 TO 3\nFOR j = 1 TO 3\nIF j = 2 THEN CONTINUE FOR\nIF i = 3 THEN EXIT FOR, FOR\n"
       "s = s * 10 + j\nNEXT j, i\nn = i * 10 + j\n",
       "1313 31"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, true);
    std::string diagnostics;
    EXPECT_EQ(run(&diagnostics), c.expected) << readFile(base_ + ".c");
    EXPECT_EQ(diagnostics, "");
  }
}

// A pointer counter advances by whole elements (INTEGER is 8 bytes here)
// and always tests upward.
TEST_F(FlowTest, PointerCounterStepsByElements) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  start("FOR p = 0 TO 40 STEP 2\nn = n + 1\nNEXT\ns = CAST(LONGINT, p)\n", true);
  std::string diagnostics;
  EXPECT_EQ(run(&diagnostics), "48 3") << readFile(base_ + ".c");
  EXPECT_EQ(diagnostics, "");
}

// Without block scopes the temporaries are declared at procedure level.
TEST_F(FlowTest, TemporariesWithoutBlockScopes) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  start("v = 2\nFOR i = 1 TO 7 STEP v\nSELECT CASE i + 1\nCASE 2, 6\ns = s * 10 + i\nCASE ELSE\nn = n + 1\n"
        "END SELECT\nNEXT\n",
        true, CFG_LANG_QB);
  std::string diagnostics;
  EXPECT_EQ(run(&diagnostics), "15 2") << readFile(base_ + ".c");
  EXPECT_EQ(diagnostics, "");
}

TEST_F(FlowTest, ConditionLoopsAndIfBlocksRun) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  const RunCase cases[] = {
      {"DO WHILE i < 3\ni = i + 1\ns = s * 10 + i\nLOOP\n", "123 0"},
      {"DO UNTIL i >= 3\ni = i + 1\ns = s * 10 + i\nLOOP\n", "123 0"},
      {"DO\nn = n + 1\nLOOP WHILE 0\n", "0 1"},
      {"DO\ni = i + 1\ns = s * 10 + i\nLOOP UNTIL i = 3\n", "123 0"},
      {"DO\nn = n + 1\nIF n = 3 THEN EXIT DO\nLOOP\n", "0 3"},
      // CONTINUE DO runs the bottom test, or the top test of a top-tested loop.
      {"DO\ni = i + 1\nIF i = 2 THEN CONTINUE DO\ns = s * 10 + i\nLOOP WHILE i < 4\n", "134 0"},
      {"DO WHILE i < 4\ni = i + 1\nIF i = 2 THEN CONTINUE DO\ns = s * 10 + i\nLOOP\n", "134 0"},
      {"WHILE 1\ni = i + 1\nIF i = 2 THEN CONTINUE WHILE\nIF i = 5 THEN EXIT WHILE\ns = s * 10 + i\nWEND\n",
       "134 0"},
      {"FOR i = 1 TO 4\nIF i = 1 THEN\ns = s * 10 + 1\nELSEIF i = 2 THEN\ns = s * 10 + 2\nELSE\n"
       "s = s * 10 + 9\nEND IF\nNEXT\n",
       "1299 0"},
      {"FOR i = 1 TO 3\nIF i = 2 THEN s = s * 10 + 2 ELSE s = s * 10 + 1 : n = n + 1\nNEXT\n", "121 2"},
      {"IF 1 THEN s = 5 : END IF\nn = 1\n", "5 1"},
      {"IF 0 THEN s = 5\nn = 1\n", "0 1"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, true);
    std::string diagnostics;
    EXPECT_EQ(run(&diagnostics), c.expected) << readFile(base_ + ".c");
    EXPECT_EQ(diagnostics, "");
  }
}

TEST_F(FlowTest, SelectCaseRuns) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  const RunCase cases[] = {
      {"FOR i = 1 TO 12\nSELECT CASE i\nCASE 1, 3 TO 4\ns = s * 10 + 1\nCASE IS > 10\ns = s * 10 + 3\n"
       "CASE 6\ns = s * 10 + 2\nCASE ELSE\nn = n + 1\nEND SELECT\nNEXT\n",
       "111233 6"},
      // The selector expression is evaluated once, into a temporary.
      {"SELECT CASE i + 2\nCASE 2\ns = 7\nCASE ELSE\ns = 8\nEND SELECT\n", "7 0"},
      {"z = \"pear\"\nSELECT CASE z\nCASE \"apple\"\ns = 1\nCASE \"banana\" TO \"zebra\"\ns = 2\nEND SELECT\n",
       "2 0"},
      {"z = \"pe\"\nSELECT CASE z + z\nCASE \"pe\"\ns = 1\nCASE \"pepe\"\ns = 2\nEXIT SELECT\ns = 3\nEND SELECT\n",
       "2 0"},
      {"FOR i = 0 TO 5\nSELECT CASE AS CONST i\nCASE 0\ns = s * 10 + 1\nCASE 1 TO 2\ns = s * 10 + 2\n"
       "CASE 4\ns = s * 10 + 4\nCASE ELSE\nn = n + 1\nEND SELECT\nNEXT\n",
       "1224 2"},
      {"FOR i = -4 TO 100\nSELECT CASE AS CONST i\nCASE -3\ns = s * 10 + 1\nCASE 3\ns = s * 10 + 2\n"
       "CASE 100\ns = s * 10 + 3\nEND SELECT\nNEXT\n",
       "123 0"},
      // The inner statement's values are given back; the outer table stays whole.
      {"FOR i = 1 TO 3\nSELECT CASE AS CONST i\nCASE 1\nSELECT CASE AS CONST i + 4\nCASE 5\ns = s * 10 + 5\n"
       "END SELECT\nCASE 3\ns = s * 10 + 3\nEND SELECT\nNEXT\n",
       "53 0"},
      {"SELECT CASE AS CONST i\nCASE ELSE\ns = 9\nEND SELECT\n", "9 0"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, true);
    std::string diagnostics;
    EXPECT_EQ(run(&diagnostics), c.expected) << readFile(base_ + ".c");
    EXPECT_EQ(diagnostics, "");
  }
}

TEST_F(FlowTest, BlockDiagnostics) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"NEXT\n", "e107"},
      {"FOR i = 1 TO 2\nNEXT j\nn = 1\n", "e283"},
      {"FOR i = 1 TO 2\nFOR j = 1 TO 2\nNEXT j, i, k\n", "e107"},
      {"FOR b = 0 TO 255\nNEXT\n", "w45"},
      {"FOR b = 0 TO 254\nNEXT\n", ""},
      {"FOR w AS BYTE = 0 TO -128 STEP -1\nNEXT\n", "w45"},
      {"FOR i = 10 TO 1 STEP -1\nNEXT\n", ""},
      {"FOR q AS BOOLEAN = 0 TO 1\nNEXT\n", "e20"},
      {"FOR a(1) = 1 TO 2\nNEXT\n", "e52"},
      {"FOR i 1 TO 2\nNEXT\n", "e10"},
      {"FOR i = 1 2\nNEXT\n", "e12"},
      {"FOR i = 1 TO 2\n", "e13"},
      {"DO WHILE i\nLOOP UNTIL j\n", "e17"},
      {"LOOP\n", "e106"},
      {"WEND\n", "e108"},
      {"WHILE 1\n", "e30"},
      {"DO\n", "e29"},
      {"FOR i = 1 TO 2\nLOOP\nNEXT\n", "e13"},
      {"IF 1 THEN\n", "e32"},
      {"IF THEN\nEND IF\n", "e9"},
      {"IF 1\nEND IF\n", "e31"},
      {"ELSE\n", "e117"},
      {"ELSEIF 1 THEN\n", "e116"},
      {"IF 1 THEN\nELSE\nELSE\nEND IF\n", "e32"},
      {"IF 1 THEN\nELSE IF 1 THEN n = 1\nEND IF\n", "w32"},
      {"CASE 1\n", "e118"},
      {"SELECT CASE i\nEND SELECT\n", "e34"},
      {"SELECT CASE i\nCASE ELSE\nCASE 1\nEND SELECT\n", "e35"},
      {"SELECT CASE i\nn = 1\nCASE 1\nEND SELECT\n", "e62"},
      {"SELECT CASE i\nCASE IS 1\nEND SELECT\n", "e285"},
      {"SELECT CASE i\nCASE IS > 1 TO 2\nEND SELECT\n", "e17"},
      {"SELECT CASE AS CONST i\nCASE 5\nCASE 5\nEND SELECT\n", "e4"},
      {"SELECT CASE AS CONST i\nCASE 10 TO 5\nEND SELECT\n", "e323"},
      {"SELECT CASE AS CONST i\nCASE 1\nCASE 10000\nEND SELECT\n", "e69"},
      {"SELECT CASE AS CONST i\nCASE 100\nCASE 100 TO 8300\nEND SELECT\n", "e69"},
      {"SELECT CASE AS CONST z\nCASE 1\nEND SELECT\n", "e24"},
      {"SELECT CASE AS CONST b\nCASE 300\nEND SELECT\n", "w25"},
      {"SELECT CASE AS CONST i\nCASE\nEND SELECT\n", "e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, false);
    EXPECT_EQ(diagnosticNumbers(parseAll()), c.expected);
  }
}

// Line numbers after THEN and ELSE name labels, declared forward when unseen.
TEST_F(FlowTest, LineNumbersAfterThenAndElseJump) {
  start("IF n THEN 100 ELSE 200\n100 n = 1\n200 n = 2\n", false, CFG_LANG_QB);
  EXPECT_EQ(diagnosticNumbers(parseAll()), "");
}

// IF c THEN : x is multi-line except in the qb dialect.
TEST_F(FlowTest, ColonAfterThenDecidesTheFormByDialect) {
  start("IF 0 THEN : n = 1\n", false);
  EXPECT_EQ(diagnosticNumbers(parseAll()), "e32");
  start("IF 0 THEN : n = 1\n", false, CFG_LANG_QB);
  EXPECT_EQ(diagnosticNumbers(parseAll()), "");
}
