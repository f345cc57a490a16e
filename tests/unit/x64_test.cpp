// The 64-bit assembly back end: the assembler must accept what it writes, and
// a program built through it prints what the same program built through the
// C back end prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ast/ast.h"
#include "backend/x64/x64.h"
#include "base/cfg.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace fs = std::filesystem;

namespace {

const fs::path kZqc = fs::path(ZQC_BINARY_DIR) / "zqc";

// Result of one compile and, if that worked, one run. A non-zero compileCode means the program was
// never started and output is empty; log then holds the reason and is what the assertions print.
struct Built {
  int compileCode;
  std::string log;
  std::string output;
};

// Compiles the prog.bas already in dir with the extra options placed before it, writes the
// executable as name, and runs it. The log and output files take their names from name too, so
// builds of the same source by several back ends can sit side by side in one directory.
Built buildAndRun(const fs::path& dir, const std::string& name, const std::vector<std::string>& extra) {
  std::vector<std::string> args{kZqc.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {(dir / "prog.bas").string(), "-x", (dir / name).string()});
  std::string logFile = (dir / (name + ".log")).string();
  ToolOptions options;
  options.dir = dir.string();
  options.errFile = logFile;
  Built built{runTool(args, logFile, options), "", ""};
  // Read before the program runs, because options still names this same file as the error file for
  // the second call.
  built.log = readFile(logFile);
  if (built.compileCode != 0)
    return built;
  std::string outFile = (dir / (name + ".out")).string();
  // The exit status of the program is dropped. A test that cares about it, such as the stack
  // check, starts the executable again itself.
  runTool({(dir / name).string()}, outFile, options);
  built.output = readFile(outFile);
  return built;
}

// prog.bas built through C and through gas64 prints the same, and something.
void expectSameOutputAsC(const fs::path& dir) {
  Built viaC = buildAndRun(dir, "via_c", {});
  // A failed fatal assertion returns from this helper alone, so a caller looping over cases still
  // goes on to the next one.
  ASSERT_EQ(viaC.compileCode, 0) << viaC.log;
  Built viaAsm = buildAndRun(dir, "via_asm", {"-gen", "gas64"});
  ASSERT_EQ(viaAsm.compileCode, 0) << viaAsm.log;
  EXPECT_EQ(viaAsm.output, viaC.output);
  // Two programs that print nothing would compare equal, so the comparison proves something only
  // when there is text.
  EXPECT_FALSE(viaAsm.output.empty());
}

// Gives each test a directory of its own, in which the source is prog.bas by convention: write
// puts it there, and buildAndRun and writeAsm look for it under that name. Everything a test makes
// lands in the directory and goes with it.
class X64Program : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps parallel runs apart and the test name keeps tests within one process
    // apart, so neither sees the other's prog.bas or logs.
    dir = fs::temp_directory_path() / ("zqc-x64-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
  // the file closed before a compiler is started on it. An earlier prog.bas is replaced.
  void write(const std::string& source) { std::ofstream(dir / "prog.bas") << source; }
  // prog.bas as 64-bit assembly (-r), its text in *text.
  ::testing::AssertionResult writeAsm(std::string* text) {
    ToolOptions options;
    options.dir = dir.string();
    std::string log = (dir / "log").string();
    // The names are relative and rely on options.dir as the working directory. With -m prog the
    // module-level code appears under the label main, which callers search for; the tests that run
    // -r without -m look for zq_ctor__prog instead. On failure the text is left untouched and the
    // log becomes the assertion message.
    if (runTool({kZqc.string(), "-gen", "gas64", "-r", "-m", "prog", "prog.bas"}, log, options) != 0)
      return ::testing::AssertionFailure() << readFile(log);
    *text = readFile((dir / "prog.asm").string());
    return ::testing::AssertionSuccess();
  }
  fs::path dir;
};

// Carries no expected output, because the build through the C back end supplies it. A new case
// therefore needs only a program that prints something and gives the same result on each run.
struct SameOutputCase {
  const char* what;
  const char* source;
};

// Values are chosen so that a wrong width or convention shows in the text. In the first case ub
// becomes 300 - 256 = 44 and b becomes -200 + 256 = 56. The nested loops add 1 + 3 + 6 + 10 + 15 =
// 35, and the SELECT prints a, b, b, c, d. In the structure case the callee changes its copies,
// giving 2 + 3 + 0.5 + 100 + 9 = 114.5, while the caller must still print its own 1 and 7.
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
    {"FIX and FRAC of a negative zero are the runtime's",
     "DIM g AS DOUBLE = -1.25\nDIM z AS DOUBLE = g * 0\nDIM s AS SINGLE = g * 0\n"
     "PRINT FIX(z); FRAC(z); FIX(s); FRAC(s); FRAC(g); FIX(g); FRAC(CSNG(g)); FIX(CSNG(g))\n"},
    {"recursion keeps each frame's values",
     "FUNCTION Ack(BYVAL m AS INTEGER, BYVAL n AS INTEGER) AS INTEGER\n"
     "  IF m = 0 THEN RETURN n + 1\n  IF n = 0 THEN RETURN Ack(m - 1, 1)\n"
     "  RETURN Ack(m - 1, Ack(m, n - 1))\nEND FUNCTION\nPRINT Ack(2, 3)\n"},
};

TEST_F(X64Program, PrintsWhatTheCBackEndPrints) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  for (const SameOutputCase& c : sameOutputCases) {
    SCOPED_TRACE(c.what);
    // Each round overwrites prog.bas and both executables, so cases run one after the other and
    // leave nothing for the next to depend on.
    write(c.source);
    expectSameOutputAsC(dir);
  }
}

TEST(X64Text, FloatConstantsAndPowersOfTwo) {
  // The last argument chooses between a whole data directive and the bare constant. The decimal
  // value follows behind a comment sign, so it is there for the reader and the assembler takes the
  // bits alone. For 0.1 the last hex digit is rounded up in both widths.
  EXPECT_EQ(x64FloatText(0.1, DT_DOUBLE, true), ".quad 0x3FB999999999999A # DBL=0.1");
  EXPECT_EQ(x64FloatText(0.1, DT_SINGLE, false), "0x3DCCCCCD # SNG=0.1");
  // The result is the smallest power of two not below the input, so 16 stays 16 and 17 becomes 32.
  // Zero is the exception and stays zero.
  const std::pair<int64_t, int64_t> pow2[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {6, 8}, {16, 16}, {17, 32}};
  for (auto [n, expected] : pow2)
    EXPECT_EQ(x64NextPow2(n), expected) << n;
}

// The operators the back end leaves to the runtime.
TEST(X64Text, SupportedOperators) {
  // The answer depends on the operand type as well as the operator. SGN is left to the runtime for
  // both floating types but is supported for LONG. A pointer to DOUBLE must count as an integer
  // value there, not as the floating type it points to. RCP is refused for LONG as well as SINGLE,
  // so its refusal is not a matter of floating point alone.
  const struct {
    int32_t op;
    Dtype dtype;
    bool supported;
  } cases[] = {{AST_OP_RSQRT, DT_DOUBLE, false}, {AST_OP_RCP, DT_SINGLE, false}, {AST_OP_RCP, DT_LONG, false},
               {AST_OP_SGN, DT_DOUBLE, false},   {AST_OP_SGN, DT_SINGLE, false},  {AST_OP_SGN, DT_LONG, true},
               {AST_OP_SGN, dtypeAddrOf(DT_DOUBLE), true}, {AST_OP_SQRT, DT_DOUBLE, true}, {AST_OP_NEG, DT_LONGINT, true}};
  for (const auto& c : cases)
    EXPECT_EQ(x64SupportsOp(c.op, c.dtype), c.supported) << c.op << " " << c.dtype;
}

// Calls between generated code and gcc-compiled C in both directions: many
// integer and double arguments with a negative SINGLE on the stack, records
// of 1 to 24 bytes by value and as results, procedure pointers, and a C
// caller whose values in callee-saved registers survive a generated callee,
// and variadic lists made on one side and read on the other.
const char* const abiC = R"C(typedef struct { int a, b; } LL;
typedef struct { double d; int l; } DL;
typedef struct { float x, y, z; } S3;
typedef struct { int v[5]; } L5;
typedef struct { long long a; double b; long long c; } B24;
typedef struct { signed char c; } B1;

double c_many(long long a1, long long a2, long long a3, long long a4, long long a5, long long a6,
              long long a7, long long a8, double d1, double d2, double d3, double d4, double d5,
              double d6, double d7, double d8, double d9, double d10, float f) {
  return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + d1 * 10 + d2 * 20 +
         d3 * 30 + d4 * 40 + d5 * 50 + d6 * 60 + d7 * 70 + d8 * 80 + d9 * 90 + d10 * 100 + f * 1000;
}
LL c_ll(LL p) { LL r = {p.a + 1, p.b * 2}; return r; }
DL c_dl(DL p) { DL r = {p.d * 2, p.l - 1}; return r; }
S3 c_s3(S3 p) { S3 r = {p.z, p.x, p.y * 2}; return r; }
L5 c_l5(L5 p) { L5 r; for (int i = 0; i < 5; i++) r.v[i] = p.v[4 - i] * 10; return r; }
B24 c_b24(B24 p) { B24 r = {p.c + 1, p.b / 2, p.a - 1}; return r; }
B1 c_b1(B1 p) { B1 r = {(signed char)(p.c - 3)}; return r; }
// A record that no longer finds all its registers goes on the stack whole.
typedef struct { long long a, b; } P2;
typedef struct { double x, y; } D2;
long long c_tail(long long a, long long b, long long c, long long d, long long e, P2 p, long long f) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 100 * p.a + 1000 * p.b + 10000 * f;
}
double c_dtail(double a, double b, double c, double d, double e, double f, double g, D2 p, double h) {
  return a + b + c + d + e + f + g + 100 * p.x + 1000 * p.y + 10000 * h;
}
long long c_call_tail(long long (*f)(long long, long long, long long, long long, long long, P2, long long)) {
  P2 p = {7, 8};
  return f(1, 2, 3, 4, 5, p, 9);
}

typedef double (*ManyFn)(long long, long long, long long, long long, long long, long long, long long,
                         long long, double, double, double, double, double, double, double, double,
                         double, double, float);
double c_call_many(ManyFn f) { return f(1, 2, 3, 4, 5, 6, 7, 8, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, -2.5f); }
LL c_call_ll(LL (*f)(LL)) { LL p = {3, 4}; return f(p); }
DL c_call_dl(DL (*f)(DL)) { DL p = {1.25, 9}; return f(p); }
S3 c_call_s3(S3 (*f)(S3)) { S3 p = {1.5f, -2.5f, 3.5f}; return f(p); }
L5 c_call_l5(L5 (*f)(L5)) { L5 p = {{1, 2, 3, 4, 5}}; return f(p); }
B24 c_call_b24(B24 (*f)(B24)) { B24 p = {100, 7.5, -100}; return f(p); }
B1 c_call_b1(B1 (*f)(B1)) { B1 p = {-7}; return f(p); }

// Values the compiler keeps in callee-saved registers across the callback.
long long c_keep_saved(long long (*cb)(long long), long long a) {
  long long v1 = a * 3, v2 = a * 5 + 1, v3 = a * 7 + 2, v4 = a * 11 + 3, v5 = a * 13 + 4, v6 = a * 17 + 5;
  long long r = cb(a);
  return r + v1 + v2 * 10 + v3 * 100 + v4 * 1000 + v5 * 10000 + v6 * 100000;
}

// A list made by C read by a generated procedure.
#include <stdarg.h>
double B_VSUM(int n, va_list* ap);
double c_vsum(int n, ...) {
  va_list ap;
  va_start(ap, n);
  double r = B_VSUM(n, &ap);
  va_end(ap);
  return r;
}

// A list made by generated code handed to C's vsnprintf.
#include <stdio.h>
const char* c_vformat(const char* fmt, va_list* ap) {
  static char buf[128];
  vsnprintf(buf, sizeof buf, fmt, *ap);
  return buf;
}

// A field off its natural alignment sends the record to memory.
typedef struct __attribute__((packed)) { char a; int b; } PK;
int c_take_pk(PK p) { return p.a * 1000 + p.b; }
PK c_give_pk(int x) { PK p = {(char)x, x * 3}; return p; }
)C";

// The BASIC half of the convention test. Each record repeats the field order and widths of its C
// twin, and each b_ function computes the same as the c_ function of that name. The program calls
// the C one directly and hands the BASIC one to a c_call_ helper with equal values, so the two
// halves of a printed line must agree. Without ALIAS a procedure's symbol is upper case, which is
// why C calls B_VSUM; a changed record or formula must be changed on both sides.
const char* const abiBas = R"B(TYPE LL
  a AS LONG
  b AS LONG
END TYPE
TYPE DL
  d AS DOUBLE
  l AS LONG
END TYPE
TYPE S3
  x AS SINGLE
  y AS SINGLE
  z AS SINGLE
END TYPE
TYPE L5
  v(0 TO 4) AS LONG
END TYPE
TYPE B24
  a AS LONGINT
  b AS DOUBLE
  c AS LONGINT
END TYPE
TYPE B1
  c AS BYTE
END TYPE

TYPE ManyFn AS FUNCTION CDECL (BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS LONGINT, _
  BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS DOUBLE, BYVAL AS DOUBLE, _
  BYVAL AS DOUBLE, BYVAL AS DOUBLE, BYVAL AS DOUBLE, BYVAL AS DOUBLE, BYVAL AS DOUBLE, BYVAL AS DOUBLE, _
  BYVAL AS DOUBLE, BYVAL AS DOUBLE, BYVAL AS SINGLE) AS DOUBLE

DECLARE FUNCTION c_many CDECL ALIAS "c_many" (BYVAL a1 AS LONGINT, BYVAL a2 AS LONGINT, BYVAL a3 AS LONGINT, _
  BYVAL a4 AS LONGINT, BYVAL a5 AS LONGINT, BYVAL a6 AS LONGINT, BYVAL a7 AS LONGINT, BYVAL a8 AS LONGINT, _
  BYVAL d1 AS DOUBLE, BYVAL d2 AS DOUBLE, BYVAL d3 AS DOUBLE, BYVAL d4 AS DOUBLE, BYVAL d5 AS DOUBLE, _
  BYVAL d6 AS DOUBLE, BYVAL d7 AS DOUBLE, BYVAL d8 AS DOUBLE, BYVAL d9 AS DOUBLE, BYVAL d10 AS DOUBLE, _
  BYVAL f AS SINGLE) AS DOUBLE
