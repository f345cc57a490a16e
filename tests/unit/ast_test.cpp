// Expression trees: constant conversions and folds per target and dialect,
// operator rewrites, LINK handling, and lowering through a back end that
// records the operations it is asked to perform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

// ---- a back end that records ------------------------------------------

std::vector<std::string> Trace;
// Holds the IrVreg records that newVreg hands out by address. A deque keeps those addresses valid
// when more records are appended; a vector would move them and break the pointers stored in
// indexVreg.
std::deque<IrVreg> Vregs;
// Number for the next register record. stop() and LeafLoadHandlers set it back to 0, so expected
// texts can name reg0 without depending on what ran before.
int64_t RegCounter;

// Gives a symbol's text for the trace: "-" for no symbol, else the name, else the alias, and "?"
// when it has neither.
std::string name(const Symbol* s) {
  if (!s) return "-";
  if (s->name) return s->name;
  return s->alias ? s->alias : "?";
}

// Turns a register record into the text that the expected traces use. Pointer and index kinds call
// it again for the record in indexVreg, so an indexed access reads "idx:ARR+14[var:I+0]", and a
// missing inner record shows as "-".
std::string vregText(const IrVreg* v) {
  if (!v) return "-";
  switch (v->kind) {
    case IR_VREGTYPE_IMM: return "imm:" + std::to_string(v->value);
    case IR_VREGTYPE_VAR: return "var:" + name(v->sym) + "+" + std::to_string(v->offset);
    case IR_VREGTYPE_REG: return "reg" + std::to_string(v->regNum);
    case IR_VREGTYPE_PTR: return "ptr:" + vregText(v->indexVreg) + "+" + std::to_string(v->offset);
    case IR_VREGTYPE_IDX: return "idx:" + name(v->sym) + "+" + std::to_string(v->offset) + "[" + vregText(v->indexVreg) + "]";
    default: return "ofs:" + name(v->sym);
  }
}

// Makes a record that is zeroed before its fields are set, so an allocator below need only fill
// what its kind uses and an unset indexVreg prints as "-". The record lives until stop() clears
// Vregs.
IrVreg* newVreg(IR_VREGTYPE kind, Dtype dtype, Symbol* subtype) {
  IrVreg& v = Vregs.emplace_back();
  std::memset(&v, 0, sizeof v);
  v.kind = kind;
  v.dtype = dtype;
  v.subtype = subtype;
  // Only the register kind draws a number. Immediates, variables and memory operands get -1, so
  // allocating them does not shift the reg numbers a test expects.
  v.regNum = kind == IR_VREGTYPE_REG ? RegCounter++ : -1;
  return &v;
}

// Builds a table whose emit entries append one line of text to Trace and whose allocators return
// records from Vregs. Entries that are not assigned here stay empty; a test that reaches one must
// set it first, as the scope entries are set in WrittenStretchReleasesItsOwnLabelsAndBlocks.
BackendTable recordingBackend() {
  BackendTable t{};
  // The two line-number entries exist but record nothing, so source lines cannot disturb the
  // comparison of whole traces.
  t.irSetProcBeginLine = [](Symbol*) {};
  t.irSetProcEndLine = [](Symbol*) {};
  t.irEmitProcBegin = [](Symbol* p, Symbol*) { Trace.push_back("begin " + name(p)); };
  t.irEmitProcEnd = [](Symbol* p, Symbol*, Symbol*) { Trace.push_back("end " + name(p)); };
  t.irEmitProcStatics = [](Symbol*) { Trace.push_back("statics"); };
  t.irEmitDecl = [](Symbol* s) { Trace.push_back("decl " + name(s)); };
  // Only the destination and the byte count are recorded; the second operand is dropped and no
  // expected text can depend on it.
  t.irEmitMem = [](int32_t op, IrVreg* d, IrVreg*, int64_t bytes) {
    Trace.push_back("mem " + astGetOpName(op) + " " + vregText(d) + " " + std::to_string(bytes));
  };
  t.irProcAllocLocal = [](Symbol*, Symbol* s) { Trace.push_back("local " + name(s)); };
  t.irProcAllocArg = [](Symbol*, Symbol* s) { Trace.push_back("arg " + name(s)); };
  t.irEmitLabel = [](Symbol* l) { Trace.push_back("label " + name(l)); };
  // Has a text of its own so that a trace tells it apart from the plain label entry.
  t.irEmitLabelNoFlush = [](Symbol* l) { Trace.push_back("label-noflush " + name(l)); };
  t.irEmitComment = [](const char* text) { Trace.push_back(std::string("comment ") + text); };
  t.irEmitBranch = [](int32_t op, Symbol* l) { Trace.push_back(astGetOpName(op) + " " + name(l)); };
  // When a label is given the operation is a compare and jump, so the label is recorded in place
  // of the result: "bop < var:X+0 imm:3 -> label L".
  t.irEmitBop = [](int32_t op, IrVreg* a, IrVreg* b, IrVreg* r, Symbol* l) {
    Trace.push_back("bop " + astGetOpName(op) + " " + vregText(a) + " " + vregText(b) + " -> " +
                    (l ? "label " + name(l) : vregText(r)));
  };
  t.irEmitUop = [](int32_t op, IrVreg* a, IrVreg* r) {
    Trace.push_back("uop " + astGetOpName(op) + " " + vregText(a) + " -> " + vregText(r));
  };
  t.irEmitConvert = [](IrVreg* d, IrVreg* s) { Trace.push_back("conv " + vregText(s) + " -> " + vregText(d)); };
  // Changes the record in place and leaves no line in the trace, so a pure change of type is not
  // seen in Trace.
  t.irSetVregDataType = [](IrVreg* v, Dtype d, Symbol* s) {
    v->dtype = d;
    v->subtype = s;
  };
  t.irEmitLoad = [](IrVreg* v) { Trace.push_back("load " + vregText(v)); };
  t.irEmitLoadRes = [](IrVreg* v, IrVreg* r) { Trace.push_back("loadres " + vregText(v) + " -> " + vregText(r)); };
  t.irEmitAddr = [](int32_t op, IrVreg* v, IrVreg* r) {
    Trace.push_back("addr " + astGetOpName(op) + " " + vregText(v) + " -> " + vregText(r));
  };
  // The fifth argument is not stored, so neither the record nor the trace can show it.
  t.irAllocVregIdx = [](Dtype d, Symbol* s, Symbol* sym, int64_t offset, int64_t, IrVreg* index) {
    IrVreg* v = newVreg(IR_VREGTYPE_IDX, d, s);
    v->sym = sym;
    v->offset = offset;
    v->indexVreg = index;
    return v;
  };
  t.irAllocVreg = [](Dtype d, Symbol* s) { return newVreg(IR_VREGTYPE_REG, d, s); };
  t.irAllocVregImm = [](Dtype d, Symbol* s, int64_t value) {
    IrVreg* v = newVreg(IR_VREGTYPE_IMM, d, s);
    v->value = value;
    return v;
  };
  // Stores the bits of the double in the integer field instead of converting it. In a trace 1.0
  // therefore appears as the integer 4607182418800017408 and not as 1.
  t.irAllocVregImmF = [](Dtype d, Symbol* s, double value) {
    IrVreg* v = newVreg(IR_VREGTYPE_IMM, d, s);
    std::memcpy(&v->value, &value, sizeof value);
    return v;
  };
  t.irAllocVregVar = [](Dtype d, Symbol* s, Symbol* sym, int64_t offset) {
    IrVreg* v = newVreg(IR_VREGTYPE_VAR, d, s);
    v->sym = sym;
    v->offset = offset;
    return v;
  };
  // The pointer goes into indexVreg, the field that also holds an index, which lets vregText print
  // both. A null pointer stands for an absolute address, as in "ptr:-+4096".
  t.irAllocVregPtr = [](Dtype d, Symbol* s, int64_t offset, IrVreg* pointer) {
    IrVreg* v = newVreg(IR_VREGTYPE_PTR, d, s);
    v->offset = offset;
    v->indexVreg = pointer;
    return v;
  };
  return t;
}

// ---- fixture -------------------------------------------------------------

struct Target {
  // Chooses the CPU option, and with it the width of INTEGER and UINTEGER: 64 bits when true, 32
  // when false.
  bool is64;
  // Passed unchanged to the language option. The tables use 0 except where a row needs
  // CFG_LANG_QB, whose arithmetic on small types does not promote.
  int32_t lang;
};

// Starts each test with a 64-bit module and a recording back end. Table tests call setTarget again
// for each row, which ends the running module first, so nodes, traces and register records must
// not be carried from one row to the next.
class AstTest : public ::testing::Test {
 protected:
  void SetUp() override { setTarget({true, CFG_LANG_ZQ}); }

  void TearDown() override { stop(); }

  // Order matters here. The running module ends while its own options still hold, the data types
  // are set up after the CPU is chosen because their sizes depend on it, and the back end is in
  // place before the tree layer starts.
  void setTarget(Target t) {
    stop();
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_CPU, t.is64 ? CFG_CPU_X86_64 : CFG_CPU_686);
    cfgSetOption(CFG_OPT_LANG, t.lang);
    cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
    cfgRefreshTarget();
    symInitDataTypes();
    diagInit();
    irActive() = recordingBackend();
    astModuleInit();
    started = true;
  }

  // Does nothing unless a module is running, so setTarget may call it the first time and TearDown
  // may call it at any point. It also empties Trace and Vregs, which makes IrVreg pointers taken
  // earlier invalid.
  void stop() {
    if (!started) return;
    astModuleEnd();
    diagEnd();
    // The table is emptied only after astModuleEnd, so that ending the module still finds the
    // recording entries.
    irActive() = BackendTable{};
    Trace.clear();
    Vregs.clear();
    RegCounter = 0;
    started = false;
  }

  // True between a finished setTarget and the next stop(); it keeps the end functions from running
  // without a matching start.
  bool started = false;
};

// A constant node of exactly this type and value, without any conversion.
AstNode* constInt(int64_t value, Dtype dtype) {
  // Going through astNewNode lets a table state values that do not fit the type, or that already
  // have the wanted bit pattern, such as -1 for the largest ULONGINT.
  AstNode* n = astNewNode(AST_NODECLASS_CONST, dtype, nullptr);
  n->w1.i = value;
  return n;
}

