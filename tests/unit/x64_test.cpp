// The 64-bit assembly back end: the assembler must accept what it writes, and
// a program built through it prints what the same program built through the
// C back end prints.
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