DECLARE FUNCTION c_ll CDECL ALIAS "c_ll" (BYVAL p AS LL) AS LL
DECLARE FUNCTION c_dl CDECL ALIAS "c_dl" (BYVAL p AS DL) AS DL
DECLARE FUNCTION c_s3 CDECL ALIAS "c_s3" (BYVAL p AS S3) AS S3
DECLARE FUNCTION c_l5 CDECL ALIAS "c_l5" (BYVAL p AS L5) AS L5
DECLARE FUNCTION c_b24 CDECL ALIAS "c_b24" (BYVAL p AS B24) AS B24
DECLARE FUNCTION c_b1 CDECL ALIAS "c_b1" (BYVAL p AS B1) AS B1
DECLARE FUNCTION c_call_many CDECL ALIAS "c_call_many" (BYVAL f AS ManyFn) AS DOUBLE
DECLARE FUNCTION c_call_ll CDECL ALIAS "c_call_ll" (BYVAL f AS FUNCTION CDECL (BYVAL AS LL) AS LL) AS LL
DECLARE FUNCTION c_call_dl CDECL ALIAS "c_call_dl" (BYVAL f AS FUNCTION CDECL (BYVAL AS DL) AS DL) AS DL
DECLARE FUNCTION c_call_s3 CDECL ALIAS "c_call_s3" (BYVAL f AS FUNCTION CDECL (BYVAL AS S3) AS S3) AS S3
DECLARE FUNCTION c_call_l5 CDECL ALIAS "c_call_l5" (BYVAL f AS FUNCTION CDECL (BYVAL AS L5) AS L5) AS L5
DECLARE FUNCTION c_call_b24 CDECL ALIAS "c_call_b24" (BYVAL f AS FUNCTION CDECL (BYVAL AS B24) AS B24) AS B24
DECLARE FUNCTION c_call_b1 CDECL ALIAS "c_call_b1" (BYVAL f AS FUNCTION CDECL (BYVAL AS B1) AS B1) AS B1
DECLARE FUNCTION c_keep_saved CDECL ALIAS "c_keep_saved" (BYVAL cb AS FUNCTION CDECL (BYVAL AS LONGINT) AS LONGINT, _
  BYVAL a AS LONGINT) AS LONGINT

FUNCTION b_many CDECL (BYVAL a1 AS LONGINT, BYVAL a2 AS LONGINT, BYVAL a3 AS LONGINT, _
  BYVAL a4 AS LONGINT, BYVAL a5 AS LONGINT, BYVAL a6 AS LONGINT, BYVAL a7 AS LONGINT, BYVAL a8 AS LONGINT, _
  BYVAL d1 AS DOUBLE, BYVAL d2 AS DOUBLE, BYVAL d3 AS DOUBLE, BYVAL d4 AS DOUBLE, BYVAL d5 AS DOUBLE, _
  BYVAL d6 AS DOUBLE, BYVAL d7 AS DOUBLE, BYVAL d8 AS DOUBLE, BYVAL d9 AS DOUBLE, BYVAL d10 AS DOUBLE, _
  BYVAL f AS SINGLE) AS DOUBLE
  RETURN a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + d1 * 10 + d2 * 20 + _
    d3 * 30 + d4 * 40 + d5 * 50 + d6 * 60 + d7 * 70 + d8 * 80 + d9 * 90 + d10 * 100 + f * 1000
END FUNCTION
FUNCTION b_ll CDECL (BYVAL p AS LL) AS LL
  DIM r AS LL
  r.a = p.a + 1 : r.b = p.b * 2
  RETURN r
END FUNCTION
FUNCTION b_dl CDECL (BYVAL p AS DL) AS DL
  DIM r AS DL
  r.d = p.d * 2 : r.l = p.l - 1
  RETURN r
END FUNCTION
FUNCTION b_s3 CDECL (BYVAL p AS S3) AS S3
  DIM r AS S3
  r.x = p.z : r.y = p.x : r.z = p.y * 2
  RETURN r
END FUNCTION
FUNCTION b_l5 CDECL (BYVAL p AS L5) AS L5
  DIM r AS L5
  FOR i AS LONG = 0 TO 4
    r.v(i) = p.v(4 - i) * 10
  NEXT
  RETURN r
END FUNCTION
FUNCTION b_b24 CDECL (BYVAL p AS B24) AS B24
  DIM r AS B24
  r.a = p.c + 1 : r.b = p.b / 2 : r.c = p.a - 1
  RETURN r
END FUNCTION
FUNCTION b_b1 CDECL (BYVAL p AS B1) AS B1
  DIM r AS B1
  r.c = p.c - 3
  RETURN r
END FUNCTION
' Nineteen computed arguments are live at once: the callee-saved registers
' are taken too.
FUNCTION b_busy CDECL (BYVAL a AS LONGINT) AS LONGINT
  RETURN b_many(a + 1, a * 2, a - 3, a * 4, a + 5, a * 6, a - 7, a * 8, a * 0.5, a * 1.5, a + 2.5, _
    a * 3.5, a - 4.5, a * 5.5, a + 6.5, a * 7.5, a * 8.5, a + 9.5, a * 0.25)
END FUNCTION

DIM ll AS LL, dl AS DL, s3 AS S3, l5 AS L5, b24 AS B24, b1 AS B1
ll.a = 3 : ll.b = 4
dl.d = 1.25 : dl.l = 9
s3.x = 1.5 : s3.y = -2.5 : s3.z = 3.5
FOR i AS LONG = 0 TO 4 : l5.v(i) = i + 1 : NEXT
b24.a = 100 : b24.b = 7.5 : b24.c = -100
b1.c = -7

PRINT "many"; c_many(1, 2, 3, 4, 5, 6, 7, 8, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, -2.5); _
  c_call_many(@b_many)
DIM fp AS ManyFn = @c_many
PRINT "many by pointer"; fp(1, 2, 3, 4, 5, 6, 7, 8, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, -2.5)
DIM r1 AS LL = c_ll(ll), q1 AS LL = c_call_ll(@b_ll)
PRINT "LL"; r1.a; r1.b; q1.a; q1.b
DIM r2 AS DL = c_dl(dl), q2 AS DL = c_call_dl(@b_dl)
PRINT "DL"; r2.d; r2.l; q2.d; q2.l
DIM r3 AS S3 = c_s3(s3), q3 AS S3 = c_call_s3(@b_s3)
PRINT "S3"; r3.x; r3.y; r3.z; q3.x; q3.y; q3.z
DIM r4 AS L5 = c_l5(l5), q4 AS L5 = c_call_l5(@b_l5)
PRINT "L5"; r4.v(0); r4.v(4); q4.v(0); q4.v(4)
DIM r5 AS B24 = c_b24(b24), q5 AS B24 = c_call_b24(@b_b24)
PRINT "B24"; r5.a; r5.b; r5.c; q5.a; q5.b; q5.c
DIM r6 AS B1 = c_b1(b1), q6 AS B1 = c_call_b1(@b_b1)
PRINT "B1"; r6.c; q6.c
DIM lfp AS FUNCTION CDECL (BYVAL AS LL) AS LL = @c_ll
DIM r7 AS LL = lfp(ll)
PRINT "LL by pointer"; r7.a; r7.b
PRINT "saved"; c_keep_saved(@b_busy, 5); b_busy(5)

TYPE P2
  a AS LONGINT
  b AS LONGINT
END TYPE
TYPE D2
  x AS DOUBLE
  y AS DOUBLE
END TYPE
DECLARE FUNCTION c_tail CDECL ALIAS "c_tail" (BYVAL a AS LONGINT, BYVAL b AS LONGINT, BYVAL c AS LONGINT, _
  BYVAL d AS LONGINT, BYVAL e AS LONGINT, BYVAL p AS P2, BYVAL f AS LONGINT) AS LONGINT
DECLARE FUNCTION c_dtail CDECL ALIAS "c_dtail" (BYVAL a AS DOUBLE, BYVAL b AS DOUBLE, BYVAL c AS DOUBLE, _
  BYVAL d AS DOUBLE, BYVAL e AS DOUBLE, BYVAL f AS DOUBLE, BYVAL g AS DOUBLE, BYVAL p AS D2, BYVAL h AS DOUBLE) AS DOUBLE
DECLARE FUNCTION c_call_tail CDECL ALIAS "c_call_tail" (BYVAL f AS FUNCTION CDECL (BYVAL AS LONGINT, _
  BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS LONGINT, BYVAL AS P2, BYVAL AS LONGINT) AS LONGINT) AS LONGINT
FUNCTION b_tail CDECL (BYVAL a AS LONGINT, BYVAL b AS LONGINT, BYVAL c AS LONGINT, BYVAL d AS LONGINT, _
  BYVAL e AS LONGINT, BYVAL p AS P2, BYVAL f AS LONGINT) AS LONGINT
  RETURN a + 2 * b + 3 * c + 4 * d + 5 * e + 100 * p.a + 1000 * p.b + 10000 * f
END FUNCTION
DIM p2 AS P2 : p2.a = 7 : p2.b = 8
DIM d2 AS D2 : d2.x = 0.5 : d2.y = 0.25
PRINT "tail"; c_tail(1, 2, 3, 4, 5, p2, 9); c_call_tail(@b_tail); c_dtail(1, 2, 3, 4, 5, 6, 7, d2, 9)

DECLARE FUNCTION c_vsum CDECL ALIAS "c_vsum" (BYVAL n AS LONG, ...) AS DOUBLE
FUNCTION b_vsum CDECL (BYVAL n AS LONG, BYVAL ap AS CVA_LIST PTR) AS DOUBLE
  DIM total AS DOUBLE
  FOR i AS LONG = 1 TO n
    total += CVA_ARG(*ap, LONGINT) * 10 + CVA_ARG(*ap, DOUBLE)
  NEXT
  RETURN total
END FUNCTION
PRINT "list from C"; c_vsum(9, 1ll, 0.5, 2ll, 0.5, 3ll, 0.5, 4ll, 0.5, 5ll, 0.5, 6ll, 0.5, 7ll, 0.5, 8ll, 0.5, 9ll, 0.5)

DECLARE FUNCTION c_vformat CDECL ALIAS "c_vformat" (BYVAL fmt AS ZSTRING PTR, BYVAL ap AS CVA_LIST PTR) AS ZSTRING PTR
SUB show CDECL (BYVAL fmt AS ZSTRING PTR, ...)
  DIM args AS CVA_LIST
  CVA_START(args, fmt)
  PRINT "vsnprintf "; *c_vformat(fmt, @args)
  CVA_END(args)
END SUB
show("%d %s %.2f %d %d %d %d %.1f %.3f %.1f %.1f %.1f %.1f %.1f %.1f", 1, "two", 3.0, 4, 5, 6, 7, 8.5, 0.125, _
  1.0, 2.0, 3.0, 4.0, 5.0, 6.0)

TYPE PK FIELD = 1
  a AS BYTE
  b AS LONG
END TYPE
DECLARE FUNCTION c_take_pk CDECL ALIAS "c_take_pk" (BYVAL p AS PK) AS LONG
DECLARE FUNCTION c_give_pk CDECL ALIAS "c_give_pk" (BYVAL x AS LONG) AS PK
DIM pk AS PK : pk.a = 7 : pk.b = 42
DIM pk2 AS PK = c_give_pk(5)
PRINT "packed"; c_take_pk(pk); pk2.a; pk2.b
)B";

const char* const abiExpected = R"O(many 1279 1279
many by pointer 1279
LL 4 8 4 8
DL 2.5 8 2.5 8
S3 3.5 1.5-5 3.5 1.5-5
L5 50 10 50 10
B24-99 3.75 99-99 3.75 99
B1-10-10
LL by pointer 4 8
saved 9765728 13753
tail 98755 98755 90328
list from C 454.5
vsnprintf 1 two 3.00 4 5 6 7 8.5 0.125 1.0 2.0 3.0 4.0 5.0 6.0
packed 7042 5 15
)O";

TEST_F(X64Program, CallsToAndFromCFollowTheAbi) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  std::ofstream(dir / "abi.c") << abiC;
  write(abiBas);
  // The C side is optimised so that gcc really keeps values in callee-saved registers across the
  // callback. Unoptimised code would hold them in memory, and a generated callee that clobbered a
  // register could go unnoticed.
  ASSERT_EQ(runTool({"gcc", "-O2", "-c", (dir / "abi.c").string(), "-o", (dir / "abi.o").string()}), 0);
  // The same object file is linked with the output of three back ends. Agreement with gcc and llvm
  // shows that the expected text describes the convention and not a habit of the assembly back
  // end.
  for (const char* gen : {"gcc", "gas64", "llvm"}) {
    SCOPED_TRACE(gen);
    Built built = buildAndRun(dir, std::string("abi_") + gen, {"-gen", gen, (dir / "abi.o").string()});
    ASSERT_EQ(built.compileCode, 0) << built.log;
    EXPECT_EQ(built.output, abiExpected);
  }
}

// Two modules that both declare the same COMMON variables (a scalar and a
// dynamic array) share one of each, linked from one command line and from
// objects made with -c.
TEST_F(X64Program, CommonVariablesAreSharedAcrossModules) {
  // main sizes the array and sets cnt to 40 and big(2) to 1.5, then the other module adds 2 and
  // multiplies by 3. Shared storage gives 42 and 4.5 with an upper bound of 3. If each module had
  // its own copy, main would print its values unchanged.
  std::ofstream(dir / "main.bas") << "common shared cnt as long\ncommon shared big() as double\n"
                                     "declare sub bump()\nredim big(0 to 3)\ncnt = 40\nbig(2) = 1.5\n"
                                     "bump()\nprint cnt; big(2); ubound(big)\n";
  std::ofstream(dir / "other.bas") << "common shared cnt as long\ncommon shared big() as double\n"
                                      "sub bump()\n  cnt += 2\n  big(2) *= 3\nend sub\n";
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  std::string out = (dir / "run.out").string();
  for (const char* gen : {"gcc", "llvm", "gas64"}) {
    // The two ways reach the linker differently: one command sees both sources at once, while with
    // -c each module is compiled to an object first and the common symbols are merged from those.
    for (bool separately : {false, true}) {
      SCOPED_TRACE(std::string(gen) + (separately ? " with -c" : " together"));
      std::vector<std::string> link{kZqc.string(), "-gen", gen};
      if (separately) {
        // With -c there is no link step from which to tell the main module, so -m main names the
        // one that holds the program's start. The objects take their names from the sources,
        // main.o and other.o, in the working directory.
        ASSERT_EQ(runTool({kZqc.string(), "-gen", gen, "-c", "-m", "main", "main.bas", "other.bas"}, log, options), 0)
            << readFile(log);
        link.insert(link.end(), {"main.o", "other.o"});
      } else {
        link.insert(link.end(), {"main.bas", "other.bas"});
      }
      // Each of the six rounds writes the same executable name, so the link has to succeed before
      // the run, or an older program would be run in its place.
      link.insert(link.end(), {"-x", "prog"});
      ASSERT_EQ(runTool(link, log, options), 0) << readFile(log);
      ASSERT_EQ(runTool({(dir / "prog").string()}, out, options), 0);
      EXPECT_EQ(readFile(out), " 42 4.5 3\n");
    }
  }
}