// The value stays a full double even when the type is DT_SINGLE. The row about SINGLE arithmetic
// relies on this: 0.1 and 0.2 arrive unrounded and their sum is compared with the double sum.
AstNode* constFloat(double value, Dtype dtype) {
  AstNode* n = astNewNode(AST_NODECLASS_CONST, dtype, nullptr);
  n->w1.f = value;
  return n;
}

// Diagnostics printed while fn runs.
template <typename Fn>
std::string diagnosticsOf(Fn fn) {
  ::testing::internal::CaptureStdout();
  // gtest allows one stdout capture at a time, so fn must not call diagnosticsOf itself.
  fn();
  // Moves text that is still in the stdio buffer into the capture before it is closed.
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// Expected diagnostic: "" none, else a fragment such as "warning 25(".
void expectDiag(const std::string& out, const char* diag) {
  // An empty expectation demands no output at all, not just the absence of one warning. The
  // bracket or colon in a fragment closes the number, so "warning 25(" cannot match a warning 250.
  if (*diag)
    EXPECT_NE(out.find(diag), std::string::npos) << out;
  else
    EXPECT_EQ(out, "");
}

// Used only as an input in the tables. It never equals itself, so as an expected value it would
// fail even when the result is right.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// ---- constant conversions ---------------------------------------------

struct ConvCase {
  const char* what;
  Target target;
  // Selects the source: fvalue through constFloat when true, ivalue through constInt when false.
  // The unused one is written as 0.
  bool fromFloat;
  double fvalue;
  int64_t ivalue;
  Dtype from, to;
  // Selects which expected value is compared, and so whether the result is read from w1.f or w1.i.
  bool toFloat;
  double fexpected;
  // Compared with all 64 bits of w1.i. A ULONG made from -1 is therefore 4294967295, while a
  // 64-bit UINTEGER made from -1 is written as -1.
  int64_t iexpected;
  const char* diag;
};

// Integers that do not fit are cut to the low bits: 300 - 256 = 44 and 70000 - 65536 = 4464.
// Floats round to even, and out of range they give the smallest value: 3e9 to LONG is INT32_MIN,
// not the wrapped -1294967296. The warning uses a range that covers the signed and the unsigned
// reading of the width, which is why -128 to UBYTE (128) and 3e9 to LONG stay quiet while 256 to
// UBYTE warns.
const ConvCase ConvCases[] = {
    {"2.5 rounds to even", {true, 0}, true, 2.5, 0, DT_DOUBLE, DT_INTEGER, false, 0, 2, ""},
    {"3.5 rounds to even", {true, 0}, true, 3.5, 0, DT_DOUBLE, DT_INTEGER, false, 0, 4, ""},
    {"-2.5 rounds to even", {true, 0}, true, -2.5, 0, DT_DOUBLE, DT_INTEGER, false, 0, -2, ""},
    {"2.5 to a 32-bit INTEGER", {false, 0}, true, 2.5, 0, DT_DOUBLE, DT_INTEGER, false, 0, 2, ""},
    {"-1 to ULONG", {true, 0}, false, 0, -1, DT_LONG, DT_ULONG, false, 0, 4294967295, ""},
    {"300 to UBYTE wraps and warns", {true, 0}, false, 0, 300, DT_INTEGER, DT_UBYTE, false, 0, 44, "warning 25("},
    {"256 to UBYTE warns", {true, 0}, false, 0, 256, DT_INTEGER, DT_UBYTE, false, 0, 0, "warning 25("},
    {"-128 to UBYTE fits the 8-bit range", {true, 0}, false, 0, -128, DT_INTEGER, DT_UBYTE, false, 0, 128, ""},
    {"1e17 to ULONGINT halves", {true, 0}, true, 1e17, 0, DT_DOUBLE, DT_ULONGINT, false, 0,
     100000000000000000, ""},
    {"1e19 to ULONGINT beyond LONGINT", {true, 0}, true, 1e19, 0, DT_DOUBLE, DT_ULONGINT, false, 0,
     static_cast<int64_t>(10000000000000000000ull), ""},
    {"0.1 to SINGLE keeps single precision", {true, 0}, true, 0.1, 0, DT_DOUBLE, DT_SINGLE, true,
     static_cast<double>(0.1f), 0, ""},
    {"1e300 to SINGLE overflows to infinity", {true, 0}, true, 1e300, 0, DT_DOUBLE, DT_SINGLE, true, Inf, 0,
     "warning 25("},
    {"1e20 to LONGINT gives the smallest value", {true, 0}, true, 1e20, 0, DT_DOUBLE, DT_LONGINT, false, 0,
     INT64_MIN, "warning 25("},
    {"NaN to LONGINT gives the smallest value", {true, 0}, true, NaN, 0, DT_DOUBLE, DT_LONGINT, false, 0,
     INT64_MIN, "warning 25("},
    {"3e9 to LONG is beyond 32 signed bits but within the checked range", {true, 0}, true, 3e9, 0, DT_DOUBLE,
     DT_LONG, false, 0, INT32_MIN, ""},
    {"NaN to BOOLEAN is true", {true, 0}, true, NaN, 0, DT_DOUBLE, DT_BOOLEAN, false, 0, -1, "warning 25("},
    {"2 to BOOLEAN warns", {true, 0}, false, 0, 2, DT_INTEGER, DT_BOOLEAN, false, 0, -1, "warning 25("},
    {"ULONGINT max to DOUBLE is unsigned", {true, 0}, false, 0, -1, DT_ULONGINT, DT_DOUBLE, true,
     18446744073709551615.0, 0, ""},
    {"-1 to a 32-bit UINTEGER", {false, 0}, false, 0, -1, DT_INTEGER, DT_UINTEGER, false, 0, 4294967295, ""},
    {"-1 to a 64-bit UINTEGER keeps the bits", {true, 0}, false, 0, -1, DT_INTEGER, DT_UINTEGER, false, 0, -1,
     ""},
    {"70000 to SHORT", {true, 0}, false, 0, 70000, DT_INTEGER, DT_SHORT, false, 0, 4464, "warning 25("},
};

// Checks for each row that the conversion leaves a constant node and no CONV node, with the target
// type, the expected value and exactly the expected diagnostics.
TEST_F(AstTest, ConstantConversionsFoldToTheTargetType) {
  for (const ConvCase& c : ConvCases) {
    SCOPED_TRACE(c.what);
    // The target is set for each row because the same conversion has other results by width: -1 to
    // UINTEGER is 4294967295 on 32 bits and -1 on 64.
    setTarget(c.target);
    AstNode* n = nullptr;
    std::string out = diagnosticsOf([&] {
      AstNode* src = c.fromFloat ? constFloat(c.fvalue, c.from) : constInt(c.ivalue, c.from);
      // The source node is handed over here; afterwards only n is deleted.
      n = astNewConv(c.to, nullptr, src, 0, nullptr);
    });
    // Has to stop the test, since the lines below read through n.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->cls, AST_NODECLASS_CONST);
    EXPECT_EQ(n->dtype, c.to);
    if (c.toFloat) {
      if (std::isinf(c.fexpected))
        EXPECT_TRUE(std::isinf(n->w1.f));
      else
        EXPECT_EQ(n->w1.f, c.fexpected);
    } else {
      // Since the whole 64-bit field is compared, a fold that changed only the type and left the
      // upper bits as they were would fail: 70000 must really become 4464.
      EXPECT_EQ(n->w1.i, c.iexpected);
    }
    expectDiag(out, c.diag);
    astDeleteTree(n);
  }
}

// The same 300 to UBYTE warns in the table above. While optNesting is above zero the conversion
// still takes place, but prints nothing.
TEST_F(AstTest, ConstantConversionIsQuietInsideTheOptimiser) {
  ast.optNesting++;
  std::string out = diagnosticsOf([] { astDeleteTree(astNewConv(DT_UBYTE, nullptr, constInt(300, DT_INTEGER), 0, nullptr)); });
  // Lowered again before the check, so the count is balanced whatever the expectation gives.
  ast.optNesting--;
  EXPECT_EQ(out, "");
}

// Covers the helpers that read a constant without changing its node: as an integer, as a float, as
// a truth about its sign, and as text.
TEST_F(AstTest, ConstantReadBack) {
  AstNode* half = constFloat(2.5, DT_DOUBLE);
  AstNode* threeHalves = constFloat(3.5, DT_DOUBLE);
  AstNode* allBits = constInt(-1, DT_ULONGINT);
  AstNode* negZero = constFloat(-0.0, DT_DOUBLE);
  // Reading as an integer rounds halves to even, as the conversions do: 2.5 gives 2 and 3.5 gives
  // 4.
  EXPECT_EQ(astConstGetInt(half), 2);
  EXPECT_EQ(astConstGetInt(threeHalves), 4);
  // Read as unsigned, the bits of -1 mean 2^64 - 1. A double cannot hold that number, and the
  // nearest one is 2^64, hence the final digit 6.
  EXPECT_DOUBLE_EQ(astConstGetFloat(allBits), 18446744073709551616.0);
  // Negative zero must count as zero although its bit pattern is not all zeros, so the test has to
  // compare the value and not the bits.
  EXPECT_TRUE(astIsConstZero(negZero));
  EXPECT_TRUE(astIsConstNonNegative(allBits));
  // NaN is neither negative nor at least zero; the answer must be false because callers ask for a
  // value known to be non-negative.
  EXPECT_FALSE(astIsConstNonNegative(constFloat(NaN, DT_DOUBLE)));
  EXPECT_EQ(astConstToStr(constInt(-1, DT_BOOLEAN)), "true");
  EXPECT_EQ(astConstToStr(constInt(-1, DT_ULONGINT)), "18446744073709551615");
  // The text of a SINGLE must come out short, without the digits that the double form of the
  // number would add.
  EXPECT_EQ(astConstToStr(constFloat(0.1, DT_SINGLE)), "0.1");
  EXPECT_EQ(astConstToStr(constFloat(1.0 / 3, DT_DOUBLE)), "0.3333333333333333");
  EXPECT_EQ(astConstToStr(constInt(-42, DT_BYTE)), "-42");
  for (AstNode* n : {half, threeHalves, allBits, negZero}) astDeleteTree(n);
}

TEST_F(AstTest, DefaultValues) {
  // The cast to Dtype makes this arithmetic on the type word rather than on the enumeration.
  // DT_PTR_STEP adds one pointer level, so the result is a pointer to ANY with the value 0.
  AstNode* anyPtr = astBuildDefaultValue(Dtype{DT_ANY} + DT_PTR_STEP, nullptr);
  ASSERT_NE(anyPtr, nullptr);
  EXPECT_EQ(anyPtr->cls, AST_NODECLASS_CONST);
  EXPECT_EQ(anyPtr->dtype, Dtype{DT_ANY} + DT_PTR_STEP);
  EXPECT_EQ(anyPtr->w1.i, 0);
  AstNode* dbl = astBuildDefaultValue(DT_DOUBLE, nullptr);
  EXPECT_EQ(dbl->dtype, Dtype{DT_DOUBLE});
  EXPECT_EQ(dbl->w1.f, 0.0);
  // A request without a type does not fail; it yields an INTEGER constant.
  AstNode* none = astBuildDefaultValue(DT_NOTYPE, nullptr);
  EXPECT_EQ(none->dtype, Dtype{DT_INTEGER});
  for (AstNode* n : {anyPtr, dbl, none}) astDeleteTree(n);
}

// ---- binary folds ------------------------------------------------------

struct FoldCase {
  const char* what;
  Target target;
  int64_t op;
  // Selects fl and fr or il and ir. Both operands are built with the same type, so mixed operands
  // are not expressed in this table.
  bool isFloat;
  double fl, fr;
  int64_t il, ir;
  Dtype type;
  // Often differs from the operand type: comparisons of DOUBLE give INTEGER, / on INTEGER gives
  // DOUBLE, and small integers are promoted.
  Dtype expectType;
  bool expectFloat;
  double fexpected;
  int64_t iexpected;
  const char* diag;
};

const FoldCase FoldCases[] = {
    {"1 + 2", {true, 0}, AST_OP_ADD, false, 0, 0, 1, 2, DT_INTEGER, DT_INTEGER, false, 0, 3, ""},
    {"7 \\ -2 truncates", {true, 0}, AST_OP_INTDIV, false, 0, 0, 7, -2, DT_INTEGER, DT_INTEGER, false, 0, -3, ""},
    {"7 MOD -2", {true, 0}, AST_OP_MOD, false, 0, 0, 7, -2, DT_INTEGER, DT_INTEGER, false, 0, 1, ""},
    {"-7 MOD 2", {true, 0}, AST_OP_MOD, false, 0, 0, -7, 2, DT_INTEGER, DT_INTEGER, false, 0, -1, ""},
    {"5 \\ 0", {true, 0}, AST_OP_INTDIV, false, 0, 0, 5, 0, DT_INTEGER, DT_INTEGER, false, 0, 0, "error 100:"},
    {"5 MOD 0", {true, 0}, AST_OP_MOD, false, 0, 0, 5, 0, DT_INTEGER, DT_INTEGER, false, 0, 0, "error 100:"},
    {"smallest \\ -1 wraps", {true, 0}, AST_OP_INTDIV, false, 0, 0, INT64_MIN, -1, DT_LONGINT, DT_INTEGER, false, 0,
     INT64_MIN, "warning 25("},
    {"smallest MOD -1", {true, 0}, AST_OP_MOD, false, 0, 0, INT64_MIN, -1, DT_LONGINT, DT_INTEGER, false, 0, 0,
     "warning 25("},
    {"smallest 32-bit \\ -1 wraps", {false, 0}, AST_OP_INTDIV, false, 0, 0, INT32_MIN, -1, DT_LONG, DT_INTEGER, false,
     0, INT32_MIN, "warning 25("},
    {"smallest 32-bit MOD -1", {false, 0}, AST_OP_MOD, false, 0, 0, INT32_MIN, -1, DT_LONG, DT_INTEGER, false, 0, 0,
     "warning 25("},
    {"-5 \\ -1", {true, 0}, AST_OP_INTDIV, false, 0, 0, -5, -1, DT_INTEGER, DT_INTEGER, false, 0, 5, ""},
    {"LONGINT \\ on a 32-bit target folds", {false, 0}, AST_OP_INTDIV, false, 0, 0, 1000000000000, 10, DT_LONGINT,
     DT_LONGINT, false, 0, 100000000000, ""},
    {"1 SHL 64 masks the count", {true, 0}, AST_OP_SHL, false, 0, 0, 1, 64, DT_INTEGER, DT_INTEGER, false, 0, 1,
     "warning 33("},
    {"-8 SHR 1 is arithmetic", {true, 0}, AST_OP_SHR, false, 0, 0, -8, 1, DT_INTEGER, DT_INTEGER, false, 0, -4, ""},
    {"-8 SHR 1 unsigned is logical", {true, 0}, AST_OP_SHR, false, 0, 0, -8, 1, DT_ULONGINT, DT_UINTEGER, false, 0,
     0x7FFFFFFFFFFFFFFC, ""},
    {"large + large wraps", {true, 0}, AST_OP_ADD, false, 0, 0, INT64_MAX, 1, DT_INTEGER, DT_INTEGER, false, 0,
     INT64_MIN, ""},
    {"3 < 5", {true, 0}, AST_OP_LT, false, 0, 0, 3, 5, DT_INTEGER, DT_INTEGER, false, 0, -1, ""},
    {"unsigned compare", {true, 0}, AST_OP_GT, false, 0, 0, -1, 1, DT_ULONGINT, DT_INTEGER, false, 0, -1, ""},
    {"TRUE AND FALSE", {true, 0}, AST_OP_AND, false, 0, 0, -1, 0, DT_BOOLEAN, DT_BOOLEAN, false, 0, 0, ""},
    {"TRUE IMP FALSE", {true, 0}, AST_OP_IMP, false, 0, 0, -1, 0, DT_BOOLEAN, DT_BOOLEAN, false, 0, 0, ""},
    {"6 EQV 3", {true, 0}, AST_OP_EQV, false, 0, 0, 6, 3, DT_INTEGER, DT_INTEGER, false, 0, ~(6 ^ 3), ""},
    {"UBYTE 200 + 100 in qb", {true, CFG_LANG_QB}, AST_OP_ADD, false, 0, 0, 200, 100, DT_UBYTE, DT_UBYTE, false, 0,
     44, ""},
    {"BYTE + BYTE promotes", {true, 0}, AST_OP_ADD, false, 0, 0, 100, 100, DT_BYTE, DT_INTEGER, false, 0, 200, ""},
    {"BYTE + BYTE in qb stays BYTE", {true, CFG_LANG_QB}, AST_OP_ADD, false, 0, 0, 100, 100, DT_BYTE, DT_BYTE, false,
     0, -56, ""},
    {"ULONG promotes to INTEGER on 64-bit", {true, 0}, AST_OP_ADD, false, 0, 0, 4294967295, 1, DT_ULONG, DT_INTEGER,
     false, 0, 4294967296, ""},
    {"ULONG promotes to UINTEGER on 32-bit", {false, 0}, AST_OP_ADD, false, 0, 0, 4294967295, 1, DT_ULONG,
     DT_UINTEGER, false, 0, 0, ""},
    {"1.0 / 0.0", {true, 0}, AST_OP_DIV, true, 1.0, 0.0, 0, 0, DT_DOUBLE, DT_DOUBLE, true, Inf, 0, ""},
    {"2 ^ 3", {true, 0}, AST_OP_POW, false, 0, 0, 2, 3, DT_INTEGER, DT_DOUBLE, true, 8.0, 0, ""},
    {"7 / 2 is DOUBLE", {true, 0}, AST_OP_DIV, false, 0, 0, 7, 2, DT_INTEGER, DT_DOUBLE, true, 3.5, 0, ""},
    {"NaN <> NaN", {true, 0}, AST_OP_NE, true, NaN, NaN, 0, 0, DT_DOUBLE, DT_INTEGER, false, 0, -1, ""},
    {"NaN = NaN", {true, 0}, AST_OP_EQ, true, NaN, NaN, 0, 0, DT_DOUBLE, DT_INTEGER, false, 0, 0, ""},
    {"NaN < 1", {true, 0}, AST_OP_LT, true, NaN, 1, 0, 0, DT_DOUBLE, DT_INTEGER, false, 0, 0, ""},
    {"SINGLE arithmetic keeps double precision", {true, 0}, AST_OP_ADD, true, 0.1, 0.2, 0, 0, DT_SINGLE, DT_SINGLE,
     true, 0.1 + 0.2, 0, ""},
    {"TRUE ANDALSO TRUE stays BOOLEAN", {true, 0}, AST_OP_ANDALSO, false, 0, 0, -1, -1, DT_BOOLEAN, DT_BOOLEAN,
     false, 0, -1, ""},
    {"3 ANDALSO 0", {true, 0}, AST_OP_ANDALSO, false, 0, 0, 3, 0, DT_INTEGER, DT_INTEGER, false, 0, 0, ""},
    {"0.0 ORELSE 2.0", {true, 0}, AST_OP_ORELSE, true, 0.0, 2.0, 0, 0, DT_DOUBLE, DT_INTEGER, false, 0, -1, ""},
    {"NaN ANDALSO 1.0 counts NaN as true", {true, 0}, AST_OP_ANDALSO, true, NaN, 1.0, 0, 0, DT_DOUBLE, DT_INTEGER,
     false, 0, -1, ""},
    {"2.5 AND 3 converts the float", {true, 0}, AST_OP_AND, true, 2.5, 3, 0, 0, DT_DOUBLE, DT_INTEGER, false, 0, 2,
     ""},
};

// Runs each row through astNewBop on two constant nodes and expects a single constant back. The
// rows pin down the type rules as much as the values, so a change of promotion shows up in
// expectType first.
TEST_F(AstTest, BinaryConstantsFold) {
  for (const FoldCase& c : FoldCases) {
    SCOPED_TRACE(c.what);
    setTarget(c.target);
    AstNode* n = nullptr;
    std::string out = diagnosticsOf([&] {
      AstNode* l = c.isFloat ? constFloat(c.fl, c.type) : constInt(c.il, c.type);
      AstNode* r = c.isFloat ? constFloat(c.fr, c.type) : constInt(c.ir, c.type);
      // Both operand nodes belong to the operation from here on; only the result is deleted.
      n = astNewBop(c.op, l, r, nullptr, AST_OPOPT_ALLOCRES);
    });
    // Holds for the division by zero rows too: they report error 100 and still return a constant 0
    // instead of null.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->cls, AST_NODECLASS_CONST);
    EXPECT_EQ(n->dtype, c.expectType);
    if (c.expectFloat) {
      if (std::isinf(c.fexpected))
        EXPECT_TRUE(std::isinf(n->w1.f));
      else
        EXPECT_DOUBLE_EQ(n->w1.f, c.fexpected);
    } else {
      EXPECT_EQ(n->w1.i, c.iexpected);
    }
    expectDiag(out, c.diag);
    astDeleteTree(n);
  }
}

TEST_F(AstTest, OverflowingDivisionIsQuietInsideTheOptimiser) {
  ast.optNesting++;
  std::string out = diagnosticsOf([] {
    astDeleteTree(astNewBop(AST_OP_INTDIV, constInt(INT64_MIN, DT_INTEGER), constInt(-1, DT_INTEGER), nullptr, 1));
  });
  ast.optNesting--;
  EXPECT_EQ(out, "");
}

// ---- unary folds -------------------------------------------------------

struct UopCase {
  const char* what;
  Target target;
  int64_t op;
  // Selects fvalue or ivalue as the operand; the other is written as 0.
  bool isFloat;
  double fvalue;
  int64_t ivalue;
  Dtype type;
  // An unsigned operand gives a signed INTEGER for negation and SGN, and NOT on a DOUBLE also
  // gives INTEGER.
  Dtype expectType;
  bool expectFloat;
  double fexpected;
  int64_t iexpected;
  const char* diag;
};

// NOT 2.5 first rounds to 2 and then gives -3. Negating 0x8000000000000001 yields the positive
// INT64_MAX and warns, whereas exactly 2^63 has a true negative, INT64_MIN, and does not. FIX cuts
// towards zero (-2), INT goes down (-3), and FRAC keeps the sign (-0.5). ABS and negation of the
// smallest value give that value again. SGN of a UINTEGER with all bits set is -1, because the
// operand is read as signed.
const UopCase UopCases[] = {
    {"NOT 5", {true, 0}, AST_OP_NOT, false, 0, 5, DT_INTEGER, DT_INTEGER, false, 0, -6, ""},
    {"NOT 2.5 goes through INTEGER", {true, 0}, AST_OP_NOT, true, 2.5, 0, DT_DOUBLE, DT_INTEGER, false, 0, -3, ""},
    {"-x of UINTEGER is INTEGER", {true, 0}, AST_OP_NEG, false, 0, 5, DT_UINTEGER, DT_INTEGER, false, 0, -5, ""},
    {"negating above 2^63 warns", {true, 0}, AST_OP_NEG, false, 0, static_cast<int64_t>(0x8000000000000001ull),
     DT_UINTEGER, DT_INTEGER, false, 0, INT64_MAX, "warning 5("},
    {"negating 2^63 does not warn", {true, 0}, AST_OP_NEG, false, 0, INT64_MIN, DT_UINTEGER, DT_INTEGER, false, 0,
     INT64_MIN, ""},
    {"SIN(1) converts to DOUBLE", {true, 0}, AST_OP_SIN, false, 0, 1, DT_INTEGER, DT_DOUBLE, true, std::sin(1.0), 0,
     ""},
    {"INT(7)", {true, 0}, AST_OP_FLOOR, false, 0, 7, DT_INTEGER, DT_INTEGER, false, 0, 7, ""},
    {"FRAC(7)", {true, 0}, AST_OP_FRAC, false, 0, 7, DT_INTEGER, DT_INTEGER, false, 0, 0, ""},
    {"FIX(-2.5)", {true, 0}, AST_OP_FIX, true, -2.5, 0, DT_DOUBLE, DT_DOUBLE, true, -2.0, 0, ""},
    {"INT(-2.5)", {true, 0}, AST_OP_FLOOR, true, -2.5, 0, DT_DOUBLE, DT_DOUBLE, true, -3.0, 0, ""},
    {"FRAC(-2.5)", {true, 0}, AST_OP_FRAC, true, -2.5, 0, DT_DOUBLE, DT_DOUBLE, true, -0.5, 0, ""},
    {"ABS of the smallest 32-bit value", {false, 0}, AST_OP_ABS, false, 0, INT32_MIN, DT_LONG, DT_INTEGER, false, 0,
     INT32_MIN, ""},
    {"ABS of the smallest 64-bit value", {true, 0}, AST_OP_ABS, false, 0, INT64_MIN, DT_INTEGER, DT_INTEGER, false,
     0, INT64_MIN, ""},
    {"NEG of the smallest value wraps", {true, 0}, AST_OP_NEG, false, 0, INT64_MIN, DT_INTEGER, DT_INTEGER, false,
     0, INT64_MIN, ""},
    {"SGN of a UINTEGER is signed", {true, 0}, AST_OP_SGN, false, 0, -1, DT_UINTEGER, DT_INTEGER, false, 0, -1, ""},
    {"SGN(-0.5)", {true, 0}, AST_OP_SGN, true, -0.5, 0, DT_DOUBLE, DT_DOUBLE, true, -1.0, 0, ""},
    {"NEG of -0.0", {true, 0}, AST_OP_NEG, true, -0.0, 0, DT_DOUBLE, DT_DOUBLE, true, 0.0, 0, ""},
    {"NOT of a BOOLEAN", {true, 0}, AST_OP_NOT, false, 0, -1, DT_BOOLEAN, DT_BOOLEAN, false, 0, 0, ""},
};

// Same scheme as the binary folds, with one operand and no option argument: astNewUop takes over
// the operand and must return a constant.
TEST_F(AstTest, UnaryConstantsFold) {
  for (const UopCase& c : UopCases) {
    SCOPED_TRACE(c.what);
    setTarget(c.target);
    AstNode* n = nullptr;
    std::string out = diagnosticsOf([&] {
      n = astNewUop(c.op, c.isFloat ? constFloat(c.fvalue, c.type) : constInt(c.ivalue, c.type));
    });
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->cls, AST_NODECLASS_CONST);
    EXPECT_EQ(n->dtype, c.expectType);
    if (c.expectFloat)
      EXPECT_DOUBLE_EQ(n->w1.f, c.fexpected);
    else
      EXPECT_EQ(n->w1.i, c.iexpected);
    expectDiag(out, c.diag);
    astDeleteTree(n);
  }
}