// The call-frame lines follow the unwind option: one start and end per
// procedure (a naked one too) with -e, none without it; .cfi_sections only
// where Windows keeps its own unwind tables.
TEST_F(X64Program, UnwindLinesFollowTheOption) {
  // Three procedures result: inner, the naked seven, and the one holding the module-level code.
  // That is the 3 in the table below.
  write("sub inner()\n  print 1\nend sub\n"
        "function seven naked cdecl () as long\n  asm\n    mov eax, 7\n    ret\n  end asm\nend function\n"
        "inner()\nprint seven()\n");
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  auto count = [](const std::string& text, const std::string& what) {
    int64_t n = 0;
    // The search resumes one character after each hit, not after the whole match. The directives
    // counted here cannot overlap themselves, so each line counts once.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      n++;
    return n;
  };
  struct Case {
    const char* target;
    const char* option;  // nullptr: no unwind option
    int64_t procs;       // .cfi_startproc lines expected
    bool sections;
  };
  const Case cases[] = {{"linux-x86_64", "-e", 3, false},      {"linux-x86_64", "-eunwind", 3, false},
                        {"linux-x86_64", nullptr, 0, false},   {"win64", "-ex", 3, true},
                        {"win64", nullptr, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + (c.option != nullptr ? c.option : "-"));
    // Stopping at assembly with -r lets the win64 rows run on any host, since no assembler or
    // linker for that target is needed.
    std::vector<std::string> args{kZqc.string(), "-target", c.target, "-gen", "gas64", "-r", "prog.bas"};
    if (c.option != nullptr)
      args.push_back(c.option);
    ASSERT_EQ(runTool(args, log, options), 0) << readFile(log);
    std::string text = readFile((dir / "prog.asm").string());
    EXPECT_EQ(count(text, ".cfi_startproc"), c.procs);
    EXPECT_EQ(count(text, ".cfi_endproc"), c.procs);
    // This line says that rbp now marks the frame. The naked function sets up no frame, so it has
    // a start and an end but not this line: with three procedures two are expected. The test for
    // zero keeps the expected count from becoming -1.
    EXPECT_EQ(count(text, ".cfi_def_cfa_register 6"), c.procs == 0 ? 0 : c.procs - 1);
    EXPECT_EQ(count(text, ".cfi_sections .debug_frame"), c.sections ? 1 : 0);
    if (c.procs == 0) {
      // The wider prefix also catches call-frame directives not named above, so without the option
      // none at all may appear.
      EXPECT_EQ(count(text, ".cfi_"), 0);
    }
  }
}

// With -e gdb walks from a fault in a procedure through its callers and the
// main module into the C library's start-up.
TEST_F(X64Program, BacktraceThroughUnwindLines) {
  if (!toolRuns("gdb"))
    ZQC_SKIP_WITHOUT("gdb");
  // The read through the null pointer p stops the program inside inner. The arrays give inner and
  // middle frames of different, sizeable extent, so gdb cannot find the callers by luck and has to
  // follow the unwind lines.
  write("sub inner(byval n as long)\n  dim p as long ptr = 0\n  dim a(0 to 99) as longint\n  a(n) = n\n"
        "  print *p\nend sub\nsub middle(byval n as long)\n  dim b(0 to 50) as double\n  inner(n + 1)\n"
        "end sub\nmiddle(1)\n");
  // The helper runs the program as well, which dies from the null read. That does not matter here,
  // because it looks only at the compiler's exit code before gdb starts the program again.
  Built built = buildAndRun(dir, "bt", {"-gen", "gas64", "-e"});
  ASSERT_EQ(built.compileCode, 0) << built.log;
  ToolOptions options;
  options.dir = dir.string();
  std::string out = (dir / "gdb.out").string();
  ASSERT_EQ(runTool({"gdb", "-batch", "-nx", "-ex", "run", "-ex", "bt", (dir / "bt").string()}, out, options), 0);
  std::string text = readFile(out);
  // Frames 0 to 2 are inner, middle and the main module, so number 3 must lie in the C library.
  // The leading newline ties the match to the start of a line in gdb's output.
  size_t third = text.find("\n#3 ");
  ASSERT_NE(third, std::string::npos) << text;
  // The slice ends at the next newline, so libc has to be named in frame 3 itself and not in some
  // later frame.
  EXPECT_NE(text.substr(third, text.find('\n', third + 1) - third).find("libc"), std::string::npos) << text;
}

// Blocks are cleared and copied by moves of their own size: single stores
// for small ones, a counted quadword loop for large ones, never a string
// instruction.
TEST_F(X64Program, BlockClearAndCopyForms) {
  // Big is 100 bytes, which is 12 quadwords and 4 bytes left over. A clear and a copy therefore
  // each need a loop counter of 12 plus one dword move for the rest, while the single LONG n is
  // cleared by a plain store. The fragments listed below come from these shapes.
  write("type Big\n  v(0 to 99) as ubyte\nend type\n"
        "sub f()\n  dim n as long\n  dim b as Big\n  b.v(1) = 2\n  dim c as Big = b\n  print n; c.v(1)\nend sub\nf()\n");
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  ASSERT_EQ(runTool({kZqc.string(), "-gen", "gas64", "-r", "prog.bas"}, log, options), 0) << readFile(log);
  std::string text = readFile((dir / "prog.asm").string());
  // The blank after rep keeps the search to the instruction prefix, so a longer name that begins
  // with these letters does not match.
  EXPECT_EQ(text.find("rep "), std::string::npos);
  for (const char* line : {"mov dword ptr [rdi], 0", "mov eax, 12", "mov QWORD PTR [rdi], 0", "mov ecx, 12",
                           "mov rax, QWORD PTR [rsi]", "mov eax, dword ptr [rsi]"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// A byte or length read of a variable's own descriptor (a local, a shared
// variable, a field, a fixed array's element) tests the descriptor in
// place and calls the routine only outside the text; one of a parameter
// or a temporary, which the routine has to release, is a plain call.
TEST_F(X64Program, ByteReadsOfVariablesGoInline) {
  struct Case {
    const char* read;
    const char* routine;
    bool inlined;
  };
  // Rows with true read a descriptor that the procedure can reach as a variable: local, shared,
  // field or array element. Rows with false read the byref parameter p or the temporary made by s
  // & p. The routine column differs because a one-character MID compare goes through a
  // character-code routine and not through ASC.
  const Case cases[] = {
      {"asc(s, i)", "zq_ASC", true},
      {"asc(g, i)", "zq_ASC", true},
      {"asc(o.t, i)", "zq_ASC", true},
      {"asc(a(i), i)", "zq_ASC", true},
      {"-(mid(s, i, 1) = \"e\")", "zq_StrCharCode", true},
      {"len(s)", "zq_StrLen", true},
      {"asc(p, i)", "zq_ASC", false},
      {"len(p)", "zq_StrLen", false},
      {"asc(s & p, i)", "zq_ASC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    // The local text is hex, three characters, while i runs from -1 to 4. Both ends lie outside
    // the text, so a run takes the inline path for 1 to 3 and the routine for the others, and the
    // comparison with C covers both.
    write(std::string("type T\n  n as long\n  t as string\nend type\ndim shared g as string\n"
                      "sub f(byref p as string)\n  dim s as string = \"hex\", a(3) as string, o as T\n"
                      "  o.t = s: a(1) = s: a(2) = s: g = s\n  for i as long = -1 to 4\n    print ") +
          c.read + "\n  next\nend sub\nf(\"ab\")\n");
    std::string text;
    ASSERT_TRUE(writeAsm(&text));
    // The newline after the name keeps a longer routine name from matching. The call must be there
    // in the inlined rows too, since the inline code falls back to it.
    size_t call = text.find(std::string("call ") + c.routine + "\n");
    ASSERT_NE(call, std::string::npos);
    EXPECT_EQ(text.find(".Lzqbyt") != std::string::npos, c.inlined);
    if (c.inlined) {
      // The call is the way out, right after the fast path's jump and label.
      size_t line = text.rfind('\n', call) + 1;
      // line is the first character of the call's line, so line - 2 steps back over the newline
      // that ends the line before. The search from there finds the newline in front of that
      // previous line, and label becomes its first character.
      size_t label = text.rfind('\n', line - 2) + 1;
      EXPECT_EQ(text.compare(label, 7, ".Lzqbyt"), 0) << text.substr(label, call - label);
    }
    expectSameOutputAsC(dir);
  }
}

// Rounding conversions test the module's start-up SSE4.1 probe: roundsd
// and a truncating conversion with it, the rounding conversion under a
// nearest rounding mode without it.
TEST_F(X64Program, RoundingProbesSse41) {
  // Both values lie exactly between two integers, where rounding to even differs from rounding
  // away from zero: 2.5 gives 2 and -3.5 gives -4. Truncation would give 2 and -3, so the pair
  // tells the modes apart.
  write("dim d as double = 2.5, f as single = -3.5\nprint cint(d); clngint(f)\n");
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  for (const char* target : {"linux-x86_64", "win64"}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(runTool({kZqc.string(), "-target", target, "-gen", "gas64", "-r", "prog.bas"}, log, options), 0)
        << readFile(log);
    std::string text = readFile((dir / "prog.asm").string());
    // Both paths must be in the text, as the choice is made when the program runs. The one-bit
    // mask is bit 19, where CPUID reports SSE4.1 in ecx. The path without it clears bits 13 and 14
    // of MXCSR, which selects rounding to nearest, before the converting instruction. The .quad
    // line stores the probe's address so that start-up code can reach it.
    for (const char* line : {"test DWORD PTR $sse41[rip], 0b10000000000000000000", "roundsd xmm0,xmm0,4",
                             "cvttsd2si rax, xmm0", "roundss xmm0,xmm0,4", "and dword ptr $mxcsr[rip], 0xFFFF9FFF",
                             "cvtsd2si rax, xmm0", ".quad $sse41_test", "and ecx, 0b10000000000000000000"})
      EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Which path runs here depends on the processor of the host. The output has to be the same
  // either way.
  Built built = buildAndRun(dir, "round", {"-gen", "gas64"});
  ASSERT_EQ(built.compileCode, 0) << built.log;
  EXPECT_EQ(built.output, " 2-4\n");
}

// A spill slot goes to the next value once its own is dead: a module-level
// procedure of thousands of statements, each with a value live across a
// call, keeps a frame of a few slots and still computes what C computes.
TEST_F(X64Program, SpillSlotsAreReused) {
  // Each of the 3000 generated statements holds y or z in a value while other parts are computed,
  // and the THEN branch does so across the call of f. If each such value had a slot of its own,
  // the frame would grow with the number of statements.
  std::string source = "dim shared as long x = 1500, y, z = 100000000\n"
                       "function f(a as long, b as long, c as long) as long\n  return a + b - c \\ 1000\nend function\n";
  for (int i = 0; i < 3000; i++)
    source += "if x > " + std::to_string(i) + " andalso y < z then y = y + f(x, " + std::to_string(i) +
              ", z) else z = z - y \\ 3\n";
  source += "print x; y; z\n";
  write(source);
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  ASSERT_EQ(runTool({kZqc.string(), "-gen", "gas64", "-r", "prog.bas"}, log, options), 0) << readFile(log);
  std::string text = readFile((dir / "prog.asm").string());
  // Compiled without -m, the module-level code is written as a procedure named after the module
  // with this prefix, and not as main. The frame size is taken from the first stack adjustment
  // after its label.
  size_t start = text.find("\nzq_ctor__prog:");
  ASSERT_NE(start, std::string::npos);
  size_t sub = text.find("sub rsp, ", start);
  ASSERT_NE(sub, std::string::npos);
  // Nine is the length of the text searched for, so the number starts there and stol stops at the
  // end of the digits. The limit of 256 bytes is room for 32 eight-byte slots, against thousands
  // of statements.
  EXPECT_LE(std::stol(text.substr(sub + 9)), 256);
  // The skip comes after the checks on the text, so the size of the frame is still verified on a
  // host that has no gcc.
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  expectSameOutputAsC(dir);
}

// Procedures and module-level code of several MB of assembly: finished text
// waits in unnamed files beside the output, and the file still holds every
// procedure once, in order, and the program computes what it should.
TEST_F(X64Program, TextPastTheLimitWaitsInFiles) {
  // Forty procedures of 200 statements alternate with 200 module-level calls each. The
  // module-level code therefore stays open while procedure after procedure is finished, which is
  // the order that makes finished text pile up.
  std::string source = "DIM SHARED total AS LONGINT\n";
  constexpr int kProcs = 40;
  constexpr int kLines = 200;
  for (int k = 0; k < kProcs; k++) {
    std::string n = std::to_string(k);
    source += "SUB Part" + n + "(BYVAL v AS LONGINT)\n";
    for (int j = 0; j < kLines; j++)
      source += "  total = (total + v * " + std::to_string(j + 1) + ") MOD 1000003\n";
    source += "END SUB\n";
    for (int j = 0; j < kLines; j++)
      source += "Part" + n + "(total MOD " + std::to_string(j + 7) + ")\n";
  }
  source += "PRINT total\n";
  write(source);
  std::string text;
  ASSERT_TRUE(writeAsm(&text));
  // The test means something only if the output is really large. 3 << 20 is 3145728 bytes, and a
  // shorter listing fails here instead of passing without having used the files.
  ASSERT_GT(text.size(), size_t(3) << 20);
  size_t main = text.find("\nmain:");
  ASSERT_NE(main, std::string::npos);
  EXPECT_EQ(text.find("\nmain:", main + 1), std::string::npos);
  size_t at = 0;
  for (int k = 0; k < kProcs; k++) {
    // The newline and the colon enclose the whole label, so PART1 does not match PART10 and a call
    // of the procedure does not match its definition.
    std::string label = "\nPART" + std::to_string(k) + ":";
    size_t next = text.find(label);
    ASSERT_NE(next, std::string::npos) << label;
    // Each label has to lie beyond the previous one, and the next check finds no second copy.
    // Together they show that no stretch was lost, repeated or put back out of order.
    EXPECT_GT(next, at) << label;
    EXPECT_EQ(text.find(label, next + 1), std::string::npos) << label;
    at = next;
  }
  // This listing has to happen before the build below, which adds an executable and its log. The
  // unnamed files must have left no entry behind, so just the source, the log and the assembly may
  // remain. Sorting makes the result independent of the directory's own order.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"log", "prog.asm", "prog.bas"}));
  int64_t total = 0;
  for (int k = 0; k < kProcs; k++)
    for (int j = 0; j < kLines; j++) {
      int64_t v = total % (j + 7);
      for (int i = 0; i < kLines; i++)
        total = (total + v * (i + 1)) % 1000003;
    }
  Built built = buildAndRun(dir, "prog", {"-gen", "gas64"});
  ASSERT_EQ(built.compileCode, 0) << built.log;
  EXPECT_EQ(built.output, " " + std::to_string(total) + "\n");
}

// A recursive function: its argument goes straight from the register that
// computed it to rdi, its result comes back in rax without a trip through
// the result slot, and a call to a procedure of the module or the runtime
// with a fixed parameter list does not count vector registers in al (a call
// to a variadic one does).
TEST_F(X64Program, RecursiveCallsPassValuesInRegisters) {
  // fib gives the fixed-parameter case, and CHR with two arguments gives a variadic runtime call.
  // k is a variable holding 65, so the call stays for run time and prints AB.
  write("function fib(byval n as long) as long\n  if n < 2 then return n\n  return fib(n - 1) + fib(n - 2)\nend function\n"
        "print fib(20)\ndim k as long = 65\nprint chr(k, k + 1)\n");
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  ASSERT_EQ(runTool({kZqc.string(), "-gen", "gas64", "-r", "prog.bas"}, log, options), 0) << readFile(log);
  std::string text = readFile((dir / "prog.asm").string());
  // A missing label leaves npos here, and a search starting at npos finds nothing either, so the
  // single assertion below covers both ends of the slice.
  size_t start = text.find("\nFIB:");
  size_t end = text.find(".size FIB", start);
  ASSERT_NE(end, std::string::npos);
  std::string fib = text.substr(start, end - start);
  // Each text stands for a detour: the argument loaded from memory into rdi, the result reloaded
  // from its frame slot, and eax cleared for a callee that does not need it. The leading newline
  // and three blanks tie each one to a whole instruction line.
  for (const char* absent : {"\n   mov rdi, QWORD PTR", "\n   mov rax, qword ptr [rbp", "\n   mov eax, 0\n"})
    EXPECT_EQ(fib.find(absent), std::string::npos) << absent << " in\n" << fib;
  EXPECT_NE(fib.find("\n   call FIB\n"), std::string::npos) << fib;
  // On System V a variadic callee expects in al the number of vector registers used. CHR gets
  // integers alone, so the count is 0 and has to be set right before the call.
  EXPECT_NE(text.find("\n   mov eax, 0\n   call zq_CHR\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n   mov eax, 0\n   call zq_Print"), std::string::npos) << text;
  Built built = buildAndRun(dir, "fib", {"-gen", "gas64"});
  ASSERT_EQ(built.compileCode, 0) << built.log;
  EXPECT_EQ(built.output, " 6765\nAB\n");
}

// Module-level code long enough to go out in stretches between the
// functions that end meanwhile: the entry procedure stays one piece after
// them, its frame covers every slot its later stretches took, its prologue
// saves every callee-saved register they used, and it prints what the C
// back end's build prints.
TEST_F(X64Program, ModuleLevelCodeInStretchesKeepsOneFrame) {
  // Four rounds each define a function and then add 81 module-level statements, the last a jump
  // back to that round's label. Code of the entry procedure is thus written before, between and
  // after the functions, and the backward jumps stay within it.
  std::string source = "DIM SHARED hits AS INTEGER\nDIM total AS INTEGER, f AS DOUBLE = 0.5\n";
  for (int k = 0; k < 4; k++) {
    std::string n = std::to_string(k);
    source += "FUNCTION Step" + n + "(BYVAL v AS INTEGER) AS INTEGER\n  hits += 1\n  RETURN v * " +
              std::to_string(k + 2) + "\nEND FUNCTION\nagain" + n + ":\n";
    for (int j = 0; j < 80; j++) {
      std::string m = std::to_string(j);
      // Odd statements work on integers and even ones mix in the DOUBLE f, with a call in each.
      // Integer and floating values are thus live around calls in each stretch, which makes the
      // stretches take frame slots and callee-saved registers.
      source += j % 2 ? "total += Step" + n + "(" + m + ") MOD 7 + total \\ (" + m + " + 1)\n"
                      : "f = f * 0.5 + (total MOD 9 - " + m + ") / 8 - Step" + n + "(total MOD 5) MOD 3\n";
    }
    // The jump back is taken only while hits is below a limit that rises by 300 each round, so the
    // loops end whatever the parity of total does.
    source += "IF total MOD 2 = " + std::to_string(k % 2) + " AND hits < " + std::to_string(300 * (k + 1)) +
              " THEN GOTO again" + n + "\n";
  }
  source += "PRINT total; hits; CLNG(f)\n";
  write(source);
  std::string text;
  ASSERT_TRUE(writeAsm(&text));
  size_t start = text.find("\nmain:");
  size_t end = text.find(".size main,", start);
  ASSERT_NE(end, std::string::npos);
  for (int k = 0; k < 4; k++)
    EXPECT_LT(text.find("\nSTEP" + std::to_string(k) + ":"), start);
  std::string main = text.substr(start, end - start);
  // One such directive inside the slice would mean that another function had been written into the
  // middle of the entry procedure.
  EXPECT_EQ(main.find("@function"), std::string::npos);
  // Labels are numbered as they are first written: one of the entry
  // procedure's before the last function's shows it was begun first.
  auto labelNumbers = [](const std::string& t) {
    std::vector<long> numbers;
    // Adding 4 steps over the prefix. Names such as .Lzqbyt or .Lzqlit go on with a letter and
    // have no number of this kind directly after it, so they are passed over.
    for (size_t at = t.find(".Lzq"); at != std::string::npos; at = t.find(".Lzq", at + 1))
      if (std::isdigit(static_cast<unsigned char>(t[at + 4]))) numbers.push_back(std::stol(t.substr(at + 4)));
    return numbers;
  };
  std::vector<long> own = labelNumbers(main);
  size_t last = text.find("\nSTEP3:");
  std::vector<long> step3 = labelNumbers(text.substr(last, text.find(".size STEP3,", last) - last));
  ASSERT_FALSE(own.empty());
  ASSERT_FALSE(step3.empty());
  // The smallest label number of main is below the largest in STEP3 only if main was begun before
  // STEP3 ended, although main stands after it in the file. Without this the test could pass on
  // code written in one piece.
  EXPECT_LT(*std::min_element(own.begin(), own.end()), *std::max_element(step3.begin(), step3.end()));
  size_t sub = main.find("\n   sub rsp, ");
  ASSERT_NE(sub, std::string::npos);
  // The offset lands on the blank in front of the number, since the text searched for is thirteen
  // characters long. stol skips leading blanks, so the size is read correctly.
  long frame = std::stol(main.substr(sub + 12));
  long deepest = 0;
  // Frame accesses come in two spellings, -48[rbp] and [rbp-48]. For each minus followed by
  // digits, the text after the digits and the text before the sign decide whether it is one of
  // them. Other negative numbers, such as constants, are ignored, and the deepest offset is kept.
  for (size_t at = main.find('-'); at != std::string::npos; at = main.find('-', at + 1)) {
    size_t digits = main.find_first_not_of("0123456789", at + 1);
    if (digits == at + 1 || digits == std::string::npos) continue;
    bool before = main.compare(digits, 5, "[rbp]") == 0;
    bool inside = at >= 4 && main.compare(at - 4, 4, "[rbp") == 0;
    if (before || inside) deepest = std::max(deepest, std::stol(main.substr(at + 1)));
  }
  // A lower bound guards the scan itself: had it recognised no access, deepest would be 0 and the
  // check against the frame would hold for nothing. The next line is the rule, no slot below what
  // the prologue reserved.
  EXPECT_GT(deepest, 40);
  EXPECT_LE(deepest, frame);
  // Only the epilogue restores with "mov  " (two blanks).
  for (const char* reg : {"rbx", "r12", "r13", "r14", "r15"}) {
    std::string r = reg;
    // A register counts as used when it stands as a first operand, before a comma, or as the last
    // operand of a line. The demand goes one way: a used register has to be restored, while
    // restoring one that was not used is allowed.
    bool used = main.find(" " + r + ",") != std::string::npos || main.find(", " + r + "\n") != std::string::npos;
    bool restored = main.find("\n   mov  " + r + ", QWORD PTR") != std::string::npos;
    EXPECT_TRUE(restored || !used) << reg;
  }
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  expectSameOutputAsC(dir);
}

// Variadic lists between generated code and C on System V, by value and by
// reference, in both directions: a list handed to vsnprintf, and lists that
// a C caller started and hands to a BASIC procedure.
const char* const vaListC = R"C(
#include <stdarg.h>
extern int SUMVAL(int n, va_list ap);
extern int SUMREF(int n, va_list *ap);
int c_sum_val(int n, ...) { va_list ap; va_start(ap, n); int r = SUMVAL(n, ap); va_end(ap); return r; }
int c_sum_ref(int n, ...) { va_list ap; va_start(ap, n); int r = SUMREF(n, &ap); va_end(ap); return r; }
)C";

// fmt passes a list it started to C by value. sumval and sumref read lists that C started, through
// the upper-case symbols SUMVAL and SUMREF, and sumref doubles each item so that the two cannot be
// confused. Seven items after n exceed the six integer argument registers of System V: five come
// from the register save area and two from the stack, so the switch between them is covered.
const char* const vaListBas = R"B(
declare function vsnprintf cdecl alias "vsnprintf" (byval buf as zstring ptr, byval size as uinteger, _
    byval fmt as zstring ptr, byval ap as cva_list) as long
declare function c_sum_val cdecl alias "c_sum_val" (byval n as long, ...) as long
declare function c_sum_ref cdecl alias "c_sum_ref" (byval n as long, ...) as long
function fmt cdecl (byval f as zstring ptr, ...) as string
  dim buf as zstring * 100
  dim ap as cva_list
  cva_start(ap, f)
  vsnprintf(@buf, 100, f, ap)
  cva_end(ap)
  return buf
end function
function sumval cdecl (byval n as long, byval ap as cva_list) as long
  dim t as long
  for i as long = 1 to n
    t += cva_arg(ap, long)
  next
  return t
end function
function sumref cdecl (byval n as long, byref ap as cva_list) as long
  dim t as long
  for i as long = 1 to n
    t += cva_arg(ap, long) * 2
  next
  return t
end function
print fmt("%d-%s-%.2f", 42, "ab", 2.5)
print c_sum_val(3, 1, 2, 3); c_sum_val(7, 1, 2, 3, 4, 5, 6, 7)
print c_sum_ref(3, 1, 2, 3)
)B";

TEST_F(X64Program, VariadicListsToAndFromC) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  std::ofstream(dir / "valist.c") << vaListC;
  write(vaListBas);
  ASSERT_EQ(runTool({"gcc", "-O2", "-c", (dir / "valist.c").string(), "-o", (dir / "valist.o").string()}), 0);
  // The object made from C is linked unchanged with both builds, so each back end has to lay out
  // cva_list the way gcc does.
  for (const char* gen : {"gcc", "gas64"}) {
    SCOPED_TRACE(gen);
    Built built = buildAndRun(dir, std::string("valist_") + gen, {"-gen", gen, (dir / "valist.o").string()});
    ASSERT_EQ(built.compileCode, 0) << built.log;
    // The sums are 1 + 2 + 3 = 6, 1 to 7 = 28, and 6 * 2 = 12 through the reference.
    EXPECT_EQ(built.output, "42-ab-2.50\n 6 28\n 12\n");
  }
}

// A shared library written by the 64-bit back end (GOT slots for its COMMON
// variable and procedure address, PLT calls, a constructor) and a program
// that links and runs against it.
TEST_F(X64Program, SharedLibraryLinksAndRuns) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  // The constructor sets hits to 100 when the library is loaded, before the program's first call.
  // apply(1) then gives 2 + 101 = 103 and apply(20) gives 40 + 102 = 142. tag adds to a string
  // that lives in the library, so its second call returns the first text as well.
  std::ofstream(dir / "shlib.bas") << "common shared hits as long\ndim shared seen as string\n"
                                      "sub setup() constructor\n  hits = 100\nend sub\n"
                                      "function twice(byval x as long) as long\n  return x * 2\nend function\n"
                                      "function apply(byval x as long) as long export\n"
                                      "  dim f as function(byval as long) as long = @twice\n  hits += 1\n"
                                      "  return f(x) + hits\nend function\n"
                                      "function tag(byref who as string) as string export\n"
                                      "  seen = seen + who + \";\"\n  return ucase(seen)\nend function\n";
  write("#inclib \"shlib\"\ndeclare function apply(byval x as long) as long\n"
        "declare function tag(byref who as string) as string\n"
        "print apply(1); apply(20)\nprint tag(\"a\"); \" \"; tag(\"bc\")\n");
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "lib.log").string();
  // The library has to exist before the program is built, since the #inclib line in prog.bas makes
  // the link look for it by name in the directory given with -p.
  ASSERT_EQ(runTool({kZqc.string(), "-gen", "gas64", "-dll", (dir / "shlib.bas").string()}, log, options), 0)
      << readFile(log);
  std::string asmText;
  // Run again with -R so that shlib.asm is left in the directory to be read; the first run made
  // the library itself.
  ASSERT_EQ(runTool({kZqc.string(), "-gen", "gas64", "-dll", "-R", (dir / "shlib.bas").string()}, log, options), 0);
  asmText = readFile((dir / "shlib.asm").string());
  // Tells whether some line reads name through a GOT slot. For each mention of the relocation it
  // takes the text from the start of that line up to the mention and looks for name there, so the
  // name on a neighbouring line does not count.
  auto lineWith = [&](const std::string& name) {
    for (size_t at = asmText.find("@GOTPCREL[rip]"); at != std::string::npos;
         at = asmText.find("@GOTPCREL[rip]", at + 1)) {
      size_t start = asmText.rfind('\n', at);
      if (asmText.substr(start + 1, at - start).find(name) != std::string::npos)
        return true;
    }
    return false;
  };
  // HITS is the COMMON variable and TWICE the procedure whose address apply takes. Either may end
  // up at an address unknown until the library is loaded, so the code has to fetch it from a slot
  // that the loader fills.
  EXPECT_TRUE(lineWith("HITS"));
  EXPECT_TRUE(lineWith("TWICE"));
  EXPECT_NE(asmText.find("@PLT"), std::string::npos);
  // Serves here for the build alone. The run inside the helper does not name the library's
  // directory to the loader, so its output is not looked at and the program is started again
  // below.
  Built built = buildAndRun(dir, "shmain", {"-gen", "gas64", "-p", dir.string()});
  ASSERT_EQ(built.compileCode, 0) << built.log;
  std::string out = (dir / "run.out").string();
  // The library lies outside the system's search path, and without this the loader could not find
  // it when the program starts.
  options.env = {"LD_LIBRARY_PATH=" + dir.string()};
  ASSERT_EQ(runTool({(dir / "shmain").string()}, out, options), 0);
  EXPECT_EQ(readFile(out), " 103 142\nA; A;BC;\n");
}

// Stabs: the .stab entries of a small module, assembled and decoded.
struct Stab {
  // One decoded entry. Type is the stab's code, desc its 16-bit extra field, which holds the
  // source line in the entries of type 68, and name the text from the string section or empty. The
  // value field is left out because it holds addresses and offsets that the test does not fix.
  int type;
  int desc;
  std::string name;
};