// The operand -1 as UINTEGER is the largest unsigned value, well above 2^63, so the negation would
// print warning 5 if optNesting were zero.
TEST_F(AstTest, NegatingALargeUnsignedConstantIsQuietInsideTheOptimiser) {
  ast.optNesting++;
  std::string out =
      diagnosticsOf([] { astDeleteTree(astNewUop(AST_OP_NEG, constInt(-1, DT_UINTEGER))); });
  ast.optNesting--;
  EXPECT_EQ(out, "");
}

// ---- operator rewrites on variables ------------------------------------

// A variable record that is enough for VAR nodes.
struct FakeVar {
  // Nodes keep a pointer to this record, so a FakeVar has to outlive the trees made from it and
  // must stay at the same address.
  Symbol sym;
  // Zeroes the whole symbol, leaving its statistics, attributes, offset and links empty, then sets
  // only class, type and name. The symbol is not entered in a symbol table, and the name is not
  // copied, so the text must live as long as the record.
  explicit FakeVar(Dtype dtype, const char* text = "X") {
    std::memset(&sym, 0, sizeof sym);
    sym.symClass = SYM_VAR;
    sym.dtype = dtype;
    sym.name = const_cast<char*>(text);
  }
  // Makes a new node on each call, because a node may sit in one tree only. DT_NOTYPE leaves the
  // type to be taken from the symbol.
  AstNode* var() { return astNewVar(&sym, 0, DT_NOTYPE, nullptr); }
};