TEST_F(X64Program, DebugEntriesDecode) {
  write("type Pt\n  x as long\n  y as double\nend type\ndim shared total as longint\n"
        "function addp(byval p as Pt, byval k as long) as double\n  dim s as double\n"
        "  s = p.x + p.y * k\n  return s\nend function\n"
        "dim q as Pt\nq.x = 2 : q.y = 1.5\ntotal = addp(q, 3)\nprint total\n");
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  ASSERT_EQ(runTool({kZqc.string(), "-gen", "gas64", "-g", "-r", (dir / "prog.bas").string()}, log, options), 0)
      << readFile(log);
  // A real assembler builds the tables, so the test sees the bytes a debugger would read and not
  // just the directives that were written.
  ASSERT_EQ(runTool({"as", (dir / "prog.asm").string(), "-o", (dir / "prog.o").string()}, log, options), 0)
      << readFile(log);
  // The fixed entries and their texts are in separate sections, and an entry refers to its text by
  // offset. Both are dumped raw, each to a file named after its section.
  for (const char* section : {"stab", "stabstr"})
    ASSERT_EQ(runTool({"objcopy", "--dump-section", std::string(".") + section + "=" + (dir / section).string(),
                       (dir / "prog.o").string(), (dir / "copy.o").string()},
                      log, options),
              0);
  std::string dat = readFile((dir / "stab").string());
  std::string str = readFile((dir / "stabstr").string());
  // 12-byte entries: 32-bit string offset, type, other, 16-bit desc, 32-bit value.
  ASSERT_EQ(dat.size() % 12, 0u);
  std::vector<Stab> stabs;
  for (size_t at = 0; at + 12 <= dat.size(); at += 12) {
    uint32_t strx;
    uint16_t desc;
    // The fields are copied out bytewise, since the buffer gives no promise of alignment. This
    // relies on the host storing integers in the same little-endian order as the object file.
    std::memcpy(&strx, dat.data() + at, 4);
    std::memcpy(&desc, dat.data() + at + 6, 2);
    // Offset 0 stands for no name, and the bound check keeps a bad offset from reading past the
    // table. The texts are zero-terminated, so building a string from the pointer stops at the
    // right place.
    std::string name = strx != 0 && strx < str.size() ? std::string(str.c_str() + strx) : "";
    // The cast keeps codes from 128 upwards positive; as a plain signed char, 128 would come out
    // as -128 and match nothing.
    stabs.push_back({static_cast<unsigned char>(dat[at + 4]), desc, name});
  }
  // In this order, with other entries between them.
  const Stab expected[] = {
      {100, 2, (dir / "prog.bas").string()},
      {128, 0, "integer:t1=-1"},
      {128, 0, "va_list:t17=-11"},
      {36, 7, "ADDP:F12"},
      {68, 7, ""},
      {128, 0, "PT:Tt18=s16X:1,0,32;Y:12,64,64;;"},
      {160, 0, "P:p18"},
      {160, 0, "K:p1"},
      {68, 8, ""},
      {68, 9, ""},
      {128, 0, "S:12"},
      {192, 0, ""},
      {224, 0, ""},
      {36, 0, ""},
      {68, 13, ""},
      {40, 0, "TOTAL:S9"},
      {100, 0, ""},
  };
  // Walks both lists once: each decoded entry is compared with the next one still wanted, and a
  // match moves on. The wanted entries must therefore appear in this order, while other entries
  // between them are passed over. For example the type 68 entries with desc 8 and 9 belong to the
  // assignment and the RETURN of addp, and 13 to the line that calls it.
  size_t next = 0;
  for (const Stab& s : stabs)
    if (next < std::size(expected) && s.type == expected[next].type && s.desc == expected[next].desc &&
        s.name == expected[next].name)
      next++;
  // When all have matched, next is one past the last element, so the index is limited before it is
  // used for the message.
  EXPECT_EQ(next, std::size(expected)) << "first missing: " << expected[std::min(next, std::size(expected) - 1)].name
                                       << " (type " << expected[std::min(next, std::size(expected) - 1)].type << ")";
  Built built = buildAndRun(dir, "prog", {"-gen", "gas64", "-g"});
  ASSERT_EQ(built.compileCode, 0) << built.log;
  // addp returns 2 + 1.5 * 3 = 6.5, and storing that in a LONGINT rounds to the even neighbour 6.
  // This run shows that the debug entries leave the program's behaviour alone.
  EXPECT_EQ(built.output, " 6\n");
}

// The Windows x64 convention, checked as text and, where the MinGW assembler
// is installed, assembled (the host's ELF assembler rejects .seh_ lines).
TEST_F(X64Program, WindowsConventionText) {
  // f has seven parameters, so four travel in registers and three on the stack, and they mix
  // integer, floating and record types. Pair is 8 bytes and fits a register or slot, while Big is
  // 40 bytes and has to be passed by address. vsum adds a variadic callee to the same listing.
  write("type Pair\n  a as long\n  b as long\nend type\ntype Big\n  v(0 to 4) as longint\nend type\n"
        "function f(byval a as long, byval b as double, byval c as longint, byval d as single, _\n"
        "    byval e as long, byval p as Pair, byval q as Big) as double\n"
        "  return a + b + c + d + e + p.a + q.v(4)\nend function\n"
        "function vsum cdecl (n as long, ...) as longint\n  dim args as cva_list\n  cva_start(args, n)\n"
        "  dim t as longint\n  for i as long = 1 to n\n    t += cva_arg(args, longint)\n  next\n"
        "  cva_end(args)\n  return t\nend function\n"
        "dim p as Pair, q as Big\np.a = 1 : q.v(4) = 9\n"
        "print f(1, 2.5, 3, 4.5, 5, p, q); vsum(3, 1ll, 2ll, 3ll)\n");
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  ASSERT_EQ(runTool({kZqc.string(), "-target", "win64", "-gen", "gas64", "-e", "-r", (dir / "prog.bas").string()},
                    log, options),
            0)
      << readFile(log);
  std::string text = readFile((dir / "prog.asm").string());
  // A parameter's position alone fixes its place: slot i is at rbp + 16 + 8 * i, so the seventh,
  // q, is at 64. In the caller the same seven slots take 56 bytes, rounded up to 64 to keep the
  // stack aligned to 16. Of these the first 32 are the shadow area, which puts the fifth argument
  // at rsp + 32 and the address of q at rsp + 48. In vsum the variadic items begin at the second
  // slot, hence 24.
  const char* const expected[] = {
      ".seh_proc F", ".seh_pushreg rbp", ".seh_setframe rbp, 0", ".seh_endprologue", ".seh_endproc",
      // parameters by position: rcx, xmm1, r8, xmm3, then the caller's slots
      "mov QWORD PTR [rbp+16], rcx", "movq QWORD PTR [rbp+24], xmm1", "mov QWORD PTR [rbp+32], r8",
      "movq QWORD PTR [rbp+40], xmm3",
      // the 40-byte record comes by reference and is copied in
      "mov r10, QWORD PTR [rbp+64]",
      // the caller: shadow area and stack slots above it
      "sub rsp, 64", "mov QWORD PTR [rsp+32], rax", "mov QWORD PTR [rsp+48], rax",
      // the variadic callee stores the registers no named parameter took
      "mov QWORD PTR [rbp+24], rdx", "mov QWORD PTR [rbp+40], r9", "lea rax, [rbp+24]",
      // call-frame lines beside the unwind tables, for debuggers alone
      ".cfi_sections .debug_frame", ".cfi_startproc", ".cfi_def_cfa_register 6", ".cfi_endproc",
  };
  for (const char* line : expected)
    EXPECT_NE(text.find(line), std::string::npos) << line;
  const std::string save = "mov QWORD PTR -16[rbp], ";
  // rdi belongs to the caller in this convention. The first mention of rdi in the whole listing
  // has to be the operand of the line that saves it, and adding the prefix length turns the start
  // of that line into the position of the operand.
  EXPECT_EQ(text.find("rdi"), text.find(save + "rdi") + save.size()) << "rdi is saved before any use";
  // The .type directive belongs to ELF and has no place in text for this target.
  EXPECT_EQ(text.find(".type "), std::string::npos);
  // The checks on the text have been made by now, so a host without this assembler loses just the
  // last step.
  if (runTool({"x86_64-w64-mingw32-as", "--version"}, log, options) != 0)
    ZQC_SKIP_WITHOUT("x86_64-w64-mingw32-as");
  EXPECT_EQ(runTool({"x86_64-w64-mingw32-as", (dir / "prog.asm").string(), "-o", (dir / "prog.obj").string()},
                    log, options),
            0)
      << readFile(log);
}

// With -exx every frame adds its size to a running total; a frame that takes
// it to 8 MiB prints the message and ends the program with code 4 (run with
// a larger real stack, so the check and not the system stops it).
TEST_F(X64Program, StackCheckStopsDeepRecursion) {
  if (!haveGcc())
    ZQC_SKIP_WITHOUT("gcc");
  // pad holds 1001 LONGINTs, so a frame takes a little over 8008 bytes and the total reaches 8 MiB
  // after about a thousand levels. The first call, 100 deep, stays well below that and has to
  // return normally; the second goes far beyond.
  write("function deep(byval n as long) as long\n  dim pad(0 to 1000) as longint\n  pad(n mod 1000) = n\n"
        "  if n = 0 then return 0\n  return deep(n - 1) + 1\nend function\n"
        "print deep(100)\nprint deep(10000000)\n");
  Built built = buildAndRun(dir, "deep", {"-gen", "gas64", "-exx"});
  ASSERT_EQ(built.compileCode, 0) << built.log;
  ToolOptions options;
  options.dir = dir.string();
  std::string out = (dir / "deep.run").string();
  // 33554432 bytes are 32 MiB, four times the limit of the check. The program is started again
  // here because its exit code matters and buildAndRun does not keep it.
  int code = runTool({"prlimit", "--stack=33554432", (dir / "deep").string()}, out, options);
  // A negative code means the tool itself could not be run, as opposed to a program that ended
  // with some status.
  if (code < 0)
    ZQC_SKIP_WITHOUT("prlimit");
  EXPECT_EQ(code, 4);
  EXPECT_EQ(readFile(out), " 100\nAborting : stack overflow " + (dir / "prog.bas").string() + " DEEP\n");
}

// The line writer with a fresh body buffer and register state.
class X64Lines : public ::testing::Test {
protected:
  // x64State is global, so the full reset comes first and the settings after it, or they would be
  // wiped. The body buffer is chosen because the tests read bodyText, and one level of indent
  // gives the three leading blanks seen in the expected lines.
  void SetUp() override {
    x64StateInit();
    x64State.sysV = true;
    x64State.buffer = X64_BUF_BODY;
    x64State.indent = 1;
    x64RegsModuleBegin();
    x64PeepholeReset();
  }
  // Clears the globals again so that a later test does not inherit the buffer, the convention or
  // the registers of this one.
  void TearDown() override { x64StateInit(); }
};

// A sequence of lines as the back end would emit them and the exact text the writer leaves.
// Superseded lines are not removed but turned into comments. The three leading blanks of the
// earlier line are overwritten by a three-character mark such as #O2, so the text keeps its
// length, while the later line gets the mark after its indent.
struct PeepholeCase {
  const char* what;
  std::vector<std::string> lines;  // "|" stands for an empty line (mode 1) between them
  const char* body;
  // While a call's arguments are being loaded, an argument register is read by the call itself and
  // not by a later line the writer can see. A rewrite may then bypass the register but has to keep
  // the move that fills it.
  bool callSetup = false;  // the lines load a call's arguments
  bool windows = false;
};

// In the chain case rax takes rbx, rcx takes rax and rdx takes rcx. The first rewrite gives mov
// rcx, rbx, that line is held in its turn, and the second gives mov rdx, rbx, so the final value
// no longer passes through rax or rcx. The near misses matter as much: joining moves of different
// widths would change the bits, and rule 17 has to keep an extension when the store uses all 64
// bits or the address is built from the register.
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
    {"rule 5's lea is held in turn", {"lea rax, [rbp-8]", "mov rcx, rax", "mov DWORD PTR [rcx], 0"},
     "#O5lea rax, [rbp-8]\n   #O5mov rcx, rax\n#O4lea rcx, [rbp-8] #Optim 5\n   #O4mov DWORD PTR [rcx], 0\n"
     "   mov DWORD PTR [rbp-8], 0 #Optim 4\n"},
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
    {"rule 17: an extension before a 32-bit store", {"movsxd r10, r10d", "mov DWORD PTR [rbp-8], r10d"},
     "#17movsxd r10, r10d\n   mov DWORD PTR [rbp-8], r10d\n"},
    {"rule 17 keeps an extension that the store's address reads", {"movsxd r10, r10d", "mov DWORD PTR [r10], r10d"},
     "   movsxd r10, r10d\n   mov DWORD PTR [r10], r10d\n"},
    {"rule 17 keeps an extension before a 64-bit store", {"movsxd r10, r10d", "mov QWORD PTR [rbp-8], r10"},
     "   movsxd r10, r10d\n   mov QWORD PTR [rbp-8], r10\n"},
    {"rule 19: an extended value moved on", {"movsxd r11, r11d", "mov rdi, r11"},
     "#19movsxd r11, r11d\n   #19mov rdi, r11\n   movsxd rdi, r11d #Optim 19\n"},
    {"rule 18: a loaded DWORD compared with a constant", {"movsxd r11, DWORD PTR [rbp-8]", "cmp r11, 2"},
     "#18movsxd r11, DWORD PTR [rbp-8]\n   #18cmp r11, 2\n   cmp DWORD PTR [rbp-8], 2 #Optim 18\n"},
    {"rule 18 leaves a compare of two registers alone", {"movsxd r11, DWORD PTR [rbp-8]", "cmp r11, r10"},
     "   movsxd r11, DWORD PTR [rbp-8]\n   cmp r11, r10\n"},
    {"rule 18 leaves rax alone", {"movsxd rax, DWORD PTR [rbp-8]", "cmp rax, 2"},
     "   movsxd rax, DWORD PTR [rbp-8]\n   cmp rax, 2\n"},
    {"chains: the rewritten line is held in turn", {"mov rax, rbx", "mov rcx, rax", "mov rdx, rcx"},
     "#O2mov rax, rbx\n   #O2mov rcx, rax\n#O2mov rcx, rbx #Optim 2\n   #O2mov rdx, rcx\n   mov rdx, rbx #Optim 2\n"},
    {"movzx is never rewritten", {"mov rax, rbx", "movzx ecx, al"}, "   mov rax, rbx\n   movzx ecx, al\n"},
    {"an empty line between two moves", {"mov rax, rbx", "|", "mov rcx, rax"},
     "   mov rax, rbx\n   \n   mov rcx, rax\n"},
    {"a jump through a lea's register is not folded", {"lea rax, [rbp-8]", "jmp rax"},
     "   lea rax, [rbp-8]\n   jmp rax\n"},
    {"rule 3: a reload of a stored xmm value into xmm is a register copy",
     {"movss DWORD PTR [rbp-8], xmm0", "movss xmm1, DWORD PTR [rbp-8]"},
     "   movss DWORD PTR [rbp-8], xmm0\n   #O3movss xmm1, DWORD PTR [rbp-8]\n   movss xmm1, xmm0 #Optim 3\n"},
    {"moves of different widths are not joined", {"movq xmm0, rax", "movss DWORD PTR [rbp-8], xmm0"},
     "   movq xmm0, rax\n   movss DWORD PTR [rbp-8], xmm0\n"},
    {"rule 2 outside a call drops the xmm copy", {"movq xmm0, rax", "movq rcx, xmm0"},
     "#O2movq xmm0, rax\n   #O2movq rcx, xmm0\n   mov rcx, rax #Optim 2\n", false, true},
    {"rule 2 keeps a variadic call's xmm argument on Windows", {"movq xmm1, rax", "movq rdx, xmm1"},
     "   movq xmm1, rax\n   #O2movq rdx, xmm1\n   mov rdx, rax #Optim 2\n", true, true},
    {"rule 16 keeps a call's integer argument", {"mov esi, ebx", "mov edx, esi"},
     "   mov esi, ebx\n   #16mov edx, esi\n   mov edx, ebx #Optim 16\n", true},
    {"rule 5 keeps a call's address argument", {"lea rdi, [rbp-8]", "mov rsi, rdi"},
     "   lea rdi, [rbp-8]\n   #O5mov rsi, rdi\n   lea rsi, [rbp-8] #Optim 5\n", true},
    {"rule 13 keeps a copy the call reads after the compare", {"mov rsi, r10", "cmp rsi, 1"},
     "   mov rsi, r10\n   cmp rsi, 1\n", true},
    {"rule 2 in a call still drops what no argument register holds", {"mov r10, rbx", "mov rdi, r10"},
     "#O2mov r10, rbx\n   #O2mov rdi, r10\n   mov rdi, rbx #Optim 2\n", true},
};

TEST_F(X64Lines, PeepholeRewritesAsItsRulesSay) {
  // With the peephole off the writer would emit the lines as they are, and each expected text with
  // a rewrite would fail for no good reason.
  if (!x64PeepholeEnabled())
    GTEST_SKIP() << "peephole switched off";
  for (const PeepholeCase& c : peepholeCases) {
    SCOPED_TRACE(c.what);
    // The writer adds to bodyText and remembers the last line, so text, registers and held line
    // all start afresh for each case. Otherwise the last move of one case could be joined with the
    // first of the next.
    x64State.bodyText.clear();
    x64State.inCallSetup = c.callSetup;
    x64State.sysV = !c.windows;
    x64RegsModuleBegin();
    // Locking the argument registers is part of what a call in progress looks like to the writer;
    // the flag alone would not describe the state these cases are about.
    if (c.callSetup)
      x64LockArgRegs(0);
    x64PeepholeReset();
    // A bar in the table stands for an empty line written in mode 1, and all other lines go out in
    // mode 2 as instructions. The empty line has to end the pairing of the moves around it.
    for (const std::string& line : c.lines)
      x64EmitLine(line == "|" ? "" : line, line == "|" ? 1 : 2);
    EXPECT_EQ(x64State.bodyText, c.body);
  }
  x64RegsModuleBegin();
  x64State.inCallSetup = false;
  x64State.sysV = true;
}

// Every pair and triple of moves the back end writes, bypassed or not,
// still assembles.
TEST_F(X64Lines, PeepholeWritesOnlyMovesTheAssemblerAccepts) {
  if (!x64PeepholeEnabled())
    GTEST_SKIP() << "peephole switched off";
  if (!toolRuns("as"))
    ZQC_SKIP_WITHOUT("as");
  // The list mixes widths, immediates, memory operands and xmm registers that share the names rax,
  // r10, xmm0 and one stack slot. Many combinations therefore look like a chain that could be
  // joined, though not each of them has a legal joined form.
  const std::vector<std::string> moves = {
      "mov rax, r10", "mov r10, rax", "mov eax, r10d", "mov r10d, eax", "mov rax, 5", "mov eax, 5",
      "mov rax, QWORD PTR [rbp-8]", "mov eax, DWORD PTR [rbp-8]", "mov QWORD PTR [rbp-8], rax",
      "mov DWORD PTR [rbp-8], eax", "movq xmm0, rax", "movq rax, xmm0", "movd xmm0, eax", "movd eax, xmm0",
      "movq xmm1, rax", "movd xmm1, eax", "movss xmm0, DWORD PTR [rbp-8]", "movss DWORD PTR [rbp-8], xmm0",
      "movsd xmm0, QWORD PTR [rbp-8]", "movsd QWORD PTR [rbp-8], xmm0", "movq QWORD PTR [rbp-8], xmm0",
      "movq xmm0, QWORD PTR [rbp-8]", "movd DWORD PTR [rbp-8], xmm0", "movss xmm1, xmm0", "movsd xmm1, xmm0"};
  // The GNU assembler reads AT&T syntax unless told otherwise, and the lines emitted here use
  // Intel operand order without register prefixes.
  std::string text = ".intel_syntax noprefix\n";
  for (const std::string& first : moves)
    for (const std::string& second : moves)
      for (const std::string& third : moves) {
        x64State.bodyText.clear();
        // The reset cuts each triple off from the one before it, so a failure can be traced to
        // three lines. All 25 * 25 * 25 = 15625 triples are collected into one source, since a run
        // of the assembler for each would be far too slow.
        x64PeepholeReset();
        for (const std::string* line : {&first, &second, &third})
          x64EmitLine(*line, 2);
        text += x64State.bodyText;
      }
  std::string source = testTempPath("peep", "moves.s");
  // Set up before any file is written, so that the source, object and log are removed even when an
  // assertion ends the test early.
  RemovedAtEnd removed{testTempPath("peep", "moves"), {".s", ".o", ".log"}};
  std::ofstream(source) << text;
  // A bad form can repeat in hundreds of triples, so just the first 2000 characters of the
  // assembler's messages are shown.
  EXPECT_EQ(runTool({"as", "--64", source, "-o", testTempPath("peep", "moves.o")}, testTempPath("peep", "moves.log")), 0)
      << readFile(testTempPath("peep", "moves.log")).substr(0, 2000);
}

// A symbol of a written stretch is forgotten before it is freed: a later
// symbol at its address gets a home and a label name of its own, and so
// does every member of a block that goes whole.
TEST_F(X64Lines, ForgottenSymbolsLeaveNothingBehind) {
  // The symbols are plain locals at fixed addresses. Asking for the same address again after
  // forget plays the part of a new symbol that was allocated where a freed one had been.
  Symbol label{};
  label.symClass = SYM_LABEL;
  Symbol var{};
  var.symClass = SYM_VAR;
  var.dtype = DT_LONGINT;
  Symbol block{};
  block.symClass = SYM_SCOPE;
  // var is reachable only through the block's member list, so forgetting the block has to walk
  // that list to get to it.
  block.scp.memberList.head = &var;
  x64State.inProc = true;
  int64_t home = x64VarHome(&var);
  std::string name = x64SymName(&label);
  // These two checks show that home and name really are remembered per symbol. Without them the
  // differences expected at the end could come from names that change with each request.
  ASSERT_TRUE(x64IsFrameVar(&var));
  ASSERT_EQ(x64SymName(&label), name);
  ASSERT_NE(x64ProcSwitch.forget, nullptr);
  // The block is passed and var is not, while the label is passed by itself, which covers the way
  // through a member list and the direct one.
  x64ProcSwitch.forget(&block);
  x64ProcSwitch.forget(&label);
  // The order counts: asking for the home below gives the variable a new slot and would make it a
  // frame variable again.
  EXPECT_FALSE(x64IsFrameVar(&var));
  EXPECT_NE(x64VarHome(&var), home);
  EXPECT_NE(x64SymName(&label), name);
}

// One emitted line and the state of the registers around it. A register in taken but not in freed
// has to keep exactly the value it held, so leaving one out of freed is a check too.
struct TrackCase {
  const char* what;
  const char* line;
  std::vector<X64Reg> taken;  // registers holding a value before the line
  std::vector<X64Reg> freed;  // of these, the ones free afterwards
};

// A register that a line only reads is free afterwards, since its value has been used, while one
// that is written stays taken for the new value. In mov rcx, QWORD PTR [rbx] that frees rbx and
// keeps rcx. A register both read and written stays, as in the load through rcx into rcx; the move
// of r11 onto itself is the exception and frees. Names have to match as whole operands, so rsi
// inside cvtsi2sd or rdi inside a symbol does not count.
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
    {"a move onto itself frees", "mov r11, r11", {X64_R11}, {X64_R11}},
    {"a sign extension in place keeps", "movsxd r11, r11d", {X64_R11}, {}},
    {"a destination that is also read keeps", "mov rcx, QWORD PTR [rcx+8]", {X64_RCX}, {}},
    {"blanks before the comma still mark a destination", "mov rcx  , rbx", {X64_RCX, X64_RBX}, {X64_RBX}},
    {"a name joined by a dot does not count", "call f.rdx", {X64_RDX}, {}},
    {"a comment does not count", "mov rcx, 1 # rbx", {X64_RCX, X64_RBX}, {}},
};

TEST_F(X64Lines, TrackerFreesTheRegistersALineReads) {
  for (const TrackCase& c : trackCases) {
    SCOPED_TRACE(c.what);
    x64RegsModuleBegin();
    // Each register gets a value number of its own, 100 plus its index, so a tracker that mixed up
    // two registers shows as well as one that freed the wrong one.
    for (X64Reg r : c.taken)
      x64RegState[r] = 100 + r;
    x64TrackRegisters(c.line);
    for (X64Reg r : c.taken) {
      bool freed = std::find(c.freed.begin(), c.freed.end(), r) != c.freed.end();
      EXPECT_EQ(x64RegState[r], freed ? X64_REG_FREE : 100 + r) << x64RegNames64[r];
    }
  }
}

// The second line differs from the first in digits alone, so it may be
// read from what was noted for the first; a register's own digits count.
struct ShapeCase {
  // The first line teaches the tracker a shape and the second is the one judged. The what inside
  // second is left empty, because the outer text names the case.
  const char* what;
  const char* first;
  TrackCase second;
};

// The pairs are built so that reusing the notes without care would free the wrong register. After
// a line with r10, the same shape with r11 must free r11 and leave r10 taken, although both are
// just digits to a plain comparison. The long offsets move the registers far along the line or put
// them after many digits, and in the last pair r12 goes from base and destination to destination
// alone.
const ShapeCase shapeCases[] = {
    {"another frame offset", "mov QWORD PTR [rbx+48], rcx",
     {"", "mov QWORD PTR [rbx+56], rcx", {X64_RCX, X64_RBX}, {X64_RBX, X64_RCX}}},
    {"another register of the same shape", "mov QWORD PTR [rbp-8], r10",
     {"", "mov QWORD PTR [rbp-8], r11", {X64_R10, X64_R11}, {X64_R11}}},
    {"another byte register", "mov BYTE PTR [rbp-8], r9b", {"", "mov BYTE PTR [rbp-16], r8b", {X64_R8, X64_R9}, {X64_R8}}},
    {"another literal", "lea rdx, [rip+.Lzqlit12]", {"", "lea rdx, [rip+.Lzqlit34]", {X64_RDX}, {}}},
    {"a register amid long offsets", "mov QWORD PTR [r13+1234567], rax",
     {"", "mov QWORD PTR [r12+7654321], rax", {X64_R12, X64_R13}, {X64_R12}}},
    {"a register after a long offset", "mov QWORD PTR [rbp-123456789], r15",
     {"", "mov QWORD PTR [rbp-987654321], r14", {X64_R14, X64_R15}, {X64_R14}}},
    {"a destination read by the next line", "mov r12, QWORD PTR [r12+16]", {"", "mov r12, QWORD PTR [r13+24]", {X64_R12, X64_R13}, {X64_R13}}},
};

TEST_F(X64Lines, TrackerReadsALineByItsShape) {
  for (const ShapeCase& c : shapeCases) {
    SCOPED_TRACE(c.what);
    x64RegsModuleBegin();
    // Run while all registers are free, so it has no values to release and leaves behind just what
    // the tracker noted about the shape. The registers are filled afterwards for the line under
    // test.
    x64TrackRegisters(c.first);
    for (X64Reg r : c.second.taken)
      x64RegState[r] = 100 + r;
    x64TrackRegisters(c.second.line);
    for (X64Reg r : c.second.taken) {
      bool freed = std::find(c.second.freed.begin(), c.second.freed.end(), r) != c.second.freed.end();
      EXPECT_EQ(x64RegState[r], freed ? X64_REG_FREE : 100 + r) << x64RegNames64[r];
    }
  }
}

TEST_F(X64Lines, TrackerNotesTheComparedRegister) {
  // The compare is the last read of rbx, so the register becomes free like any other source. Its
  // number and the value 7 it held are still noted in the state, so a following step can tell what
  // was compared.
  x64RegState[X64_RBX] = 7;
  x64TrackRegisters("cmp rbx, 5");
  EXPECT_EQ(x64RegState[X64_RBX], X64_REG_FREE);
  EXPECT_EQ(x64State.cmpReg, X64_RBX);
  EXPECT_EQ(x64State.cmpVreg, 7);
  EXPECT_EQ(x64State.cmpCountdown, 2);
}

TEST_F(X64Lines, AllocationOrderRoundRobinAndSpills) {
  // Thirteen registers can be handed out, the scratch registers first and the callee-saved or
  // argument ones later. rax is not in the list, and its bit in usedRegs has to stay clear even
  // when all the others are taken.
  const X64Reg order[] = {X64_R11, X64_R10, X64_R8,  X64_R9,  X64_RDX, X64_RCX, X64_R12,
                          X64_R13, X64_R14, X64_R15, X64_RBX, X64_RDI, X64_RSI};
  for (int32_t i = 0; i < 13; i++)
    EXPECT_EQ(x64AllocReg(i, -1), order[i]) << i;
  EXPECT_EQ(x64State.usedRegs & (1u << X64_RAX), 0u);
  // Full: the victim goes to a fresh slot and comes back on demand.
  X64Reg victim = x64AllocReg(13, -1);
  // The test does not fix which value gives way. It looks for the one value that has no register
  // any more and then demands that the register handed out is the one that value had held.
  int32_t evicted = -1;
  for (int32_t i = 0; i < 13; i++)
    if (x64FindReg(i) == X64_KREG_XXX)
      evicted = i;
  ASSERT_GE(evicted, 0);
  EXPECT_EQ(victim, order[evicted]);
  // The value has to be written to the frame, in the first slot at -8, before its register is
  // given to another; otherwise it would be lost.
  EXPECT_NE(x64State.bodyText.find("mov QWORD PTR -8[rbp], " + std::string(x64RegNames64[victim])),
            std::string::npos);
  // A register is freed by hand so that the reload has somewhere to go without evicting a further
  // value.
  x64RegState[X64_R9] = X64_REG_FREE;
  EXPECT_EQ(x64RegOfVreg(evicted), X64_R9);
  EXPECT_NE(x64State.bodyText.find("mov r9, QWORD PTR -8[rbp]"), std::string::npos);
}

}  // namespace

// Frame slots into callee-saved registers, and the copies dropped after:
// the body and parameter stores in, what they become, and the registers
// taken. Objects are the frame's allocations; the result slot is tainted.
struct PromoteCase {
  // stores is the prologue text that saves parameters into the frame and body the code after it.
  // Both can change, because a slot that moves into a register has to be filled there by the
  // prologue too. wantTaken has one bit for each register that was used, which the prologue then
  // has to save.
  const char* what;
  std::string stores;
  std::string body;
  std::string wantStores;
  std::string wantBody;
  uint32_t wantTaken;
};