// Later steps can count on a constant being the right operand. The test covers the ways of getting
// there: a plain swap, a mirrored comparison, and a subtraction rewritten as an addition.
TEST_F(AstTest, ConstantOperandMovesToTheRight) {
  FakeVar x(DT_INTEGER);
  AstNode* mul = astNewBop(AST_OP_MUL, constInt(2, DT_INTEGER), x.var(), nullptr, AST_OPOPT_ALLOCRES);
  ASSERT_EQ(mul->cls, AST_NODECLASS_BOP);
  EXPECT_EQ(mul->left->cls, AST_NODECLASS_VAR);
  EXPECT_EQ(mul->right->cls, AST_NODECLASS_CONST);

  // Swapping the sides mirrors the relation and does not negate it: 3 > X becomes X < 3, not X <=
  // 3.
  AstNode* gt = astNewBop(AST_OP_GT, constInt(3, DT_INTEGER), x.var(), nullptr, AST_OPOPT_ALLOCRES);
  EXPECT_EQ(gt->w1.i, AST_OP_LT);
  EXPECT_EQ(gt->left->cls, AST_NODECLASS_VAR);

  // A subtraction cannot simply be swapped, so 5 - X becomes (-X) + 5.
  AstNode* sub = astNewBop(AST_OP_SUB, constInt(5, DT_INTEGER), x.var(), nullptr, AST_OPOPT_ALLOCRES);
  EXPECT_EQ(sub->w1.i, AST_OP_ADD);
  ASSERT_EQ(sub->left->cls, AST_NODECLASS_UOP);
  EXPECT_EQ(sub->left->w1.i, AST_OP_NEG);
  EXPECT_EQ(sub->right->w1.i, 5);

  // X - 1 becomes X + (-1), so a constant offset is seen as an addition whichever way it was
  // written.
  AstNode* minusOne = astNewBop(AST_OP_SUB, x.var(), constInt(1, DT_INTEGER), nullptr, AST_OPOPT_ALLOCRES);
  EXPECT_EQ(minusOne->w1.i, AST_OP_ADD);
  EXPECT_EQ(minusOne->right->w1.i, -1);
  for (AstNode* n : {mul, gt, sub, minusOne}) astDeleteTree(n);
}

// A comparison gives -1 or 0, so testing its result against zero can be folded into the relation
// itself and no second comparison remains.
TEST_F(AstTest, ComparisonAgainstZeroSimplifies) {
  FakeVar a(DT_INTEGER, "A"), b(DT_INTEGER, "B");
  // (A < B) = 0 asks for the opposite and becomes A >= B, with the operands in their old order.
  AstNode* eq = astNewBop(AST_OP_EQ, astNewBop(AST_OP_LT, a.var(), b.var(), nullptr, 1), constInt(0, DT_INTEGER),
                          nullptr, 1);
  ASSERT_EQ(eq->cls, AST_NODECLASS_BOP);
  EXPECT_EQ(eq->w1.i, AST_OP_GE);
  EXPECT_EQ(eq->left->sym, &a.sym);
  // (A < B) <> 0 asks nothing new, so the inner comparison is returned as it is.
  AstNode* ne = astNewBop(AST_OP_NE, astNewBop(AST_OP_LT, a.var(), b.var(), nullptr, 1), constInt(0, DT_INTEGER),
                          nullptr, 1);
  EXPECT_EQ(ne->w1.i, AST_OP_LT);
  // NOT turns -1 into 0 and 0 into -1, so on a comparison it is the same as inverting the
  // relation.
  AstNode* notLt = astNewUop(AST_OP_NOT, astNewBop(AST_OP_LT, a.var(), b.var(), nullptr, 1));
  EXPECT_EQ(notLt->w1.i, AST_OP_GE);
  for (AstNode* n : {eq, ne, notLt}) astDeleteTree(n);
}

// X ^ 2 becomes X * X. The result stays DOUBLE as for other powers, and the operand has to be
// duplicated, since both sides must be equal trees without sharing nodes.
TEST_F(AstTest, SquareBecomesAMultiplication) {
  FakeVar x(DT_INTEGER);
  AstNode* sq = astNewBop(AST_OP_POW, x.var(), constInt(2, DT_INTEGER), nullptr, AST_OPOPT_ALLOCRES);
  ASSERT_EQ(sq->cls, AST_NODECLASS_BOP);
  EXPECT_EQ(sq->w1.i, AST_OP_MUL);
  EXPECT_EQ(sq->dtype, Dtype{DT_DOUBLE});
  EXPECT_TRUE(astIsTreeEqual(sq->left, sq->right));
  astDeleteTree(sq);
}

// Goes through operands that are corrected with a warning, kept with an error, or refused with a
// null result.
TEST_F(AstTest, OperandChecksAndWarnings) {
  FakeVar x(DT_INTEGER), u(DT_UINTEGER), flag(DT_BOOLEAN), small(DT_BYTE);
  AstNode* shl = nullptr;
  std::string out = diagnosticsOf(
      [&] { shl = astNewBop(AST_OP_SHL, x.var(), constInt(70, DT_INTEGER), nullptr, AST_OPOPT_ALLOCRES); });
  EXPECT_NE(out.find("warning 33("), std::string::npos);
  // The count is masked to the 64-bit width: 70 AND 63 = 6.
  EXPECT_EQ(shl->right->w1.i, 6);

  AstNode* div0 = nullptr;
  // With a variable dividend nothing can be folded, so the error is reported and a normal
  // operation node is still returned.
  out = diagnosticsOf([&] { div0 = astNewBop(AST_OP_INTDIV, x.var(), constInt(0, DT_INTEGER), nullptr, 1); });
  EXPECT_NE(out.find("error 100:"), std::string::npos);
  ASSERT_NE(div0, nullptr);
  EXPECT_EQ(div0->cls, AST_NODECLASS_BOP);

  AstNode* ult = nullptr;
  // On the 64-bit target the constant keeps the value -1 when it becomes unsigned, which is what
  // triggers warning 35.
  out = diagnosticsOf([&] { ult = astNewBop(AST_OP_LT, u.var(), constInt(-1, DT_INTEGER), nullptr, 1); });
  EXPECT_NE(out.find("warning 35("), std::string::npos);

  // BOOLEAN and INTEGER may not be added: the result is null, and a caller has to check for it.
  EXPECT_EQ(astNewBop(AST_OP_ADD, flag.var(), x.var(), nullptr, 1), nullptr);
  AstNode* bytes = astNewBop(AST_OP_ADD, small.var(), small.var(), nullptr, 1);
  EXPECT_EQ(bytes->dtype, Dtype{DT_INTEGER});
  EXPECT_TRUE(bytes->w2.i & AST_OPOPT_ALLOCRES);
  AstNode* neg = astNewUop(AST_OP_NEG, u.var());
  EXPECT_EQ(neg->dtype, Dtype{DT_INTEGER});
  EXPECT_EQ(astNewUop(AST_OP_LEN, x.var()), nullptr);
  for (AstNode* n : {shl, div0, ult, bytes, neg}) astDeleteTree(n);
}