// The registers offered to the promotion. Two are enough to show that it passes over rbx when the
// body already names it and goes on to r12.
const uint32_t rbxR12 = (1u << X64_RBX) | (1u << X64_R12);

// A slot may move only if each access to it is known and has one width. An address taken, an index
// on rbp or rbp in inline assembly could reach the slot unseen, so these leave it in memory. In
// the first case both spellings, [rbp-48] and -48[rbp], become ebx, because the counter is a
// DWORD. The parameter case shows a 64-bit save narrowed to mov ebx, edi, as the body reads just
// the low half. Later cases show copies that become useless once the slot is a register.
const PromoteCase promoteCases[] = {
    {"a counter read and written whole moves to rbx", "",
     "   mov DWORD PTR [rbp-48], 0\n.Lzq1:\n   cmp DWORD PTR [rbp-48], 9\n   jg .Lzq2\n   add DWORD PTR -48[rbp], 1\n   jmp .Lzq1\n.Lzq2:\n",
     "", "   mov ebx, 0\n.Lzq1:\n   cmp ebx, 9\n   jg .Lzq2\n   add ebx, 1\n   jmp .Lzq1\n.Lzq2:\n", 1u << X64_RBX},
    {"a slot whose address is taken stays", "",
     "   mov QWORD PTR [rbp-48], 1\n   lea rdi, [rbp-48]\n   call F\n   mov rax, QWORD PTR [rbp-48]\n", "",
     "   mov QWORD PTR [rbp-48], 1\n   lea rdi, [rbp-48]\n   call F\n   mov rax, QWORD PTR [rbp-48]\n", 0},
    {"an index on rbp leaves the procedure as it is", "",
     "   mov QWORD PTR [rbp-48], 1\n   mov QWORD PTR [rbp+r11*8-64], 2\n   mov rax, QWORD PTR [rbp-48]\n", "",
     "   mov QWORD PTR [rbp-48], 1\n   mov QWORD PTR [rbp+r11*8-64], 2\n   mov rax, QWORD PTR [rbp-48]\n", 0},
    {"two widths at one place stay", "",
     "   mov QWORD PTR [rbp-48], rcx\n   mov eax, DWORD PTR [rbp-48]\n   mov QWORD PTR [rbp-48], rdx\n", "",
     "   mov QWORD PTR [rbp-48], rcx\n   mov eax, DWORD PTR [rbp-48]\n   mov QWORD PTR [rbp-48], rdx\n", 0},
    {"a floating-point access keeps the slot in memory", "",
     "   movsd QWORD PTR [rbp-48], xmm0\n   mov rax, QWORD PTR [rbp-48]\n   mov QWORD PTR [rbp-48], rax\n", "",
     "   movsd QWORD PTR [rbp-48], xmm0\n   mov rax, QWORD PTR [rbp-48]\n   mov QWORD PTR [rbp-48], rax\n", 0},
    {"the result slot stays; a register the body names is not taken", "",
     "   mov rbx, 1\n   mov QWORD PTR [rbp-64], rbx\n   mov QWORD PTR [rbp-48], 2\n   add QWORD PTR [rbp-48], 3\n",
     "", "   mov rbx, 1\n   mov QWORD PTR [rbp-64], rbx\n   mov r12, 2\n   add r12, 3\n", 1u << X64_R12},
    {"a LONG parameter saved whole is saved at its width", "   mov qword ptr [rbp-48], rdi\n",
     "   cmp DWORD PTR [rbp-48], 2\n   movsxd r11, DWORD PTR [rbp-48]\n", "   mov ebx, edi\n",
     "   cmp ebx, 2\n   movsxd r11, ebx\n", 1u << X64_RBX},
    {"a copy into rax that a compare reads goes", "",
     "   mov QWORD PTR [rbp-48], rcx\n   mov rax, QWORD PTR [rbp-48]\n   cmp rax, 5\n   jl .Lzq1\n   mov eax, 1\n.Lzq1:\n",
     "", "   mov rbx, rcx\n   cmp rbx, 5\n   jl .Lzq1\n   mov eax, 1\n.Lzq1:\n", 1u << X64_RBX},
    {"a copy that the fall-through of a branch still reads stays", "",
     "   mov QWORD PTR [rbp-48], rcx\n   mov rax, QWORD PTR [rbp-48]\n   cmp rax, 5\n   ja .Lzq1\n   movsxd rax, DWORD PTR [r11+rax*4]\n",
     "", "   mov rbx, rcx\n   mov rax, rbx\n   cmp rax, 5\n   ja .Lzq1\n   movsxd rax, DWORD PTR [r11+rax*4]\n", 1u << X64_RBX},
    {"mov T, R / add T, 1 / mov R, T is add R, 1", "",
     "   mov QWORD PTR [rbp-48], 0\n   mov r11, QWORD PTR [rbp-48]\n   add r11, 1\n   mov QWORD PTR [rbp-48], r11\n   jmp .Lzq4\n",
     "", "   mov rbx, 0\n   add rbx, 1\n   jmp .Lzq4\n", 1u << X64_RBX},
    {"a register that holds a slot is never the dropped copy", "",
     "   mov QWORD PTR [rbp-48], rax\n   cmp r15, QWORD PTR [rbp-48]\n   jmp .Lzq4\n", "",
     "   mov rbx, rax\n   cmp r15, rbx\n   jmp .Lzq4\n", 1u << X64_RBX},
    {"the return value in rax stays", "", "   mov QWORD PTR [rbp-48], 7\n   mov rax, QWORD PTR [rbp-48]\n   mov r10, rax\n",
     "", "   mov rbx, 7\n   mov rax, rbx\n   mov r10, rax\n", 1u << X64_RBX},
    {"inline assembly naming rbp leaves the procedure as it is", "",
     "   mov QWORD PTR [rbp-48], 1\n   mov rax, rbp\n   mov rcx, QWORD PTR [rbp-48]\n", "",
     "   mov QWORD PTR [rbp-48], 1\n   mov rax, rbp\n   mov rcx, QWORD PTR [rbp-48]\n", 0},
};

TEST(X64Promote, SlotsMoveAsTheRulesSay) {
  // Pairs of an offset from rbp and a size in bytes, describing the frame as it was allocated. The
  // tainted entry at -64 is the result slot, which the exit code still reads from memory.
  const std::vector<std::pair<int64_t, int64_t>> objects = {{-48, 8}, {-56, 8}, {-64, 16}};
  const std::vector<std::pair<int64_t, int64_t>> tainted = {{-64, 16}};
  for (const PromoteCase& c : promoteCases) {
    SCOPED_TRACE(c.what);
    // Both texts are rewritten in place, so the function works on copies and the shared table
    // stays as it is.
    std::string stores = c.stores, body = c.body;
    // A limit of 2 lets nearly each slot that may move do so. These cases are about which moves
    // are allowed; whether a move is worth a register is tested separately below.
    uint32_t taken = x64PromoteSlots(body, stores, rbxR12, objects, tainted, 2);
    EXPECT_EQ(taken, c.wantTaken);
    EXPECT_EQ(stores, c.wantStores);
    EXPECT_EQ(body, c.wantBody);
  }
}