// On 32 bits -1 turns into 4294967295, which is positive in the 64-bit field of the node, so no
// warning is due. The same comparison does warn on 64 bits, as the test above shows.
TEST_F(AstTest, UnsignedComparisonWarnsOnlyWhereTheConstantStaysNegative) {
  setTarget({false, 0});
  FakeVar u(DT_UINTEGER);
  AstNode* ult = nullptr;
  std::string out = diagnosticsOf([&] { ult = astNewBop(AST_OP_LT, u.var(), constInt(-1, DT_INTEGER), nullptr, 1); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(ult->right->w1.i, 4294967295);
  astDeleteTree(ult);
}

// ---- conversions of variables -----------------------------------------

TEST_F(AstTest, ConversionNodes) {
  FakeVar l(DT_LONG), d(DT_DOUBLE), p(Dtype{DT_INTEGER} + DT_PTR_STEP);
  // LONG and ULONG have the same size, so w1.i is 0: the node changes the type and asks for no
  // conversion.
  AstNode* retype = astNewConv(DT_ULONG, nullptr, l.var(), 0, nullptr);
  ASSERT_EQ(retype->cls, AST_NODECLASS_CONV);
  EXPECT_EQ(retype->w1.i, 0);
  // Converting such a node once more reuses it, so again and retype are one node and it is deleted
  // only once.
  AstNode* again = astNewConv(DT_LONG, nullptr, retype, 0, nullptr);
  EXPECT_EQ(again, retype);

  // DOUBLE to SINGLE changes the representation, marked by -1 in w1.i.
  AstNode* widen = astNewConv(DT_SINGLE, nullptr, d.var(), 0, nullptr);
  EXPECT_EQ(widen->w1.i, -1);

  int64_t err = 0;
  // A 64-bit pointer does not fit a LONG, so the result is null and the reason is passed back
  // through err: 20 by default, 28 when AST_CONVOPT_PTRERRMSG is given.
  EXPECT_EQ(astNewConv(DT_LONG, nullptr, p.var(), 0, &err), nullptr);
  EXPECT_EQ(err, 20);
  EXPECT_EQ(astNewConv(DT_LONG, nullptr, p.var(), AST_CONVOPT_PTRERRMSG, &err), nullptr);
  EXPECT_EQ(err, 28);
  // INTEGER is as wide as a pointer on this target, so the conversion is allowed and again only
  // changes the type.
  AstNode* asInt = astNewConv(DT_INTEGER, nullptr, p.var(), 0, &err);
  ASSERT_NE(asInt, nullptr);
  EXPECT_EQ(asInt->w1.i, 0);
  // The constant 0 may become any pointer and folds at once, leaving no CONV node.
  AstNode* nullPtr = astNewConv(Dtype{DT_LONG} + DT_PTR_STEP, nullptr, constInt(0, DT_INTEGER), 0, &err);
  ASSERT_NE(nullPtr, nullptr);
  EXPECT_EQ(nullPtr->cls, AST_NODECLASS_CONST);
  for (AstNode* n : {retype, widen, asInt, nullPtr}) astDeleteTree(n);
}

TEST_F(AstTest, DoubleToSingleRoundsOnlyForSingleOperations) {
  // The option is changed after the fixture has started the module, and the recording table stays
  // in place, so only decisions taken from here on see the other back end.
  cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GAS);
  FakeVar d(DT_DOUBLE), s(DT_SINGLE);
  AstNode* conv = astNewConv(DT_SINGLE, nullptr, d.var(), 0, nullptr);
  // Here w2.i marks that the value must still be rounded to single precision. The addition with a
  // SINGLE operand below must keep that rounding.
  EXPECT_EQ(conv->w2.i, -1);
  AstNode* sum = astNewBop(AST_OP_ADD, conv, s.var(), nullptr, AST_OPOPT_ALLOCRES);
  IrVreg* v = astLoad(sum);
  // After astLoad only the root is freed; the operands were dealt with while they were lowered.
  astFreeNode(sum);
  ASSERT_NE(v, nullptr);
  // The rounding must come second of three operations, and it works on reg0 in place: the back end
  // gets no result register, hence the "-".
  ASSERT_EQ(Trace.size(), 3u);
  EXPECT_EQ(Trace[1], "uop CONVFD2FS reg0 -> -");
}

// ---- LINK nodes and operator names ------------------------------------

TEST_F(AstTest, LinksAndTheirValues) {
  FakeVar x(DT_INTEGER);
  AstNode* t = x.var();
  // With one side empty no LINK node is made; the other tree itself is returned.
  EXPECT_EQ(astNewLink(nullptr, t, 1), t);
  AstNode* noValue = astNewLink(x.var(), x.var(), 0);
  // A third argument of 0 says that neither side is the value, so skipping the links finds
  // nothing.
  EXPECT_EQ(astSkipLinks(noValue), nullptr);
  // A tree that is not a LINK consists of its result alone, so nothing is left after taking that
  // away.
  EXPECT_EQ(astExtractLinkResult(constInt(1, DT_INTEGER)), nullptr);
  AstNode* a = x.var();
  // With 2 the right side is the value. Extracting it drops the constant and returns the left
  // tree, which the caller then owns.
  AstNode* rest = astExtractLinkResult(astNewLink(a, constInt(1, DT_INTEGER), 2));
  EXPECT_EQ(rest, a);
  // An operator that is not a relation comes back unchanged, so the function may be called with
  // any operator.
  EXPECT_EQ(astInvertRelOp(AST_OP_ADD), AST_OP_ADD);
  EXPECT_EQ(astInvertRelOp(AST_OP_LT), AST_OP_GE);
  // A number without a name gives "OP:" and the number, which keeps traces readable for unknown
  // operators.
  EXPECT_EQ(astGetOpName(121), "OP:121");
  EXPECT_EQ(astGetOpName(116), "DBG_SCOPEEND");
  EXPECT_EQ(astGetOpName(45), "==");
  for (AstNode* n : {t, noValue, rest}) astDeleteTree(n);
}

// Checks links between rows of the operator table. A plain operator and its self-assigning form
// must point at each other, which breaks easily when rows are moved.
TEST_F(AstTest, OperatorTableRows) {
  EXPECT_EQ(AstOpTable[AST_OP_ADD].pairedOp, AST_OP_ADD_SELF);
  EXPECT_EQ(AstOpTable[AST_OP_ADD_SELF].pairedOp, AST_OP_ADD);
  EXPECT_EQ(AstOpTable[AST_OP_NEW].pairedOp, AST_OP_NEW_SELF);
  EXPECT_STREQ(AstOpTable[AST_OP_INTDIV].text, "\\");
  // The symbol table routes overloads of exactly the operators 0 to 27 to types.
  for (int op = 0; op < AST_OP_COUNT; op++) {
    SCOPED_TRACE(op);
    // The flag depends on the order of the enumeration: operators up to AST_OP_CAST must have it
    // and later ones must not. A new operator therefore has to be placed on the right side of that
    // border.
    EXPECT_EQ((AstOpTable[op].flags & AST_OPFLAG_MEMBERONLY) != 0, op <= AST_OP_CAST);
  }
}

// ---- leaves, conditions and temporaries --------------------------------

TEST_F(AstTest, LeafConstructors) {
  FakeVar x(DT_INTEGER);
  FakeVar byref(DT_DOUBLE);
  // A by-reference parameter holds an address, so its VAR node has the type pointer to DOUBLE and
  // the value is reached only through a DEREF.
  byref.sym.attrib = SYM_ATTRIB_PARAMVAR_BYREF;
  AstNode* ref = byref.var();
  EXPECT_EQ(ref->dtype, Dtype{DT_DOUBLE} + DT_PTR_STEP);
  AstNode* value = astNewDeref(ref, DT_NOTYPE, nullptr, 0);
  EXPECT_EQ(value->cls, AST_NODECLASS_DEREF);
  EXPECT_EQ(value->dtype, Dtype{DT_DOUBLE});

  // Builds the ADDROF node by hand so that no constructor can simplify it first. Each call makes a
  // new tree because astNewDeref takes it over.
  auto addrOf = [&] {
    AstNode* a = astNewNode(AST_NODECLASS_ADDROF, dtypeAddrOf(DT_INTEGER), nullptr);
    a->w1.i = AST_OP_ADDROF;
    a->left = x.var();
    return a;
  };
  // Reading through the address of X with offset 0 cancels out: the VAR node remains and takes the
  // requested type LONG.
  AstNode* folded = astNewDeref(addrOf(), DT_LONG, nullptr, 0);
  EXPECT_EQ(folded->cls, AST_NODECLASS_VAR);
  EXPECT_EQ(folded->dtype, Dtype{DT_LONG});
  // With an offset of 4 the two no longer cancel, so the DEREF is kept.
  AstNode* kept = astNewDeref(addrOf(), DT_LONG, nullptr, 4);
  EXPECT_EQ(kept->cls, AST_NODECLASS_DEREF);
  // A constant address moves into w1.i and leaves no child, so code that visits a DEREF has to
  // accept a null left side.
  AstNode* absolute = astNewDeref(constInt(4096, DT_INTEGER), DT_BYTE, nullptr, 0);
  EXPECT_EQ(absolute->left, nullptr);
  EXPECT_EQ(absolute->w1.i, 4096);

  FakeVar flag(DT_BOOLEAN), bits(DT_ULONG);
  flag.sym.symClass = SYM_FIELD;
  flag.sym.var.bits = 3;
  bits.sym.symClass = SYM_FIELD;
  bits.sym.var.bits = 5;
  // A bit-field is read in a full-width type: BOOLEAN becomes INTEGER, and the unsigned ULONG
  // becomes UINTEGER.
  AstNode* boolField = astNewField(x.var(), &flag.sym);
  AstNode* uintField = astNewField(x.var(), &bits.sym);
  EXPECT_EQ(boolField->dtype, Dtype{DT_INTEGER});
  EXPECT_EQ(uintField->dtype, Dtype{DT_UINTEGER});
  // Each field access is counted until it is handled. Trees that are thrown away must first be
  // passed to astForgetBitfields, otherwise the count would stay above zero.
  EXPECT_EQ(ast.bitfieldPending, 2);
  astForgetBitfields(boolField);
  astForgetBitfields(uintField);
  EXPECT_EQ(ast.bitfieldPending, 0);
  for (AstNode* n : {value, folded, kept, absolute, boolField, uintField}) astDeleteTree(n);
}

// The third argument of astBuildCondBranch tells when to jump: 0 when the condition is false, -1
// when it is true. The test checks constants, comparisons, plain values and a type that cannot be
// a condition.
TEST_F(AstTest, ConditionsBecomeBranches) {
  FakeVar a(DT_INTEGER, "A"), b(DT_INTEGER, "B"), str(DT_STRING);
  FakeVar label(0, "L");
  label.sym.symClass = SYM_LABEL;
  // The constant 0 is false and the jump is wanted on false, so it becomes an unconditional JMP.
  AstNode* jump = astBuildCondBranch(constInt(0, DT_INTEGER), &label.sym, 0, 0);
  ASSERT_EQ(jump->cls, AST_NODECLASS_BRANCH);
  EXPECT_EQ(jump->w1.i, AST_OP_JMP);
  // Here the jump would need a true condition, which the constant never gives, so a NOP takes its
  // place.
  AstNode* nothing = astBuildCondBranch(constInt(0, DT_INTEGER), &label.sym, -1, 0);
  EXPECT_EQ(nothing->cls, AST_NODECLASS_NOP);
  // Jumping when A < B is false is the same as jumping when A >= B, so the relation is inverted
  // and the label put into the comparison itself.
  AstNode* ge = astBuildCondBranch(astNewBop(AST_OP_LT, a.var(), b.var(), nullptr, 1), &label.sym, 0, 0);
  EXPECT_EQ(ge->w1.i, AST_OP_GE);
  EXPECT_EQ(ge->w3.sym, &label.sym);
  // A string cannot be a condition, which is reported by a null result.
  EXPECT_EQ(astBuildCondBranch(str.var(), &label.sym, -1, 0), nullptr);
  // A plain value is compared with zero: A becomes A <> 0 with the label attached.
  AstNode* plain = astBuildCondBranch(a.var(), &label.sym, -1, 0);
  ASSERT_EQ(plain->cls, AST_NODECLASS_BOP);
  EXPECT_EQ(plain->w1.i, AST_OP_NE);
  EXPECT_EQ(plain->w3.sym, &label.sym);
  for (AstNode* n : {jump, nothing, ge, plain}) astDeleteTree(n);
}

// A record for a temporary must live as long as some node refers to it, and records made under a
// marker must be removable as a group.
TEST_F(AstTest, TemporaryRecordsFollowTheirUses) {
  auto records = [] {
    int n = 0;
    for (void* r = listHead(&ast.dtorPool); r; r = listNext(r)) n++;
    return n;
  };
  FakeVar t1(DT_STRING, "T1"), t2(DT_STRING, "T2"), plain(DT_INTEGER, "T3");
  for (FakeVar* v : {&t1, &t2, &plain}) v->sym.attrib = SYM_ATTRIB_TEMP;
  astDtorListAdd(&t1.sym);
  // An INTEGER temporary needs no clean-up when it dies, so adding it creates no record and the
  // count stays at one.
  astDtorListAdd(&plain.sym);
  EXPECT_EQ(records(), 1);
  AstNode* use = t1.var();
  // Cloning the tree adds a second use. Deleting one of the two leaves the record, and deleting
  // the last one removes it.
  AstNode* copy = astCloneTree(use);
  astDeleteTree(use);
  EXPECT_EQ(records(), 1);
  astDeleteTree(copy);
  EXPECT_EQ(records(), 0);

  // Records added between push and pop carry the marker that the pop returns, so the discard can
  // drop T2 without any clean-up code.
  astDtorListMarkPush(0);
  astDtorListAdd(&t2.sym);
  int64_t marker = astDtorListMarkPop();
  EXPECT_GT(marker, 0);
  astDtorListDiscard(marker);
  astDtorListFlush(0);
  EXPECT_EQ(records(), 0);
  EXPECT_EQ(ast.lastMarker, 0);
}

TEST_F(AstTest, LeafLoadHandlers) {
  FakeVar p(Dtype{DT_INTEGER} + DT_PTR_STEP, "P"), i(DT_INTEGER, "I"), arr(DT_SHORT, "ARR");
  // ARR has an offset of 16 and an origin of -2. Both go into the operand, 16 - 2 = 14, which
  // gives "idx:ARR+14" in the table.
  arr.sym.offset = 16;
  arr.sym.var.diff = -2;
  struct Case {
    const char* what;
    AstNode* tree;
    const char* result;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"a pointer in memory is first moved to a register", astNewDeref(p.var(), DT_NOTYPE, nullptr, 8),
       "ptr:reg0+8", {"addr DEREF var:P+0 -> reg0"}},
      {"an absolute address", astNewDeref(constInt(4096, DT_INTEGER), DT_BYTE, nullptr, 0), "ptr:-+4096", {}},
      {"an index in memory is loaded; the origin and symbol offsets are added",
       astNewIdx(arr.var(), i.var()), "idx:ARR+14[var:I+0]", {"load var:I+0"}},
      {"a function result is moved into a new register", astNewLoad(i.var(), DT_INTEGER, -1), "var:I+0",
       {"loadres var:I+0 -> reg0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Trace and register numbers start again for each row, so that rows can be moved or added
    // without changing the expected texts.
    Trace.clear();
    RegCounter = 0;
    IrVreg* v = astLoad(c.tree);
    astFreeNode(c.tree);
    EXPECT_EQ(vregText(v), c.result);
    EXPECT_EQ(Trace, c.trace);
  }
  // Lowering a variable marks its symbol as used.
  EXPECT_TRUE(i.sym.stats & SYM_STATS_QUEUED);

  // With emit off astLoad returns null and asks the back end for nothing. The statistics are
  // cleared first, because the rows above have already marked both symbols.
  ast.emit = 0;
  i.sym.stats = 0;
  arr.sym.stats = 0;
  AstNode* idx = astNewIdx(arr.var(), i.var());
  EXPECT_EQ(astLoad(idx), nullptr);
  astFreeNode(idx);
  // The index is still loaded and so marked as used, whereas the array itself is only marked when
  // an operand for it is built.
  EXPECT_TRUE(i.sym.stats & SYM_STATS_QUEUED);
  EXPECT_FALSE(arr.sym.stats & SYM_STATS_QUEUED);
  ast.emit = -1;
}

// ---- procedures and lowering ------------------------------------------

class AstProcTest : public AstTest {
 protected:
  // The base runs first because the symbol table needs the configuration and data types it sets.
  // The main procedure is then made known in its statistics, in the symbol context and in cfgEnv.
  // A later setTarget would not repeat this, so these tests do not call it.
  void SetUp() override {
    AstTest::SetUp();
    symInit(true);
    mainProc = newProc("MAIN", 0);
    mainProc->stats |= SYM_STATS_MAINPROC;
    symCtx().moduleProc = mainProc;
    cfgEnv.entryProc = mainProc;
  }

  // The tree module ends before the symbol table, the reverse of SetUp, since its nodes still
  // point to symbols.
  void TearDown() override {
    AstTest::TearDown();
    symEnd();
  }

  // Makes only the symbol, directly in the global list. The body exists once astProcBegin is
  // called with it.
  static Symbol* newProc(const char* text, uint64_t attrib) {
    return symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, DT_ANY, nullptr,
                  attrib, 0);
  }

  // A body: the label L, a comment, and a jump back to L while X < 3.
  void buildBody(Symbol* x) {
    Symbol* label = symLookupOrAddLabel("L", SYM_LABEL_DEFINE);
    astAppendStatement(astNewLabel(label, -1));
    astAppendStatement(astNewLit("hello"));
    // The variable comes from the caller, so a test can use a FakeVar and look at its statistics
    // after lowering.
    AstNode* cond = astNewBop(AST_OP_LT, astNewVar(x, 0, DT_NOTYPE, nullptr), constInt(3, DT_INTEGER),
                              nullptr, AST_OPOPT_ALLOCRES);
    astAppendStatement(astBuildCondBranch(cond, label, -1, 0));
  }

  Symbol* mainProc = nullptr;
};

TEST_F(AstProcTest, PublicProcedureLowersWhenItEnds) {
  FakeVar x(DT_INTEGER);
  // The main procedure is opened first and stays open, so F is nested in it and its end must lead
  // back to it.
  astProcBegin(mainProc, -1);
  Symbol* f = newProc("F", 0);
  AstNode* node = astProcBegin(f, 0);
  // The two labels of the procedure are read now, because its node cannot be relied on once
  // astProcEnd has lowered the body.
  std::string init = name(node->w4.sym);
  std::string exit = name(node->w5.sym);
  buildBody(&x.sym);
  // Building statements must not reach the back end; a body is lowered as a whole when the
  // procedure ends.
  EXPECT_TRUE(Trace.empty());
  // -1 reports success and 0 failure, as the tests with undefined labels show.
  EXPECT_EQ(astProcEnd(0), -1);
  std::vector<std::string> expected = {
      "begin F",
      "label " + init,
      "label L",
      "comment hello",
      "bop < var:X+0 imm:3 -> label L",
      "label " + exit,
      "end F",
      "statics",
  };
  EXPECT_EQ(Trace, expected);
  EXPECT_TRUE(f->stats & SYM_STATS_EMITTED);
  // The use of X is noted while the body is lowered.
  EXPECT_TRUE(x.sym.stats & SYM_STATS_QUEUED);
  EXPECT_EQ(ast.curProc->sym, mainProc);
  astProcEnd(0);
}

// A public procedure is lowered when it ends. A private one waits for the module's end and is
// dropped if nobody used it; one whose signature has a forward reference waits as well.
TEST_F(AstProcTest, EmissionOrder) {
  astProcBegin(mainProc, -1);
  struct Step {
    const char* name;
    uint64_t attrib;
    bool used;
    bool fwdRef;
  };
  const Step steps[] = {
      {"PUB1", 0, false, false},
      {"UNUSED", SYM_ATTRIB_PRIVATE, false, false},
      {"FWD", 0, false, true},
      {"USED", SYM_ATTRIB_PRIVATE, true, false},
      {"PUB2", 0, false, false},
  };
  for (const Step& s : steps) {
    Symbol* p = newProc(s.name, s.attrib);
    // Imitates a signature that depends on a type not yet known, which is enough to postpone the
    // procedure.
    if (s.fwdRef) p->dtype = DT_FWDREF;
    astProcBegin(p, 0);
    // The mark must be set before the module's end, when the waiting private procedures are
    // chosen.
    if (s.used) p->stats |= SYM_STATS_QUEUED;
    astProcEnd(0);
  }
  std::vector<std::string> begins;
  // Rebuilds the list from the whole trace each time, so the second check sees the early
  // procedures again, followed by the later ones.
  auto collect = [&] {
    begins.clear();
    for (const std::string& line : Trace)
      if (line.rfind("begin ", 0) == 0) begins.push_back(line.substr(6));
  };
  collect();
  EXPECT_EQ(begins, (std::vector<std::string>{"PUB1", "PUB2"}));
  astProcEnd(0);
  collect();
  // MAIN comes first of the postponed ones, then the others in the order they were defined. UNUSED
  // never appears.
  EXPECT_EQ(begins, (std::vector<std::string>{"PUB1", "PUB2", "MAIN", "FWD", "USED"}));
  EXPECT_EQ(ast.procHead, nullptr);
}

// Module-level code goes out in stretches around the procedures that end
// meanwhile, in one procedure of the back end; without a switch it waits
// for the module's end.
TEST_F(AstProcTest, ModuleLevelCodeIsWrittenInStretchesAroundProcedures) {
  // Static because the active switch is kept as a pointer and used after this statement.
  static const IrProcSwitch recorder = {[] { Trace.push_back("suspend"); }, [] { Trace.push_back("resume"); }};
  // cfgEnv is global, so the two settings are saved here and restored at the end of the test.
  const int32_t explicitBefore = cfgEnv.optionExplicit, mainBefore = cfgEnv.isMainModule;
  cfgEnv.optionExplicit = 1;
  cfgEnv.isMainModule = 0;
  for (bool withSwitch : {true, false}) {
    SCOPED_TRACE(withSwitch);
    irSetActiveProcSwitch(withSwitch ? &recorder : nullptr);
    Trace.clear();
    astProcBegin(mainProc, -1);
    auto lines = [](const char* text, int count) {
      for (int i = 0; i < count; i++) {
        astAppendStatement(astNewLit(text));
        // Tells the tree layer that a line of module-level code is complete and that no block is
        // open. Only at such a point may earlier statements be written out.
        astModuleLevelLineEnd(false);
      }
    };
    lines("first", 100);
    astModuleLevelLineEnd(true);  // a block open: nothing goes out
    // The second pass needs another name, as PUB from the first pass is still in the symbol table.
    astProcBegin(newProc(withSwitch ? "PUB" : "PUB2", 0), 0);
    astProcEnd(0);
    lines("second", 100);
    astProcEnd(0);
    // Runs of one line count once, a stretch between two others (suspend,
    // resume) counts as none; labels are numbered afresh each pass.
    std::vector<std::string> steps;
    for (const std::string& line : Trace) {
      if (line.rfind("label ", 0) == 0 || (!steps.empty() && line == steps.back())) continue;
      // The sequence first, suspend, resume, first shrinks to one "comment first": removing the
      // suspend makes the earlier comment the last step again, and the next equal line is skipped.
      if (line == "resume" && !steps.empty() && steps.back() == "suspend") {
        steps.pop_back();
        continue;
      }
      steps.push_back(line);
    }
    std::vector<std::string> expected;
    if (withSwitch)
      expected = {"begin MAIN", "comment first", "suspend", "begin PUB", "end PUB", "statics", "resume",
                  "comment first", "comment second", "end MAIN", "statics"};
    else
      expected = {"begin PUB2", "end PUB2", "statics", "begin MAIN", "comment first", "comment second",
                  "end MAIN", "statics"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ast.procHead, nullptr);
  }
  // The switch is global as well and must not stay active for the tests that follow.
  irSetActiveProcSwitch(nullptr);
  cfgEnv.optionExplicit = explicitBefore;
  cfgEnv.isMainModule = mainBefore;
}

// Once a stretch is written out, what only its statements could name goes:
// the tree layer's labels and closed blocks of plain locals. A named label
// stays, and so does a block that holds one (a later jump checks its range)
// or a variable that the file end declares from the block's list.
TEST_F(AstProcTest, WrittenStretchReleasesItsOwnLabelsAndBlocks) {
  // This switch also has a third callback, which the recorder in the test above leaves out. All
  // three do nothing, because only the symbol lists are checked here.
  static const IrProcSwitch quiet = {[] {}, [] {}, [](const Symbol*) {}};
  const int32_t explicitBefore = cfgEnv.optionExplicit, mainBefore = cfgEnv.isMainModule;
  cfgEnv.optionExplicit = 1;
  cfgEnv.isMainModule = 0;
  irSetActiveProcSwitch(&quiet);
  // recordingBackend sets no scope entries, but lowering the blocks of this test calls them.
  irActive().irEmitScopeBegin = [](Symbol*) {};
  irActive().irEmitScopeEnd = [](Symbol*) {};
  AstNode* node = astProcBegin(mainProc, -1);
  enum Kind { PLAIN, NAMED_LABEL, STATIC_VAR };
  // Emits one complete module-level line: a block with an empty inner block, a variable and a
  // label, followed by another label outside. The kind decides whether the block holds something
  // that must outlive the writing.
  auto block = [](Kind kind, int n) {
    AstNode* scope = astScopeBegin();
    AstNode* inner = astScopeBegin();
    astScopeEnd(inner);
    std::string var = "V" + std::to_string(n);
    uint64_t attrib = kind == STATIC_VAR ? uint64_t(SYM_ATTRIB_STATIC) : 0;
    ASSERT_NE(symAddVariable(var, nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, attrib, 0), nullptr);
    Symbol* label = kind == NAMED_LABEL ? symLookupOrAddLabel("KEPT", SYM_LABEL_DEFINE) : symAddLabelAnon();
    astAppendStatement(astNewLabel(label, -1));
    astScopeEnd(scope);
    Symbol* after = symAddLabelAnon();
    astAppendStatement(astNewLabel(after, -1));
    astModuleLevelLineEnd(false);
  };
  // Only blocks 10 and 20 are special, early enough to have been written out when the lists are
  // counted.
  for (int n = 0; n < 100; n++) block(n == 10 ? NAMED_LABEL : n == 20 ? STATIC_VAR : PLAIN, n);
  // Each call of block makes one outer block and up to two anonymous labels, so after a hundred
  // calls the counts exceed the limits below unless written statements have released theirs.
  int scopes = 0, anonymous = 0, named = 0;
  for (Symbol* s = symGlobalList()->head; s; s = s->next) {
    if (s->symClass == SYM_SCOPE) scopes++;
    if (s->symClass == SYM_LABEL && s->name) named++;
    // The procedure's own two labels are left out, since they stay until the procedure ends.
    if (s->symClass == SYM_LABEL && !s->name && s != node->w4.sym && s != node->w5.sym) anonymous++;
  }
  // The newest statements are not written out yet.
  EXPECT_LT(anonymous, 2 * 64);
  // 64 leaves room for statements not yet written out, and 2 for the kept blocks with the named
  // label and the static variable.
  EXPECT_LT(scopes, 64 + 2);
  EXPECT_EQ(named, 1);
  // The kept blocks hold their variable, and no block inside.
  int keptBlocks = 0;
  for (Symbol* s = symGlobalList()->head; s && keptBlocks < 2; s = s->next)
    if (s->symClass == SYM_SCOPE) {
      keptBlocks++;
      // The variable must be the only member left: the empty inner block was released even though
      // the block around it is kept.
      Symbol* member = s->scp.memberList.head;
      ASSERT_NE(member, nullptr);
      EXPECT_STREQ(member->name, keptBlocks == 1 ? "V10" : "V20");
      EXPECT_EQ(member->next, nullptr);
    }
  astProcEnd(0);
  irSetActiveProcSwitch(nullptr);
  cfgEnv.optionExplicit = explicitBefore;
  cfgEnv.isMainModule = mainBefore;
}

TEST_F(AstProcTest, ForwardReferencedSignatureLowersAtOnceOnThe32BitBackEnd) {
  cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GAS);
  // Local allocations are kept out of the trace so that "begin FWD" can be its first line.
  irActive().irProcAllocLocal = [](Symbol*, Symbol*) {};
  astProcBegin(mainProc, -1);
  Symbol* p = newProc("FWD", 0);
  p->dtype = DT_FWDREF;
  astProcBegin(p, 0);
  astProcEnd(0);
  ASSERT_FALSE(Trace.empty());
  // Checked before the main procedure ends. With the other back end setting such a procedure waits
  // until then, as EmissionOrder shows.
  EXPECT_EQ(Trace.front(), "begin FWD");
  astProcEnd(0);
}

TEST_F(AstProcTest, UnusedPrivateProcedureStillReportsUndefinedLabels) {
  astProcBegin(mainProc, -1);
  Symbol* p = newProc("HIDDEN", SYM_ATTRIB_PRIVATE);
  astProcBegin(p, 0);
  // Looked up without SYM_LABEL_DEFINE, so the label is known but never defined.
  astAppendStatement(astNewBranch(AST_OP_JMP, symLookupOrAddLabel("NOWHERE", 0), nullptr));
  int ok = 0;
  // The undefined label makes the end fail with 0 and error 48, although an unused private
  // procedure would not be lowered anyway.
  std::string out = diagnosticsOf([&] { ok = astProcEnd(0); });
  EXPECT_EQ(ok, 0);
  EXPECT_NE(out.find("error 48:"), std::string::npos) << out;
  astProcEnd(0);
  for (const std::string& line : Trace) EXPECT_NE(line, "begin HIDDEN");
}

TEST_F(AstProcTest, FailedProcedureKeepsTheSymbolsItsBodyUsesUntilReleased) {
  astProcBegin(mainProc, -1);
  astProcBegin(newProc("BAD", 0), 0);
  // Declared inside BAD, so normally its record would go when the procedure is closed.
  Symbol* v = symAddVariable("V", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, 0, 0);
  ASSERT_NE(v, nullptr);
  AstNode* cond = astNewBop(AST_OP_LT, astNewVar(v, 0, DT_NOTYPE, nullptr), constInt(1, DT_INTEGER), nullptr, 1);
  astAppendStatement(astBuildCondBranch(cond, symLookupOrAddLabel("NOWHERE", 0), -1, 0));
  // The undefined label makes this fail. The printed error is expected and thrown away.
  diagnosticsOf([] { EXPECT_EQ(astProcEnd(0), 0); });
  // Symbols made now must not reuse the record the kept body refers to.
  for (const char* text : {"W1", "W2", "W3", "W4", "W5", "W6"})
    EXPECT_NE(symAddVariable(text, nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0), v);
  // Besides not being handed out again, the record must still be intact, since the kept tree
  // points to it.
  EXPECT_EQ(v->symClass, SYM_VAR);
  astProcEnd(0);
  // After the failure the main procedure is not lowered either, so the back end is never called.
  EXPECT_TRUE(Trace.empty());
}