// What a slot must be worth to take a register (5 as the frame asks):
// outside loops each access counts once, inside a loop sixteen times.
TEST(X64Promote, SlotsOutsideLoopsMoveOnlyWhenUsedOften) {
  const std::vector<std::pair<int64_t, int64_t>> objects = {{-48, 8}};
  struct Case {
    const char* what;
    std::string body;
    uint32_t wantTaken;
  };
  // With the limit of 5, four accesses in straight code fall short and five reach it. One access
  // before a loop and one inside count 1 + 16 = 17. A loop is known by a jump back to an earlier
  // label, so the same two accesses around a forward jump count just 2 and the slot stays.
  const Case cases[] = {
      {"four accesses in straight code stay",
       "   mov DWORD PTR [rbp-48], 1\n   add DWORD PTR [rbp-48], 2\n   cmp DWORD PTR [rbp-48], 3\n   mov eax, DWORD PTR [rbp-48]\n", 0},
      {"five move", "   mov DWORD PTR [rbp-48], 1\n   add DWORD PTR [rbp-48], 2\n   add DWORD PTR [rbp-48], 3\n   cmp DWORD PTR [rbp-48], 3\n   mov eax, DWORD PTR [rbp-48]\n",
       1u << X64_RBX},
      {"one access in a loop moves", "   mov DWORD PTR [rbp-48], 1\n.Lzq1:\n   add DWORD PTR [rbp-48], 2\n   jmp .Lzq1\n",
       1u << X64_RBX},
      {"a jump forward makes no loop", "   mov DWORD PTR [rbp-48], 1\n   jmp .Lzq1\n.Lzq1:\n   add DWORD PTR [rbp-48], 2\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stores, body = c.body;
    EXPECT_EQ(x64PromoteSlots(body, stores, rbxR12, objects, {}, 5), c.wantTaken);
  }
}

// Reads of a parameter's home that read the register it came in: the
// prologue's stores, the body in, what it becomes.
struct ForwardCase {
  // The stores text tells which register was saved to which slot, and the body is what gets
  // rewritten. There is one expected text alone, since the stores themselves are left as they are.
  const char* what;
  std::string stores;
  std::string body;
  std::string want;
};

// In the first case the slot at -48 holds rdi, so the reads become edi, rdi or di by their width.
// After call F the slot is read again, since a callee may change rdi. In the third case the load
// into edi may itself read edi, but the next line may not, because edi has been written. At a
// label the register is trusted only if each way into it is a jump already seen.
const ForwardCase forwardCases[] = {
    {"reads at each width until a call", "   mov qword ptr [rbp-48], rdi\n",
     "   cmp DWORD PTR [rbp-48], 2\n   mov rax, QWORD PTR -48[rbp]\n   movsx r11, WORD PTR [rbp-48]\n   call F\n   mov eax, DWORD PTR [rbp-48]\n",
     "   cmp edi, 2\n   mov rax, rdi\n   movsx r11, di\n   call F\n   mov eax, DWORD PTR [rbp-48]\n"},
    {"a byte, another offset or a form without a register operand stay", "   mov qword ptr [rbp-48], rdi\n",
     "   movzx eax, BYTE PTR [rbp-48]\n   mov eax, DWORD PTR [rbp-44]\n   movss xmm0, DWORD PTR [rbp-48]\n",
     "   movzx eax, BYTE PTR [rbp-48]\n   mov eax, DWORD PTR [rbp-44]\n   movss xmm0, DWORD PTR [rbp-48]\n"},
    {"not after the register changes", "   mov qword ptr [rbp-48], rdi\n   mov qword ptr [rbp-56], rsi\n",
     "   mov edi, DWORD PTR [rbp-48]\n   mov eax, DWORD PTR [rbp-48]\n   add rax, QWORD PTR [rbp-56]\n",
     "   mov edi, edi\n   mov eax, DWORD PTR [rbp-48]\n   add rax, rsi\n"},
    {"not after the home changes, in part or through a pointer", "   mov qword ptr [rbp-48], rdi\n   mov qword ptr [rbp-56], rsi\n",
     "   mov BYTE PTR [rbp-45], 0\n   mov eax, DWORD PTR [rbp-48]\n   mov QWORD PTR [r11], 0\n   mov rax, QWORD PTR [rbp-56]\n",
     "   mov BYTE PTR [rbp-45], 0\n   mov eax, DWORD PTR [rbp-48]\n   mov QWORD PTR [r11], 0\n   mov rax, QWORD PTR [rbp-56]\n"},
    {"not after an instruction that changes registers it does not name", "   mov qword ptr [rbp-48], rdx\n",
     "   cqo\n   mov rax, QWORD PTR [rbp-48]\n", "   cqo\n   mov rax, QWORD PTR [rbp-48]\n"},
    {"not after a directive, which may be code", "   mov qword ptr [rbp-48], rdi\n",
     "   .byte 0x48, 0x31, 0xff\n   mov rax, QWORD PTR [rbp-48]\n", "   .byte 0x48, 0x31, 0xff\n   mov rax, QWORD PTR [rbp-48]\n"},
    {"into a label that only a jump seen before it reaches", "   mov qword ptr [rbp-48], rdi\n",
     "   cmp DWORD PTR [rbp-48], 2\n   jge .Lzq2\n   mov eax, DWORD PTR [rbp-48]\n   jmp .Lzq3\n.Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n",
     "   cmp edi, 2\n   jge .Lzq2\n   mov eax, edi\n   jmp .Lzq3\n.Lzq2:\n   mov eax, edi\n"},
    {"not into a label that a later jump reaches", "   mov qword ptr [rbp-48], rdi\n",
     ".Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n   jmp .Lzq2\n", ".Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n   jmp .Lzq2\n"},
    {"not into a label whose address is taken", "   mov qword ptr [rbp-48], rdi\n",
     "   jge .Lzq2\n   lea rax, [rip+.Lzq2]\n   jmp .Lzq3\n.Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n",
     "   jge .Lzq2\n   lea rax, [rip+.Lzq2]\n   jmp .Lzq3\n.Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n"},
    {"not into any label when the body jumps through a register", "   mov qword ptr [rbp-48], rdi\n",
     "   jge .Lzq2\n   jmp rax\n.Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n",
     "   jge .Lzq2\n   jmp rax\n.Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n"},
    {"only argument registers: a record copied through rax is not one", "   mov r10, rdi\n   mov rax, QWORD PTR [r10+0]\n   mov QWORD PTR [rbp-48], rax\n",
     "   mov rdx, QWORD PTR [rbp-48]\n", "   mov rdx, QWORD PTR [rbp-48]\n"},
};

TEST(X64Forward, ParameterReadsTakeTheRegisterWhileItHolds) {
  // These tests have no fixture, so the convention flag is saved here and put back at the end for
  // whatever test runs next. It matters because it decides which registers carry arguments.
  bool sysV = x64State.sysV;
  x64State.sysV = true;
  for (const ForwardCase& c : forwardCases) {
    SCOPED_TRACE(c.what);
    std::string body = c.body;
    x64ForwardParams(body, c.stores);
    EXPECT_EQ(body, c.want);
  }
  x64State.sysV = sysV;
}

// What the writer noted of the body stands for its text: the mentions of
// .Lzq2 it counted and whether it jumped indirectly decide, whatever the
// text says.
TEST(X64Forward, TheWritersNotesDecideLabels) {
  bool sysV = x64State.sysV;
  x64State.sysV = true;
  const std::string stores = "   mov qword ptr [rbp-48], rdi\n";
  // There is one jump to .Lzq2 in this text and no indirect jump, so judged by the text alone the
  // read after the label could be replaced. Any row that expects no change therefore shows the
  // notes at work.
  const std::string body = "   jge .Lzq2\n   jmp .Lzq3\n.Lzq2:\n   mov eax, DWORD PTR [rbp-48]\n";
  const std::string forwarded = "   jge .Lzq2\n   jmp .Lzq3\n.Lzq2:\n   mov eax, edi\n";
  struct Case {
    const char* what;
    // How often the writer saw .Lzq2 named. A count above the jumps that the scan meets before the
    // label means there may be another way in, on which rdi need not hold the parameter.
    int32_t mentions;
    bool indirect;
    // A reference to one of the two texts above, which outlive the table, so the long strings are
    // not copied into each row.
    const std::string& want;
  };
  const Case cases[] = {
      {"the one jump seen", 1, false, forwarded},
      {"a mention the scan did not see", 2, false, body},
      {"a jump through a register", 1, true, body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Indexed by the number in the label: entry 2 belongs to .Lzq2, and four entries reach as far
    // as .Lzq3.
    std::vector<int32_t> mentions(4, 0);
    mentions[2] = c.mentions;
    X64BodyFacts facts{c.indirect, &mentions};
    std::string text = body;
    x64ForwardParams(text, stores, &facts);
    EXPECT_EQ(text, c.want);
  }
  x64State.sysV = sysV;
}

// The common exit .Lzq3 (the lines after it, then "leave" and "ret")
// written at each jump to it: the body in, what it becomes.
struct ExitCase {
  // The common exit is what stands from .Lzq3 to the end of the body. The epilogue is not part of
  // it, and is added to each copy but not after the exit in place.
  const char* what;
  std::string body;
  std::string want;
};

// In the first case the store of edi and the exit's load of the same slot become mov eax, edi, and
// the path that falls into the exit is treated alike with r10d. A 32-bit move clears the upper
// half of its register, so after mov eax, edi nothing more is needed, whereas after movsxd the
// upper bits may be set and mov eax, eax has to clear them. An exit of two lines is copied and one
// of three is not. A call or a further label in the exit prevents the copy too.
const ExitCase exitCases[] = {
    {"a RETURN's store and the exit's load become a move, and the store goes",
     "   jge .Lzq2\n   mov DWORD PTR [rbp-80], edi\n   jmp .Lzq3\n.Lzq2:\n   mov DWORD PTR [rbp-80], r10d\n#O9jmp .Lzq3\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n",
     "   jge .Lzq2\n   mov eax, edi\n   leave\n   ret\n.Lzq2:\n#O9jmp .Lzq3\n.Lzq3:\n   mov eax, r10d\n"},
    {"a value a 32-bit move just made needs no second move",
     "   mov eax, edi\n   mov DWORD PTR [rbp-80], eax\n   jmp .Lzq3\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n",
     "   mov eax, edi\n   leave\n   ret\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n"},
    {"a value made otherwise is moved onto itself",
     "   movsxd rax, edi\n   mov DWORD PTR [rbp-80], eax\n   jmp .Lzq3\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n",
     "   movsxd rax, edi\n   mov eax, eax\n   leave\n   ret\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n"},
    {"the store stays when the exit reads the slot again",
     "   mov DWORD PTR [rbp-80], r10d\n   jmp .Lzq3\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n   mov rdx, QWORD PTR [rbp-80]\n",
     "   mov DWORD PTR [rbp-80], r10d\n   mov eax, r10d\n   mov rdx, QWORD PTR [rbp-80]\n   leave\n   ret\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n   mov rdx, QWORD PTR [rbp-80]\n"},
    {"a label named otherwise than by jumps is not only fallen into",
     "   lea rax, [rip+.Lzq3]\n   jmp .Lzq3\n   mov DWORD PTR [rbp-80], r10d\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n",
     "   lea rax, [rip+.Lzq3]\n   mov eax, DWORD PTR [rbp-80]\n   leave\n   ret\n   mov DWORD PTR [rbp-80], r10d\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n"},
    {"an exit of three lines stays one",
     "   jmp .Lzq3\n.Lzq3:\n   mov eax, 1\n   mov edx, 2\n   mov ecx, 3\n",
     "   jmp .Lzq3\n.Lzq3:\n   mov eax, 1\n   mov edx, 2\n   mov ecx, 3\n"},
    {"an exit that calls stays one", "   jmp .Lzq3\n.Lzq3:\n   call F\n", "   jmp .Lzq3\n.Lzq3:\n   call F\n"},
    {"a label after the exit's leaves it", "   jmp .Lzq3\n.Lzq3:\n   mov eax, 1\n.Lzq4:\n",
     "   jmp .Lzq3\n.Lzq3:\n   mov eax, 1\n.Lzq4:\n"},
    {"the exit's name on a line with more is no definition", "   jmp .Lzq3\n.Lzq3: #x\n   mov eax, 1\n",
     "   jmp .Lzq3\n.Lzq3: #x\n   mov eax, 1\n"},
    {"the exit's definition as the body's first line is none", ".Lzq3:\n   mov eax, 1\n", ".Lzq3:\n   mov eax, 1\n"},
    {"comments and blank lines after the exit are no lines of it",
     "   jmp .Lzq3\n.Lzq3:\n#O9x\n   mov eax, 1\n\n",
     "   mov eax, 1\n   leave\n   ret\n.Lzq3:\n   mov eax, 1\n"},
};

TEST(X64Exit, ShortExitsAreWrittenAtTheirJumps) {
  for (const ExitCase& c : exitCases) {
    SCOPED_TRACE(c.what);
    std::string body = c.body;
    // The last argument is the epilogue that each copy must end with, because a copied exit
    // returns at once and never reaches the lines written after the body.
    x64DuplicateExit(body, ".Lzq3", "   leave\n   ret\n");
    EXPECT_EQ(body, c.want);
  }
}

// The writer's count of the exit's mentions stands for the text's: one it
// saw that is no jump (an address taken) keeps the label from being only
// fallen into.
TEST(X64Exit, TheWritersCountDecidesWhetherTheExitIsOnlyFallenInto) {
  // The store before the label is useless only if the exit is entered by falling into it with r10d
  // still loaded. Any other way in would find the slot in memory and r10d unknown.
  const std::string body = "   jmp .Lzq3\n   mov DWORD PTR [rbp-80], r10d\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n";
  // The copy at the jump is the same in both rows, as it does not depend on how the label is
  // reached. The rows differ in what happens to the exit that stays in place.
  const std::string copied = "   mov eax, DWORD PTR [rbp-80]\n   leave\n   ret\n";
  const std::pair<int32_t, std::string> cases[] = {
      {1, copied + ".Lzq3:\n   mov eax, r10d\n"},
      {2, copied + "   mov DWORD PTR [rbp-80], r10d\n.Lzq3:\n   mov eax, DWORD PTR [rbp-80]\n"},
  };
  for (const auto& [count, want] : cases) {
    SCOPED_TRACE(count);
    // Entry 3 belongs to .Lzq3. The text has a single jump to it, so a count of 2 reports one
    // mention that is not accounted for.
    std::vector<int32_t> mentions(4, 0);
    mentions[3] = count;
    X64BodyFacts facts{false, &mentions};
    std::string text = body;
    x64DuplicateExit(text, ".Lzq3", "   leave\n   ret\n", &facts);
    EXPECT_EQ(text, want);
  }
}

TEST(X64Exit, StoresNothingReadsGo) {
  const std::vector<std::pair<int64_t, int64_t>> objects = {{-48, 8}, {-56, 8}};
  // A null second text means that the body has to come out unchanged. In the first row nothing
  // reads the slot at -48, so both stores go, while the load from -56 stays. Each other row has
  // one use that keeps the store: the address taken, a narrower read, an add that reads before it
  // writes, and a floating-point load.
  const std::pair<const char*, const char*> cases[] = {
      {"   mov DWORD PTR [rbp-48], 0\n   mov DWORD PTR [rbp-48], eax\n   mov rax, QWORD PTR [rbp-56]\n",
       "   mov rax, QWORD PTR [rbp-56]\n"},
      {"   mov DWORD PTR [rbp-48], 0\n   lea rdi, [rbp-48]\n   call F\n", nullptr},
      {"   mov QWORD PTR [rbp-48], 0\n   mov eax, DWORD PTR [rbp-48]\n", nullptr},
      {"   mov DWORD PTR [rbp-48], 0\n   add DWORD PTR [rbp-48], 1\n", nullptr},
      {"   mov DWORD PTR [rbp-48], 0\n   movss xmm0, DWORD PTR [rbp-48]\n", nullptr},
  };
  for (auto [in, want] : cases) {
    SCOPED_TRACE(in);
    std::string body = in;
    x64DropUnreadStores(body, "", objects, {});
    EXPECT_EQ(body, want != nullptr ? want : in);
  }
}

// Shapes the copy folds rewrite, beside near misses that must stay: the
// body in, what it becomes, with rbx holding a frame slot.
struct FoldCase {
  // Near misses give the same text as body and want. They stand beside the case they resemble, so
  // a fold whose conditions are loosened shows up at the neighbour.
  const char* what;
  std::string body;
  std::string want;
};

// A fold has to keep each value and flag that is read later. In the long case a byte less 97 is
// tested against 0 and 21 with jumps to one label; as an unsigned number a negative value is huge,
// so a single cmp with jae does both. A byte of 65 gives -32 and leaves, a byte of 99 gives 2 and
// goes on. With two labels the ways out differ and both tests stay. jo, js and jc read flags that
// the shorter form would set differently, so those bodies are left alone.
const FoldCase foldCases[] = {
    {"a value made where the argument goes", "   movsxd r11, ebx\n   lea rdi, [rbp-48]\n   mov rdx, r11\n   call F\n",
     "   movsxd rdx, ebx\n   lea rdi, [rbp-48]\n   call F\n"},
    {"not when a line between reads the argument register",
     "   lea r11, [rbp-48]\n   mov rdi, rsi\n   mov rsi, r11\n   call F\n",
     "   lea r11, [rbp-48]\n   mov rdi, rsi\n   mov rsi, r11\n   call F\n"},
    {"a value read again after its copy is read from the copy",
     "   movsxd r11, ebx\n   lea rdi, [rbp-48]\n   mov rdx, r11\n   mov rsi, r11\n   call F\n",
     "   movsxd rdx, ebx\n   lea rdi, [rbp-48]\n   mov rsi, rdx\n   call F\n"},
    {"not when a line between changes what the value reads",
     "   mov r11, QWORD PTR [rsi]\n   mov rsi, rdi\n   mov rdi, r11\n   call F\n",
     "   mov r11, QWORD PTR [rsi]\n   mov rsi, rdi\n   mov rdi, r11\n   call F\n"},
    {"a loaded value compared in memory", "   mov rax, QWORD PTR [rbp-48]\n   cmp rax, 1\n   jne .Lzq1\n   jmp .Lzq3\n",
     "   cmp QWORD PTR [rbp-48], 1\n   jne .Lzq1\n   jmp .Lzq3\n"},
    {"not when the loaded value is read again",
     "   mov rax, QWORD PTR [rbp-48]\n   cmp rax, 1\n   jne .Lzq1\n   mov rdi, rax\n",
     "   mov rax, QWORD PTR [rbp-48]\n   cmp rax, 1\n   jne .Lzq1\n   mov rdi, rax\n"},
    {"sign-extended values compared as they are",
     "   movsxd r11, ebx\n   movsxd r10, DWORD PTR [rbp-48]\n   cmp r11, r10\n   jle .Lzq1\n   jmp .Lzq3\n",
     "   cmp ebx, DWORD PTR [rbp-48]\n   jle .Lzq1\n   jmp .Lzq3\n"},
    {"two sign-extended values in memory compared through one register",
     "   movsxd r11, DWORD PTR [rbp-48]\n   movsxd r10, DWORD PTR [rbp-56]\n   cmp r11, r10\n   jle .Lzq1\n   jmp .Lzq3\n",
     "   mov r11d, DWORD PTR [rbp-48]\n   cmp r11d, DWORD PTR [rbp-56]\n   jle .Lzq1\n   jmp .Lzq3\n"},
    {"a counter in memory stepped in place",
     "   movsxd r11, DWORD PTR [rbp-48]\n   add r11, -1\n   mov DWORD PTR [rbp-48], r11d\n.Lzq2:\n",
     "   add DWORD PTR [rbp-48], -1\n.Lzq2:\n"},
    {"not when the step's flags are read",
     "   movsxd r11, DWORD PTR [rbp-48]\n   add r11, 1\n   mov DWORD PTR [rbp-48], r11d\n   jo .Lzq2\n",
     "   movsxd r11, DWORD PTR [rbp-48]\n   add r11, 1\n   mov DWORD PTR [rbp-48], r11d\n   jo .Lzq2\n"},
    {"not when the sign of the difference is read",
     "   movsxd r11, ebx\n   movsxd r10, DWORD PTR [rbp-48]\n   cmp r11, r10\n   js .Lzq1\n   jmp .Lzq3\n",
     "   movsxd r11, ebx\n   movsxd r10, DWORD PTR [rbp-48]\n   cmp r11, r10\n   js .Lzq1\n   jmp .Lzq3\n"},
    {"a value computed into the register it is copied to, then range-checked unsigned",
     "   movzx r10, BYTE PTR [r11]\n   add r10, -97\n   mov rbx, r10\n   cmp r10, 0\n   jl .Lzq2\n   cmp rbx, 21\n   jge .Lzq2\n   lea r11, [rip+.Lzqlit0]\n   add r11, rbx\n   movzx r10, BYTE PTR [r11]\n   mov rax, r10\n   jmp .Lzq3\n",
     "   movzx rbx, BYTE PTR [r11]\n   add rbx, -97\n   cmp rbx, 21\n   jae .Lzq2\n   lea r11, [rip+.Lzqlit0]\n   movzx rax, BYTE PTR [r11+rbx]\n   jmp .Lzq3\n"},
    {"not into a register that a line between reads",
     "   movzx r10, BYTE PTR [r11]\n   add r10, rbx\n   mov rbx, r10\n   jmp .Lzq2\n",
     "   movzx r10, BYTE PTR [r11]\n   add r10, rbx\n   mov rbx, r10\n   jmp .Lzq2\n"},
    {"a range check to two labels stays",
     "   cmp rbx, 0\n   jl .Lzq1\n   cmp rbx, 21\n   jge .Lzq2\n",
     "   cmp rbx, 0\n   jl .Lzq1\n   cmp rbx, 21\n   jge .Lzq2\n"},
    {"an added index stays when the flags of the add are read",
     "   add r11, rbx\n   movzx r10, BYTE PTR [r11]\n   jc .Lzq1\n   jmp .Lzq3\n",
     "   add r11, rbx\n   movzx r10, BYTE PTR [r11]\n   jc .Lzq1\n   jmp .Lzq3\n"},
};

TEST(X64Promote, CopiesFoldAsTheRulesSay) {
  for (const FoldCase& c : foldCases) {
    SCOPED_TRACE(c.what);
    std::string body = c.body;
    // The mask tells the fold that rbx holds a frame slot. Its value can still be wanted after the
    // lines shown, so writes to rbx are kept even when the fragment does not read them again.
    x64FoldCopies(body, 1u << X64_RBX, 4);
    EXPECT_EQ(body, c.want);
  }
}