TEST_F(AstProcTest, TextDefaultsAreSharedLiterals) {
  AstNode* a = astBuildDefaultValue(DT_STRING, nullptr);
  AstNode* b = astNewStrLiteral(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->cls, AST_NODECLASS_VAR);
  // An empty default and a literal without text share one symbol, so equal literals are not stored
  // twice.
  EXPECT_EQ(a->sym, b->sym);
  EXPECT_EQ(astGetLiteralSymbol(a), a->sym);
  AstNode* w = astBuildDefaultValue(DT_WSTRING, nullptr);
  ASSERT_NE(w, nullptr);
  // Only the base type is compared, because the type word can carry further bits.
  EXPECT_EQ(dtypeBase(w->dtype), DT_WSTRING);
  for (AstNode* n : {a, b, w}) astDeleteTree(n);
}

TEST_F(AstProcTest, ClonedLoopGetsALabelOfItsOwn) {
  astProcBegin(mainProc, -1);
  // The empty name asks for an anonymous label.
  Symbol* label = symLookupOrAddLabel({}, SYM_LABEL_DEFINE);
  AstNode* loop = astNewNode(AST_NODECLASS_LOOP, 0, nullptr);
  loop->w1.i = AST_OP_FOR;
  loop->w2.ptr = nullptr;
  loop->w3.sym = label;
  // The loop refers to its label in three places: the loop node, the label node and the jump. All
  // three must change together in a clone.
  loop->left = astNewLink(astNewLabel(label, -1), astNewBranch(AST_OP_JMP, label, nullptr), 0);
  AstNode* copy = astCloneTree(loop);
  EXPECT_EQ(loop->w3.sym, label);
  EXPECT_EQ(loop->left->right->w3.sym, label);
  // If the copy kept the label, it would be defined twice once both loops were lowered, and the
  // jump of one could lead into the other.
  EXPECT_NE(copy->w3.sym, label);
  EXPECT_EQ(copy->left->left->sym, copy->w3.sym);
  EXPECT_EQ(copy->left->right->w3.sym, copy->w3.sym);
  astDeleteTree(loop);
  astDeleteTree(copy);
  astProcEnd(0);
}

TEST_F(AstProcTest, EmptyModuleLevelProcedureOfANonMainModuleIsNotEmitted) {
  Symbol* mod = newProc("MODLEVEL", SYM_ATTRIB_PRIVATE);
  // The procedure is marked as used on purpose: a private one without the mark would be dropped
  // for that reason, and the test would not show that the empty body is what counts.
  mod->stats |= SYM_STATS_MODLEVELPROC | SYM_STATS_QUEUED;
  astProcBegin(mod, -1);
  astProcEnd(0);
  EXPECT_TRUE(Trace.empty());
}

TEST_F(AstProcTest, InsertedStatementsKeepTheirOrderAfterTheHead) {
  AstNode* node = astProcBegin(mainProc, -1);
  astAppendStatement(astNewLit("code"));
  // An inserted statement goes behind the head label and behind those inserted before it, but
  // ahead of the appended code. Declarations thus keep their order.
  astInsertStatement(astNewLit("decl 1"));
  astInsertStatement(astNewLit("decl 2"));
  // A comment alone does not count as code, so the body is still regarded as empty.
  EXPECT_EQ(astFirstCodeNode(node), nullptr);
  std::vector<std::string> texts;
  for (AstNode* s = node->left; s; s = s->next)
    texts.push_back(s->cls == AST_NODECLASS_LIT ? s->w1.text : "label");
  EXPECT_EQ(texts, (std::vector<std::string>{"label", "decl 1", "decl 2", "code"}));
  EXPECT_EQ(ast.flushTemps, -1);
  // Appending nothing is allowed and returns null, so callers may pass on the result of a
  // constructor without checking it.
  EXPECT_EQ(astAppendStatement(nullptr), nullptr);
  astProcEnd(0);
}

// ---- through the C back end -----------------------------------------

TEST(AstCBackEnd, LoweredModuleCompiles) {
  // Common stem of the source, object and log files, which are removed at the end.
  std::string base = testTempPath("zqc_ast", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c"));

  // Unlike FakeVar this is a real shared symbol, because the C back end has to declare X in the
  // file it writes.
  Symbol* x = symAddVariable("X", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", DT_ANY,
                            nullptr, 0, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  Symbol* sub = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "WORK", "WORK", DT_ANY, nullptr, 0, 0);
  sub->proc.callConv = CALLCONV_CDECL;
  // WORK is opened inside the main procedure, so two calls of astProcEnd are needed, the inner one
  // first.
  astProcBegin(sub, 0);
  Symbol* top = symLookupOrAddLabel("TOP", SYM_LABEL_DEFINE);
  astAppendStatement(astNewLabel(top, -1));
  astAppendStatement(astNewLit("count up to three"));
  AstNode* sum = astNewBop(AST_OP_ADD, astNewVar(x, 0, DT_NOTYPE, nullptr), constInt(1, DT_INTEGER), nullptr,
                           AST_OPOPT_ALLOCRES);
  AstNode* cond = astNewBop(AST_OP_LT, sum, constInt(3, DT_INTEGER), nullptr, AST_OPOPT_ALLOCRES);
  astAppendStatement(astBuildCondBranch(cond, top, -1, 0));
  EXPECT_EQ(astProcEnd(0), -1);
  EXPECT_EQ(astProcEnd(0), -1);
  // Finishes the C text; it must come before gcc reads the file.
  irActive().irEmitEnd();

  std::string log = base + ".log";
  // With -c gcc only compiles, so the test does not depend on a runtime library to link with.
  int rc = runTool({"gcc", "-c", "-o", base + ".o", base + ".c"}, log);
  EXPECT_EQ(rc, 0) << readFile(log) << "\n" << readFile(base + ".c");
  std::string text = readFile(base + ".c");
  // The addition and the comparison must end up in one C condition with no temporary between them.
  // The suffix ll shows constants of the 64-bit INTEGER.
  EXPECT_NE(text.find("if( (X$ + 1ll) < 3ll ) goto TOP;"), std::string::npos) << text;
  // WORK is lowered when it ends and the main procedure after it, so that is also their order in
  // the text.
  EXPECT_LT(text.find("void WORK("), text.find("void MODMAIN(")) << text;
  for (const char* ext : {".c", ".o", ".log"}) std::remove((base + ext).c_str());
  endCModule();
}

}  // namespace
