// Expression trees beyond plain numbers: string literal folds and string
// operations, pointer arithmetic, the mixed-boolean warning, jump tables,
// loops and conditional expressions, lowered through a recording back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "driver/drv.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

// The back end's callbacks below are lambdas without captures, so what they record has to live at
// namespace scope. An event is one string; lower() empties the list before it lowers a tree, and
// stop() empties it between module starts, so no test sees another's events.
std::vector<std::string> Trace;
// Registers are handed out by address in newVreg, and a deque keeps the addresses of its elements
// when it grows at the end. A vector would move them and leave the trees under lowering with
// dangling pointers. The registers live until stop() clears the deque.
std::deque<IrVreg> Vregs;

// A null symbol prints as "-", which is how an absent jump table appears in the expected traces
// ("table -"). A symbol without a name falls back to its alias, and one with neither prints as "?"
// rather than passing null to std::string.
std::string name(const Symbol* s) {
  if (!s) return "-";
  if (s->name) return s->name;
  return s->alias ? s->alias : "?";
}

// The whole register is zeroed first, so fields that a caller does not fill read as null or 0. The
// jump table recorder depends on this: it reads sel->sym whatever kind of register it is given.
IrVreg* newVreg(IR_VREGTYPE kind, Dtype dtype, Symbol* subtype) {
  IrVreg& v = Vregs.emplace_back();
  std::memset(&v, 0, sizeof v);
  v.kind = kind;
  v.dtype = dtype;
  v.subtype = subtype;
  return &v;
}

// The table starts as BackendTable{}, and the entries assigned here are the ones the trees in
// these tests reach when lowered. A test whose tree needs another operation has to add its entry.
// Capabilities are left at their default too; tests that depend on them set capFlags after the
// module has started.
BackendTable recordingBackend() {
  BackendTable t{};
  t.irEmitLabel = [](Symbol* l) { Trace.push_back("label " + name(l)); };
  t.irEmitLabelNoFlush = [](Symbol*) { Trace.push_back("label-noflush"); };
  t.irEmitSpillRegs = [] { Trace.push_back("spill"); };
  // An unconditional jump to D is recorded as "JMP D", the form the jump table and loop tests
  // compare with.
  t.irEmitBranch = [](int32_t op, Symbol* l) { Trace.push_back(astGetOpName(op) + " " + name(l)); };
  t.irEmitJmpTb = [](IrVreg* sel, Symbol* table, const int64_t* values, Symbol* const* labels, int64_t count,
                     Symbol* deflt, int64_t bias, int64_t span) {
    std::string s = "jmptb " + name(sel ? sel->sym : nullptr) + " table " + name(table) + " [";
    // values and labels run in parallel, count entries long. An entry is followed by a space, so
    // the values 0, 1, 3 give "[0:A 1:B 3:C ]" with a blank before the bracket; the expected
    // strings keep it. A count of 0 gives "[]".
    for (int64_t i = 0; i < count; i++) s += std::to_string(values[i]) + ":" + name(labels[i]) + " ";
    s += "] default " + name(deflt) + " bias " + std::to_string(bias) + " span " + std::to_string(span);
    Trace.push_back(s);
  };
  // The operand registers are not recorded, just the operator and, for a compare that branches,
  // its target label.
  t.irEmitBop = [](int32_t op, IrVreg*, IrVreg*, IrVreg*, Symbol* l) {
    Trace.push_back("bop " + astGetOpName(op) + (l ? " -> " + name(l) : ""));
  };
  // Conversions and loads are accepted without a trace line, so a trace holds the control flow and
  // operators and does not change when a tree gains or loses a conversion.
  t.irEmitConvert = [](IrVreg*, IrVreg*) {};
  t.irEmitLoad = [](IrVreg*) {};
  // This one acts on the register instead of logging: code that re-types a register and reads the
  // type back must see the new one.
  t.irSetVregDataType = [](IrVreg* v, Dtype d, Symbol* s) {
    v->dtype = d;
    v->subtype = s;
  };
  t.irAllocVreg = [](Dtype d, Symbol* s) { return newVreg(IR_VREGTYPE_REG, d, s); };
  t.irAllocVregImm = [](Dtype d, Symbol* s, int64_t value) {
    IrVreg* v = newVreg(IR_VREGTYPE_IMM, d, s);
    v->value = value;
    return v;
  };
  // The symbol is kept because the selector of a jump table is printed through it, as "SEL" in
  // JumpTablesPerBackEnd.
  t.irAllocVregVar = [](Dtype d, Symbol* s, Symbol* sym, int64_t offset) {
    IrVreg* v = newVreg(IR_VREGTYPE_VAR, d, s);
    v->sym = sym;
    v->offset = offset;
    return v;
  };
  return t;
}

struct Target {
  // False selects the 686 CPU and true x86-64; start() passes both values to the configuration
  // before any type table is built.
  bool is64;
  int32_t backend;
};

// A test begins with a 64-bit module for the C back end, already inside the body of MODMAIN. Tests
// that need another target call start() again, which ends the first module. Symbols and trees from
// before such a call must not be used after it.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override { start({true, CFG_BACKEND_GCC}); }
  void TearDown() override { stop(); }

  void start(Target t) {
    // start() may be called several times in one test, once for each table row, so it first closes
    // the module still open. On the first call started is false and this does nothing.
    stop();
    // Resetting the options means that anything a test changes, such as the optimisation level,
    // has to be set after start() and is gone at the next one. The CPU goes in before
    // symInitDataTypes because the width of INTEGER follows it: OptimiserRewritesPerTarget sees
    // sign shifts of 31 and 63.
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_CPU, t.is64 ? CFG_CPU_X86_64 : CFG_CPU_686);
    cfgSetOption(CFG_OPT_LANG, CFG_LANG_ZQ);
    cfgSetOption(CFG_OPT_BACKEND, t.backend);
    cfgRefreshTarget();
    symInitDataTypes();
    diagInit();
    // The whole table is replaced, so capability flags set by an earlier case do not leak into the
    // next module.
    irActive() = recordingBackend();
    symInit(true);
    astModuleInit();
    mainProc = newMainProc("MODMAIN");
    // The module-level procedure is opened before the test body runs, so ast.curProc is valid and
    // symbols, scopes and statements have somewhere to go.
    astProcBegin(mainProc, -1);
    rtlInit();
    started = true;
  }

  void stop() {
    if (!started) return;
    // The subsystems close in the reverse of the order start() opened them: runtime declarations,
    // trees, symbols, then diagnostics. The flag makes a second call harmless, so TearDown can run
    // after a test that already stopped the module.
    rtlEnd();
    astModuleEnd();
    symEnd();
    diagEnd();
    irActive() = BackendTable{};
    Trace.clear();
    Vregs.clear();
    started = false;
  }

  bool started = false;
  Symbol* mainProc = nullptr;
};

struct FakeVar {
  // A variable symbol that is in no symbol table. Its nodes point at this member, so the FakeVar
  // must outlive the trees built from it; the tests compare node->sym with &x.sym to see which
  // operand ended up where.
  Symbol sym;
  explicit FakeVar(Dtype dtype, const char* text = "X") {
    // Everything not set below is null or 0: no attributes, no subtype, no alias. The text is
    // stored as a pointer and not copied, so it must outlive the symbol; the tests pass string
    // literals.
    std::memset(&sym, 0, sizeof sym);
    sym.symClass = SYM_VAR;
    sym.dtype = dtype;
    sym.name = const_cast<char*>(text);
  }
  // A call makes a new node for the same symbol. A node can stand in one tree only, which is why
  // an expression such as x + x calls var() twice.
  AstNode* var() { return astNewVar(&sym, 0, DT_NOTYPE, nullptr); }
};

// Null counts as "not a constant", so a result that failed to build can go straight into an
// assertion.
bool isConstNode(const AstNode* n) { return n && n->cls == AST_NODECLASS_CONST; }

AstNode* constInt(int64_t value, Dtype dtype = DT_INTEGER) { return astNewConstInt(value, dtype, nullptr); }

// Runs fn with standard output captured and returns what was printed. The return value of fn is
// dropped, so callers store results through reference captures. GoogleTest allows one capture of
// stdout at a time, so calls must not be nested.
template <typename Fn>
std::string diagnosticsOf(Fn fn) {
  ::testing::internal::CaptureStdout();
  fn();
  // Text may still sit in the stdio buffer; it is pushed to the captured stream before that is
  // read back.
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The alias is the name the linker sees, so it takes precedence over the source name. The node
// must be a call: other nodes may have no symbol, and there is no check for that.
std::string linkName(const AstNode* call) { return call->sym->alias ? call->sym->alias : call->sym->name; }

std::string literalText(AstNode* n) {
  Symbol* lit = astGetLiteralSymbol(n);
  // The replacement text matches no expected value, so a tree that did not fold shows up as a
  // readable mismatch instead of a null dereference.
  return lit ? static_cast<const char*>(lit->var.litText) : "<not a literal>";
}

// ---- string literals -----------------------------------------------------

struct StrFoldCase {
  // A row builds left op right from two literals. When text is set the result must be a literal
  // with that text and value is ignored; when it is null the result must be an integer constant
  // equal to value, with -1 for true and 0 for false.
  const char* left;
  int64_t op;
  const char* right;
  const char* text;  // a folded literal, or null for a constant
  int64_t value;
};

// Joins and comparisons of two narrow literals are settled by the binary constructor, with no
// runtime call and no optimiser pass. Empty operands take part like others: "" + "x" gives "x",
// and "" >= "a" gives 0 because the empty text sorts first.
TEST_F(TreeTest, StringLiteralsFold) {
  const StrFoldCase cases[] = {
      {"ab", AST_OP_ADD, "cd", "abcd", 0},
      {"", AST_OP_ADD, "x", "x", 0},
      {"ab", AST_OP_EQ, "ab", nullptr, -1},
      {"ab", AST_OP_NE, "ab", nullptr, 0},
      {"a", AST_OP_LT, "b", nullptr, -1},
      {"b", AST_OP_LE, "a", nullptr, 0},
      {"ab", AST_OP_GT, "a", nullptr, -1},  // the shorter text is less
      {"", AST_OP_GE, "a", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + astGetOpName(c.op) + " " + c.right);
    AstNode* n = astNewBop(c.op, astNewStrLiteral(c.left), astNewStrLiteral(c.right), nullptr, 0);
    ASSERT_NE(n, nullptr);
    if (c.text) {
      EXPECT_EQ(literalText(n), c.text);
      // The stored length counts the terminating zero: "abcd" has a length of 5.
      EXPECT_EQ(astGetLiteralSymbol(n)->length, int64_t(std::strlen(c.text)) + 1);
    } else {
      ASSERT_EQ(n->cls, AST_NODECLASS_CONST);
      EXPECT_EQ(dtypeBase(n->dtype), DT_INTEGER);
      EXPECT_EQ(n->w1.i, c.value);
    }
    astDeleteTree(n);
  }
  // The same folded text is the same literal.
  AstNode* a = astNewBop(AST_OP_ADD, astNewStrLiteral("x"), astNewStrLiteral("y"), nullptr, 0);
  AstNode* b = astNewStrLiteral("xy");
  // The symbols are compared by address: a literal made by folding "x" + "y" must share the symbol
  // of a directly written "xy", so equal texts are stored once.
  EXPECT_EQ(a->sym, b->sym);
  astDeleteTree(a);
  astDeleteTree(b);
}

TEST_F(TreeTest, WideLiteralsFoldWhereTheTypesAgreeOrWideCharactersAreShort) {
  AstNode* w = astNewBop(AST_OP_ADD, astNewWstrLiteral(u"ab"), astNewWstrLiteral(u"c"), nullptr, 0);
  ASSERT_NE(w, nullptr);
  Symbol* lit = astGetLiteralSymbol(w);
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(lit->var.litText)), u"abc");
  // Three characters and the terminator, in bytes: with four-byte wide characters that is 4 * 4 =
  // 16.
  EXPECT_EQ(lit->length, 4 * symWcharSize());
  astDeleteTree(w);

  // A comparison of a narrow with a wide literal still folds, since its result is a plain integer
  // and no text has to be stored in either width. The join further down has no such way out and
  // becomes a call.
  AstNode* cmp = astNewBop(AST_OP_LT, astNewStrLiteral("a"), astNewWstrLiteral(u"b"), nullptr, 0);
  ASSERT_NE(cmp, nullptr);
  ASSERT_EQ(cmp->cls, AST_NODECLASS_CONST);
  EXPECT_EQ(cmp->w1.i, -1);
  astDeleteTree(cmp);

  // Linux wide characters are four bytes: a mixed join is left to the runtime.
  AstNode* mixed = astNewBop(AST_OP_ADD, astNewStrLiteral("a"), astNewWstrLiteral(u"b"), nullptr, 0);
  ASSERT_NE(mixed, nullptr);
  ASSERT_EQ(mixed->cls, AST_NODECLASS_CALL);
  EXPECT_EQ(linkName(mixed), "zq_WstrConcatAW");
  astDeleteTree(mixed);
}

// Covers string operands that are not literals: which combinations build a tree, which are refused
// with null, and which type the result gets. A refused combination leaves no tree to delete, hence
// the bare null checks.
TEST_F(TreeTest, StringOperandsOfOtherOperations) {
  FakeVar s(DT_STRING, "S"), t(DT_STRING, "T"), z(DT_ZSTRING, "Z"), i(DT_INTEGER, "I");
  FakeVar wp(DT_WSTRING + DT_PTR_STEP, "WP"), zp(DT_ZSTRING + DT_PTR_STEP, "ZP");

  AstNode* cat = astNewBop(AST_OP_ADD, s.var(), t.var(), nullptr, 0);
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(cat->cls, AST_NODECLASS_BOP);
  EXPECT_EQ(dtypeBasePtr(cat->dtype), Dtype{DT_STRING});
  astDeleteTree(cat);

  // A ZSTRING beside a STRING is re-typed, not converted.
  AstNode* mixed = astNewBop(AST_OP_ADD, z.var(), s.var(), nullptr, 0);
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(dtypeBasePtr(mixed->dtype), Dtype{DT_STRING});
  // The left operand is still the variable node itself. A conversion would have put a node of
  // another class in its place.
  EXPECT_EQ(mixed->left->cls, AST_NODECLASS_VAR);
  astDeleteTree(mixed);

  // AST_OP_ADD does not turn a number into text, so string + 1 is refused. AST_OP_CONCAT is the
  // operator that converts its operands; ConcatenationMakesItsOperandsText covers it.
  EXPECT_EQ(astNewBop(AST_OP_ADD, s.var(), constInt(1), nullptr, 0), nullptr);

  // Comparisons of non-literals compare the runtime's result with 0.
  struct Cmp {
    const char* what;
    // A plain function pointer, so the rows can be a constant table; the lambdas therefore receive
    // their variables as arguments.
    AstNode* (*make)(FakeVar&, FakeVar&);
    const char* proc;
  };
  const Cmp cmps[] = {
      {"s < t", [](FakeVar& a, FakeVar& b) { return astNewBop(AST_OP_LT, a.var(), b.var(), nullptr, 0); },
       "zq_StrCompare"},
      {"s = \"x\"", [](FakeVar& a, FakeVar&) { return astNewBop(AST_OP_EQ, a.var(), astNewStrLiteral("x"), nullptr, 0); },
       "zq_StrCompare"},
      {"w <> w", [](FakeVar&, FakeVar&) {
         // Static because the returned tree refers to this symbol after the lambda has returned,
         // until the loop deletes the tree.
         static FakeVar w(DT_WSTRING, "W");
         return astNewBop(AST_OP_NE, w.var(), astNewWstrLiteral(u"x"), nullptr, 0);
       }, "zq_WstrCompare"},
  };
  for (const auto& c : cmps) {
    SCOPED_TRACE(c.what);
    AstNode* n = c.make(s, t);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->cls, AST_NODECLASS_BOP);
    EXPECT_EQ(dtypeBasePtr(n->dtype), Dtype{DT_INTEGER});
    // The call may be wrapped in conversions, so they are peeled off before the call is checked.
    // The shape expected is compare(a, b) op 0: for s < t the runtime's result is tested for being
    // less than 0.
    AstNode* l = n->left;
    while (l->cls == AST_NODECLASS_CONV) l = l->left;
    ASSERT_EQ(l->cls, AST_NODECLASS_CALL);
    EXPECT_EQ(linkName(l), c.proc);
    EXPECT_TRUE(astIsConstZero(n->right));
    astDeleteTree(n);
  }
  // Multiplying strings, and adding an INTEGER to a ZSTRING, are refused like string + 1 above.
  EXPECT_EQ(astNewBop(AST_OP_MUL, s.var(), t.var(), nullptr, 0), nullptr);
  EXPECT_EQ(astNewBop(AST_OP_ADD, z.var(), i.var(), nullptr, 0), nullptr);

  // Characters taken through string pointers compare as integers.
  AstNode* zc = astNewBop(AST_OP_EQ, astNewDeref(zp.var(), DT_ZSTRING, nullptr, 0), constInt(65), nullptr, 0);
  ASSERT_NE(zc, nullptr);
  EXPECT_EQ(zc->cls, AST_NODECLASS_BOP);
  astDeleteTree(zc);
  // The dereference is kept in a variable because the comparison changes this very node: it is
  // created as DT_WSTRING and must have the wide character's integer type afterwards. It belongs
  // to wc from then on and is freed with it.
  AstNode* deref = astNewDeref(wp.var(), DT_WSTRING, nullptr, 0);
  AstNode* wc = astNewBop(AST_OP_EQ, deref, constInt(65), nullptr, 0);
  ASSERT_NE(wc, nullptr);
  EXPECT_EQ(dtypeBasePtr(deref->dtype), symWcharType());
  astDeleteTree(wc);
}

TEST_F(TreeTest, ConcatenationMakesItsOperandsText) {
  AstNode* n = astNewBop(AST_OP_CONCAT, astNewStrLiteral("a"), astNewStrLiteral("b"), nullptr, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(literalText(n), "ab");
  astDeleteTree(n);

  FakeVar s(DT_STRING, "S"), x(DT_DOUBLE, "X");
  // The string stays as it is and the DOUBLE on the right is replaced by a runtime call that
  // returns a STRING, so both sides of the join are text.
  AstNode* num = astNewBop(AST_OP_CONCAT, s.var(), x.var(), nullptr, 0);
  ASSERT_NE(num, nullptr);
  EXPECT_EQ(dtypeBasePtr(num->dtype), Dtype{DT_STRING});
  ASSERT_EQ(num->right->cls, AST_NODECLASS_CALL);
  EXPECT_EQ(dtypeBasePtr(num->right->dtype), Dtype{DT_STRING});
  astDeleteTree(num);

  // "x" & 5 & 2.5: constants become literal text and the whole folds.
  AstNode* lit = astNewBop(AST_OP_CONCAT,
                           astNewBop(AST_OP_CONCAT, astNewStrLiteral("x"), constInt(5), nullptr, 0),
                           astNewConstFloat(2.5, DT_DOUBLE), nullptr, 0);
  ASSERT_NE(lit, nullptr);
  // Folding goes from the inside out: "x" & 5 gives "x5", and "x5" & 2.5 gives "x52.5".
  EXPECT_EQ(literalText(lit), "x52.5");
  astDeleteTree(lit);
}

// A join of variables stays an operator until astRewriteStrConcat turns the tree into calls. The
// test checks that no operator is left at any depth and that the inner join became a call of its
// own below the outer one.
TEST_F(TreeTest, StringJoinsBecomeRuntimeConcatenations) {
  FakeVar a(DT_STRING, "A"), b(DT_STRING, "B"), c(DT_STRING, "C");
  // a + b + c: the inner join is rewritten first and feeds the outer one.
  AstNode* sum = astNewBop(AST_OP_ADD, astNewBop(AST_OP_ADD, a.var(), b.var(), nullptr, 0), c.var(), nullptr, 0);
  ASSERT_NE(sum, nullptr);
  AstNode* call = astRewriteStrConcat(sum);
  ASSERT_EQ(call->cls, AST_NODECLASS_CALL);
  EXPECT_EQ(linkName(call), "zq_StrConcat");
  int innerCalls = 0;
  // The lambda takes itself as a parameter because a lambda cannot name itself for recursion. It
  // visits both children, so calls nested inside argument lists and conversions are found too.
  auto walk = [&](auto& self, AstNode* n) -> void {
    if (!n) return;
    if (n->cls == AST_NODECLASS_CALL && n != call) innerCalls++;
    if (n->cls == AST_NODECLASS_BOP) ADD_FAILURE() << "a join stayed an operator";
    self(self, n->left);
    self(self, n->right);
  };
  walk(walk, call);
  EXPECT_GE(innerCalls, 1);
  astDeleteTree(call);
}

// Every back end gets a power as the runtime's zq_Pow call, never as an operator.
TEST_F(TreeTest, PowersBecomeRuntimeCalls) {
  for (int32_t backend : {CFG_BACKEND_GCC, CFG_BACKEND_LLVM, CFG_BACKEND_GAS64, CFG_BACKEND_GAS}) {
    SCOPED_TRACE(backend);
    // Each back end needs a fresh module. The plain GAS back end is the 32-bit one here, so it is
    // paired with the 686 CPU and the other three with x86-64.
    start({backend != CFG_BACKEND_GAS, backend});
    FakeVar x(DT_INTEGER, "X"), d(DT_DOUBLE, "D");
    // Both exponents are built before the loop body runs, and each goes into one tree. An integer
    // constant and a DOUBLE variable must give the same call with a DOUBLE result, although the
    // base is an INTEGER.
    for (AstNode* exponent : {astNewConstInt(3, DT_INTEGER, nullptr), d.var()}) {
      AstNode* pow = astNewBop(AST_OP_POW, x.var(), exponent, nullptr, 0);
      ASSERT_NE(pow, nullptr);
      ASSERT_EQ(pow->cls, AST_NODECLASS_CALL);
      EXPECT_EQ(pow->dtype, Dtype{DT_DOUBLE});
      EXPECT_EQ(linkName(pow), "pow");
      astDeleteTree(pow);
    }
  }
}

// ---- pointers ------------------------------------------------------------

struct PtrCase {
  const char* what;
  int64_t op;
  // ptrLeft says on which side the pointer P stands. otherIsPtr makes the other operand the
  // pointer Q instead of an integer constant.
  bool ptrLeft, otherIsPtr;
  int64_t options;
  bool ok;
  int64_t scale;  // the constant the integer side is multiplied or divided by; 0 none
};

// The pointers are to LONG, four bytes wide, so scaled arithmetic counts in steps of 4. Scaling is
// asked for through the options: with them 3 becomes 12 bytes, without them the 3 is taken as a
// byte offset. Multiplying pointers, adding two of them, or subtracting a pointer from an integer
// is refused.
TEST_F(TreeTest, PointerArithmetic) {
  const Dtype longPtr = DT_LONG + DT_PTR_STEP;
  // One flag for a pointer on the left and one for a pointer on the right. Passing both lets the
  // same options serve p + 3 and 3 + p.
  const int64_t both = AST_OPOPT_LPTRARITH | AST_OPOPT_RPTRARITH;
  const PtrCase cases[] = {
      {"p + 3", AST_OP_ADD, true, false, both, true, 4},
      {"3 + p", AST_OP_ADD, false, false, both, true, 4},
      {"p - 3", AST_OP_SUB, true, false, both, true, 4},
      {"3 - p", AST_OP_SUB, false, false, both, false, 0},
      {"p - q", AST_OP_SUB, true, true, both, true, 4},
      {"p * 2", AST_OP_MUL, true, false, both, false, 0},
      {"p + 3 unscaled", AST_OP_ADD, true, false, 0, true, 0},
      {"p = 0", AST_OP_EQ, true, false, 0, true, 0},
      {"p < q", AST_OP_LT, true, true, 0, true, 0},
      {"p + q", AST_OP_ADD, true, true, 0, false, 0},
      {"p * 2 unscaled", AST_OP_MUL, true, false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeVar p(longPtr, "P"), q(longPtr, "Q");
    // The integer operand is 3 in every row that has one, so the expected offsets are 3 unscaled
    // and 3 * 4 = 12 scaled.
    AstNode* other = c.otherIsPtr ? q.var() : constInt(3);
    AstNode* n = c.ptrLeft ? astNewBop(c.op, p.var(), other, nullptr, c.options)
                           : astNewBop(c.op, other, p.var(), nullptr, c.options);
    // Refusal is a null result, and there is nothing to delete or inspect.
    if (!c.ok) {
      EXPECT_EQ(n, nullptr);
      continue;
    }
    ASSERT_NE(n, nullptr);
    if (c.scale && c.otherIsPtr) {
      // (INTEGER(p) - INTEGER(q)) \ 4
      EXPECT_EQ(n->w1.i, AST_OP_INTDIV);
      EXPECT_EQ(dtypeBasePtr(n->dtype), Dtype{DT_INTEGER});
      ASSERT_EQ(n->right->cls, AST_NODECLASS_CONST);
      EXPECT_EQ(n->right->w1.i, c.scale);
      EXPECT_EQ(n->left->w1.i, AST_OP_SUB);
    } else if (c.scale) {
      // The constant offset folds to 3 * 4 bytes.
      EXPECT_EQ(dtypeBasePtr(n->dtype), longPtr);
      // The pointer is expected on the left even for 3 + p, so the constructor must have swapped
      // the operands. The operator itself is kept: p - 3 stays a subtraction, of 12.
      EXPECT_EQ(n->left->sym, &p.sym);
      ASSERT_EQ(n->right->cls, AST_NODECLASS_CONST);
      EXPECT_EQ(n->w1.i, c.op);
      EXPECT_EQ(n->right->w1.i, 12);
    } else if (c.op == AST_OP_ADD) {
      EXPECT_EQ(dtypeBasePtr(n->dtype), longPtr);
      EXPECT_EQ(n->right->w1.i, 3);
    } else {
      // Comparisons of pointers yield an INTEGER, not a pointer.
      EXPECT_EQ(dtypeBasePtr(n->dtype), Dtype{DT_INTEGER});
    }
    astDeleteTree(n);
  }
}

// ---- booleans ------------------------------------------------------------

TEST_F(TreeTest, MixedBooleanOperandsWarn) {
  // A BOOLEAN compared with an integer warns unless the integer can be seen to be a truth value.
  // The constants 0 and -1 qualify and so does the result of a comparison; 1 does not, and neither
  // does a variable, whose value is unknown here.
  FakeVar b(DT_BOOLEAN, "B"), x(DT_INTEGER, "X");
  struct Case {
    const char* what;
    AstNode* (*right)(FakeVar&);
    bool warns;
  };
  const Case cases[] = {
      {"b = 1", [](FakeVar&) { return constInt(1); }, true},
      {"b = -1", [](FakeVar&) { return constInt(-1); }, false},
      {"b = 0", [](FakeVar&) { return constInt(0); }, false},
      {"b = x", [](FakeVar& v) { return v.var(); }, true},
      {"b = (x > 1)",
       [](FakeVar& v) { return astNewBop(AST_OP_GT, v.var(), constInt(1), nullptr, AST_OPOPT_ALLOCRES); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AstNode* n = nullptr;
    // The tree is built inside the capture because the warning is printed by the constructor. The
    // warning does not stop it, so the tree still has to be deleted below.
    std::string out = diagnosticsOf([&] { n = astNewBop(AST_OP_EQ, b.var(), c.right(x), nullptr, 0); });
    EXPECT_EQ(out.find("warning 38(") != std::string::npos, c.warns) << out;
    astDeleteTree(n);
  }
}

}  // namespace

namespace {

// ---- jump tables, loops and conditional expressions ------------------------

std::vector<std::string> lower(AstNode* tree) {
  // Events recorded while the tree was being built are dropped, so the returned copy holds the
  // lowering alone. The tree is used up: callers must not touch or delete it afterwards.
  Trace.clear();
  astLoad(tree);
  astFreeNode(tree);
  return Trace;
}

// The same request is lowered differently by target. The C back end gets one jump table operation,
// even with no cases, and leaves the range check to it; the other back ends turn an empty table
// into a plain jump to the default label.
TEST_F(TreeTest, JumpTablesPerBackEnd) {
  struct Case {
    const char* what;
    Target target;
    int64_t count;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"C, cases 10 11 13", {true, CFG_BACKEND_GCC}, 3,
       {"jmptb SEL table - [0:A 1:B 3:C ] default D bias 10 span 3"}},
      {"C, no cases", {true, CFG_BACKEND_GCC}, 0, {"jmptb SEL table - [] default D bias 10 span 3"}},
      {"LLVM, no cases", {true, CFG_BACKEND_LLVM}, 0, {"JMP D"}},
      {"32-bit assembly, no cases", {false, CFG_BACKEND_GAS}, 0, {"JMP D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Labels and variables are made after this call, since it replaces the symbol table they would
    // be in.
    start(c.target);
    FakeVar sel(DT_UINTEGER, "SEL");
    Symbol* labels[3];
    const char* texts[] = {"A", "B", "C"};
    for (int i = 0; i < 3; i++) labels[i] = symLookupOrAddLabel(texts[i], SYM_LABEL_DEFINE);
    Symbol* deflt = symLookupOrAddLabel("D", SYM_LABEL_DEFINE);
    // The case values are passed with the bias already subtracted: cases 10, 11 and 13 with a bias
    // of 10 become 0, 1 and 3, and the span is 13 - 10 = 3. The table skips 2, which has to go to
    // the default label.
    const int64_t values[] = {0, 1, 3};
    // c.count limits how many entries of both arrays are read, so the rows without cases pass the
    // same arrays with a count of 0.
    AstNode* tree = astBuildJumpTable(&sel.sym, values, labels, c.count, deflt, 10, 3);
    EXPECT_EQ(lower(tree), c.trace);
  }
}

// For this back end the tree spells the steps out: a link whose left side is the range check
// followed by the indirect jump, and whose right side is the table itself. The check has to come
// first, because the jump would otherwise read past the table for a selector out of range.
TEST_F(TreeTest, JumpTableOn32BitAssemblyChecksTheRangeFirst) {
  start({false, CFG_BACKEND_GAS});
  FakeVar sel(DT_UINTEGER, "SEL");
  Symbol* a = symLookupOrAddLabel("A", SYM_LABEL_DEFINE);
  Symbol* deflt = symLookupOrAddLabel("D", SYM_LABEL_DEFINE);
  const int64_t values[] = {0};
  AstNode* tree = astBuildJumpTable(&sel.sym, values, &a, 1, deflt, 10, 3);
  ASSERT_EQ(tree->cls, AST_NODECLASS_LINK);
  AstNode* check = tree->left->left;
  ASSERT_EQ(check->cls, AST_NODECLASS_BOP);
  EXPECT_EQ(check->w1.i, AST_OP_GT);
  // The comparison carries the default label, so it branches there itself and no separate jump is
  // needed.
  EXPECT_EQ(check->w3.sym, deflt);
  EXPECT_EQ(tree->left->right->w1.i, AST_OP_JUMPPTR);
  AstNode* table = tree->right;
  ASSERT_EQ(table->cls, AST_NODECLASS_JMPTB);
  ASSERT_NE(table->sym, nullptr);
  EXPECT_TRUE(table->sym->stats & SYM_STATS_JUMPTB);
  // The offset is minus the bias times the four-byte entry size: -(10 * 4) = -40. Added to the
  // table's address it lets the selector be used as it is: 10 * 4 - 40 reaches entry 0.
  EXPECT_EQ(astCalcJmpTbOffset(10, DT_UINTEGER), -40);
  // A copy owns arrays of its own.
  AstNode* copy = astCloneTree(table);
  // Shared arrays would be freed twice when the copy and the original are deleted below.
  EXPECT_NE(copy->w1.ptr, table->w1.ptr);
  astDeleteTree(copy);
  astDeleteTree(tree);
}

TEST_F(TreeTest, LoopLowersItsTree) {
  Symbol* l = symLookupOrAddLabel("TOP", SYM_LABEL_DEFINE);
  // The label is both the loop's own label and the target inside its body. The trace must show it
  // once, so the loop node adds nothing of its own to what its tree emits.
  AstNode* loop = astNewLoop(l, astNewLink(astNewLabel(l, -1), astNewBranch(AST_OP_JMP, l, nullptr), 0));
  EXPECT_EQ(loop->w1.i, AST_OP_FOR);
  EXPECT_EQ(lower(loop), (std::vector<std::string>{"label TOP", "JMP TOP"}));
}

// With a constant condition the result is the chosen operand: any nonzero value takes the first
// and 0 the second. No conditional node and no temporary are made.
TEST_F(TreeTest, ConstantConditionChoosesASide) {
  FakeVar a(DT_INTEGER, "A"), b(DT_DOUBLE, "B");
  AstNode* t = astNewIif(constInt(1), a.var(), 0, b.var(), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sym, &a.sym);
  astDeleteTree(t);
  AstNode* f = astNewIif(constInt(0), a.var(), 0, b.var(), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sym, &b.sym);
  astDeleteTree(f);
}

// A wide string result has no fixed size, so the conditional keeps a pointer to a buffer in a
// temporary and its value is what the pointer refers to. Allocation is done inside each branch, so
// only the side taken allocates.
TEST_F(TreeTest, WideConditionalResultsGetABufferPerSide) {
  FakeVar x(DT_INTEGER, "X"), w(DT_WSTRING, "W");
  AstNode* cond = astNewBop(AST_OP_GT, x.var(), constInt(1), nullptr, AST_OPOPT_ALLOCRES);
  AstNode* t = astNewIif(cond, w.var(), 0, astNewWstrLiteral(u"zz"), 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->cls, AST_NODECLASS_IIF);
  EXPECT_EQ(dtypeBasePtr(t->dtype), Dtype{DT_WSTRING});
  ASSERT_NE(t->sym, nullptr);
  // The mark on the temporary tells that it holds an allocated wide string buffer.
  EXPECT_TRUE(t->sym->stats & SYM_STATS_WSTRALLOC);
  EXPECT_EQ(t->left->cls, AST_NODECLASS_DEREF);
  // Each side: the buffer's allocation, then the copy into it.
  for (AstNode* part : {t->right->right->left, t->right->right->right}) {
    ASSERT_EQ(part->cls, AST_NODECLASS_LINK);
    ASSERT_EQ(part->left->cls, AST_NODECLASS_ASSIGN);
    // The allocation is the value assigned to the temporary pointer. It may be wrapped in
    // conversions, which are skipped to reach the call.
    AstNode* alloc = part->left->right;
    while (alloc && alloc->cls == AST_NODECLASS_CONV) alloc = alloc->left;
    ASSERT_EQ(alloc->cls, AST_NODECLASS_CALL);
    EXPECT_EQ(linkName(alloc), "zq_WstrAlloc");
  }
  astDeleteTree(t);
}

// Two numbers meet in the wider type, and narrow strings of any kind meet in STRING. A wide string
// goes with another wide string only. A pointer goes with the same pointer type or an integer, and
// the result is the pointer. Strings beside numbers, pointers beside floats and pointers to
// different types are refused.
TEST_F(TreeTest, ConditionalResultTypes) {
  struct Case {
    const char* what;
    Dtype t1, t2;
    bool ok;
    Dtype result;
  };
  const Dtype longPtr = DT_LONG + DT_PTR_STEP;
  const Case cases[] = {
      {"1, 2.5", DT_INTEGER, DT_DOUBLE, true, DT_DOUBLE},
      {"\"abc\", s", DT_ZSTRING, DT_STRING, true, DT_STRING},
      {"fixed, zstring", DT_FIXSTR, DT_ZSTRING, true, DT_STRING},
      {"s, 1", DT_STRING, DT_INTEGER, false, 0},
      {"w, w", DT_WSTRING, DT_WSTRING, true, DT_WSTRING},
      {"w, s", DT_WSTRING, DT_STRING, false, 0},
      {"p, 0", longPtr, DT_INTEGER, true, longPtr},
      {"p, 1.5", longPtr, DT_DOUBLE, false, 0},
      {"p, byte ptr", longPtr, DT_BYTE + DT_PTR_STEP, false, 0},
      {"p, p", longPtr, longPtr, true, longPtr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row so that a result left unset cannot pass on the value of the row before.
    // The result column of a refused row is not looked at.
    Dtype d = 0;
    Symbol* s = nullptr;
    int ok = astIifResultType(c.t1, nullptr, c.t2, nullptr, &d, &s);
    EXPECT_EQ(ok != 0, c.ok);
    if (c.ok) {
      EXPECT_EQ(dtypeBasePtr(d), c.result);
    }
  }
}

}  // namespace

namespace {

// ---- optimiser -------------------------------------------------------------

// A compact form of a tree: (op left right), names of variables, values of
// constants, idx[name+offset*multiplier](index), cv(x) for conversions.
std::string shape(const AstNode* n) {
  // A missing child gives empty text. That is what tells an index folded completely into the
  // offset: arr(5) prints as idx[ARR+5*1]() with nothing in the parentheses.
  if (!n) return "";
  switch (n->cls) {
    case AST_NODECLASS_VAR: return name(n->sym) + (n->w1.i ? "+" + std::to_string(n->w1.i) : "");
    case AST_NODECLASS_CONST:
      if (symTypeInfo(n->dtype).dclass == DATACLASS_FLOAT) {
        // std::to_string writes six decimals. Trailing zeros go first and then a bare point, so
        // 2.500000 becomes "2.5" and 0.000000 becomes "0".
        std::string s = std::to_string(n->w1.f);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
      }
      return std::to_string(n->w1.i);
    case AST_NODECLASS_BOP:
      return "(" + astGetOpName(n->w1.i) + " " + shape(n->left) + " " + shape(n->right) + ")";
    case AST_NODECLASS_UOP: return "(" + astGetOpName(n->w1.i) + " " + shape(n->left) + ")";
    case AST_NODECLASS_CONV: return "cv(" + shape(n->left) + ")";
    case AST_NODECLASS_IDX:
      // The byte or element offset and the multiplier are printed even when they are 0 and 1, so
      // the index cases can tell "not folded" from "folded".
      return "idx[" + name(n->sym) + "+" + std::to_string(n->w1.i) + "*" + std::to_string(n->w2.i) + "](" +
             shape(n->left) + ")";
    case AST_NODECLASS_NOP: return "nop";
    default: return "?";
  }
}

struct Vars {
  // Built afresh for each case and kept alive until its tree is deleted, since the nodes point
  // into these members.
  FakeVar a{DT_INTEGER, "A"}, b{DT_INTEGER, "B"}, x{DT_INTEGER, "X"}, y{DT_INTEGER, "Y"};
  FakeVar u{DT_UINTEGER, "U"}, f{DT_DOUBLE, "F"}, arr{DT_INTEGER, "ARR"}, i{DT_INTEGER, "I"};
  FakeVar loc{DT_INTEGER, "LOC"}, p{DT_LONG + DT_PTR_STEP, "P"};
  // LOC differs from ARR by name and by this attribute alone. It is the attribute that makes loc(i
  // * 3) keep its multiplication where arr(i * 3) takes 3 as the scale.
  Vars() { loc.sym.attrib = SYM_ATTRIB_LOCAL; }
};

// The operator is asked for a result of its own, as in ordinary expressions; the pointer options
// are left out, so P + 8 here adds 8 bytes.
AstNode* bop(int64_t op, AstNode* l, AstNode* r) { return astNewBop(op, l, r, nullptr, AST_OPOPT_ALLOCRES); }
AstNode* k(int64_t v) { return constInt(v); }

struct OptCase {
  // The expected text is in the notation of shape(). caps becomes the back end's capability flags
  // for the row, so one table can hold rewrites that depend on them.
  const char* what;
  AstNode* (*build)(Vars&);
  const char* expected;
  uint32_t caps;
};

// Constants are gathered outwards so that they can meet: (x + 2) * 3 becomes x * 3 + 6. Integer
// identities drop out, but f + 0 stays, because -0.0 + 0 is +0.0 and so the sum is not the
// operand. Scaled indexes need IRCAP_MULCONST: i * 4 is taken as a scale with it and becomes a
// shift without it.
TEST_F(TreeTest, OptimiserRewrites) {
  // Signed division by 8 rounds toward zero while a shift rounds down, so 7 is added for negative
  // values first. For -9 the sign shift gives -1, AND 7 gives 7, and (-9 + 7) shifted by 3 is -1;
  // a bare shift would give -2. Signed MOD 8 stays, as -3 MOD 8 is -3 but -3 AND 7 is 5. Unsigned
  // operands need neither precaution.
  const OptCase cases[] = {
      // re-association and constant gathering
      {"a - (b - 3)", [](Vars& v) { return bop(AST_OP_SUB, v.a.var(), bop(AST_OP_SUB, v.b.var(), k(3))); },
       "(+ (- A B) 3)", 0},
      {"(a + 1) + 2", [](Vars& v) { return bop(AST_OP_ADD, bop(AST_OP_ADD, v.a.var(), k(1)), k(2)); }, "(+ A 3)", 0},
      {"(x + 2) * 3", [](Vars& v) { return bop(AST_OP_MUL, bop(AST_OP_ADD, v.x.var(), k(2)), k(3)); },
       "(+ (* X 3) 6)", 0},
      {"unscaled p + 8", [](Vars& v) { return bop(AST_OP_ADD, v.p.var(), k(8)); }, "(+ P 8)", 0},
      {"unscaled (p + 8) + 4 keeps its operands",
       [](Vars& v) { return bop(AST_OP_ADD, bop(AST_OP_ADD, v.p.var(), k(8)), k(4)); }, "(+ (+ P 8) 4)", 0},
      {"(x + 1) + y", [](Vars& v) { return bop(AST_OP_ADD, bop(AST_OP_ADD, v.x.var(), k(1)), v.y.var()); },
       "(+ (+ X Y) 1)", 0},
      {"x * (y * 2)", [](Vars& v) { return bop(AST_OP_MUL, v.x.var(), bop(AST_OP_MUL, v.y.var(), k(2))); },
       "(SHL (* X Y) 1)", 0},
      {"float re-association", [](Vars& v) { return bop(AST_OP_ADD, v.f.var(), bop(AST_OP_ADD, v.f.var(), v.f.var())); },
       "(+ (+ F F) F)", 0},
      // strength reduction
      {"x * 8", [](Vars& v) { return bop(AST_OP_MUL, v.x.var(), k(8)); }, "(SHL X 3)", 0},
      {"u \\ 8", [](Vars& v) { return bop(AST_OP_INTDIV, v.u.var(), k(8)); }, "(SHR U 3)", 0},
      {"x \\ 8", [](Vars& v) { return bop(AST_OP_INTDIV, v.x.var(), k(8)); }, "(SHR (+ X (AND (SHR X 63) 7)) 3)", 0},
      {"x \\ 2", [](Vars& v) { return bop(AST_OP_INTDIV, v.x.var(), k(2)); }, "(SHR cv((+ cv(X) (SHR cv(X) 63))) 1)",
       0},
      {"u mod 8", [](Vars& v) { return bop(AST_OP_MOD, v.u.var(), k(8)); }, "(AND U 7)", 0},
      {"x mod 8", [](Vars& v) { return bop(AST_OP_MOD, v.x.var(), k(8)); }, "(MOD X 8)", 0},
      {"x \\ 6", [](Vars& v) { return bop(AST_OP_INTDIV, v.x.var(), k(6)); }, "(\\ X 6)", 0},
      // identities
      {"x * 1", [](Vars& v) { return bop(AST_OP_MUL, v.x.var(), k(1)); }, "X", 0},
      {"x + 0", [](Vars& v) { return bop(AST_OP_ADD, v.x.var(), k(0)); }, "X", 0},
      {"x * 0", [](Vars& v) { return bop(AST_OP_MUL, v.x.var(), k(0)); }, "0", 0},
      {"x and -1", [](Vars& v) { return bop(AST_OP_AND, v.x.var(), k(-1)); }, "X", 0},
      {"x or -1", [](Vars& v) { return bop(AST_OP_OR, v.x.var(), k(-1)); }, "-1", 0},
      {"x mod 1", [](Vars& v) { return bop(AST_OP_MOD, v.x.var(), k(1)); }, "0", 0},
      {"f + 0 stays", [](Vars& v) { return bop(AST_OP_ADD, v.f.var(), astNewConstFloat(0, DT_DOUBLE)); }, "(+ F 0)", 0},
      // a shape that only an earlier rewrite makes: the gathered constants
      // leave x + 0 for the identities
      {"x + 3 - 3", [](Vars& v) { return bop(AST_OP_SUB, bop(AST_OP_ADD, v.x.var(), k(3)), k(3)); }, "X", 0},
      {"arr(i + 2 - 2)",
       [](Vars& v) { return astNewIdx(v.arr.var(), bop(AST_OP_SUB, bop(AST_OP_ADD, v.i.var(), k(2)), k(2))); },
       "idx[ARR+0*1](I)", 0},
      {"x < x", [](Vars& v) { return bop(AST_OP_LT, v.x.var(), v.x.var()); }, "0", 0},
      {"x <= x", [](Vars& v) { return bop(AST_OP_LE, v.x.var(), v.x.var()); }, "-1", 0},
      // NOT rules
      {"(not a) and (not b)",
       [](Vars& v) { return bop(AST_OP_AND, astNewUop(AST_OP_NOT, v.a.var()), astNewUop(AST_OP_NOT, v.b.var())); },
       "(NOT (OR A B))", 0},
      {"(not a) xor b", [](Vars& v) { return bop(AST_OP_XOR, astNewUop(AST_OP_NOT, v.a.var()), v.b.var()); },
       "(NOT (XOR A B))", 0},
      // index offsets and scales
      {"arr(i + 1)", [](Vars& v) { return astNewIdx(v.arr.var(), bop(AST_OP_ADD, v.i.var(), k(1))); },
       "idx[ARR+1*1](I)", 0},
      {"arr(5)", [](Vars& v) { return astNewIdx(v.arr.var(), k(5)); }, "idx[ARR+5*1]()", 0},
      {"arr(i * 4) scaled", [](Vars& v) { return astNewIdx(v.arr.var(), bop(AST_OP_MUL, v.i.var(), k(4))); },
       "idx[ARR+0*4](I)", IRCAP_MULCONST},
      {"arr(i * 3) global", [](Vars& v) { return astNewIdx(v.arr.var(), bop(AST_OP_MUL, v.i.var(), k(3))); },
       "idx[ARR+0*3](I)", IRCAP_MULCONST},
      {"loc(i * 3) local", [](Vars& v) { return astNewIdx(v.loc.var(), bop(AST_OP_MUL, v.i.var(), k(3))); },
       "idx[LOC+0*1]((* I 3))", IRCAP_MULCONST},
      {"arr(i * 6)", [](Vars& v) { return astNewIdx(v.arr.var(), bop(AST_OP_MUL, v.i.var(), k(6))); },
       "idx[ARR+0*1]((* I 6))", IRCAP_MULCONST},
      {"arr(i * 4) without the capability",
       [](Vars& v) { return astNewIdx(v.arr.var(), bop(AST_OP_MUL, v.i.var(), k(4))); }, "idx[ARR+0*1]((SHL I 2))",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Vars v;
    // Set before the tree is built, so construction and optimisation see the same capabilities. It
    // is written for every row, which also clears the flags of the row before.
    irActive().capFlags = c.caps;
    AstNode* built = c.build(v);
    // Written out now because the optimiser reworks the nodes in place and the original shape
    // cannot be printed afterwards. It appears in the message when a row fails.
    std::string before = shape(built);
    AstNode* t = astOptimizeTree(built);
    EXPECT_EQ(shape(t), c.expected) << before;
    // The nesting counter has to be back at 0 once the outermost call returns; a rewrite path that
    // leaves without lowering it would show here.
    EXPECT_EQ(ast.optNesting, 0);
    astDeleteTree(t);
  }
}

// Chains of one operator, n operands long, as the parser builds them.
struct ChainCase {
  // build receives the number of operands, so the same expression can be made in two lengths and
  // the work compared.
  const char* what;
  AstNode* (*build)(Vars&, int);
};

using Operand = AstNode* (*)(Vars&, int);

// Builds ((o0 op o1) op o2) and so on: n operands and n - 1 operators, nested to the left. The
// operand function is given the position and decides between variable and constant. n must be at
// least 1.
AstNode* leftChain(Vars& v, int n, int64_t op, Operand operand) {
  AstNode* t = operand(v, 0);
  for (int i = 1; i < n; i++) t = bop(op, t, operand(v, i));
  return t;
}

AstNode* onlyX(Vars& v, int) { return v.x.var(); }
// Odd positions are constants equal to their position and even ones are X, so the chain reads x,
// 1, x, 3, x, 5. The constants lie apart and have to be moved past the variables before they can
// be combined.
AstNode* xAndCounts(Vars& v, int i) { return i % 2 ? k(i) : v.x.var(); }
AstNode* xAndThrees(Vars& v, int i) { return i % 2 ? k(3) : v.x.var(); }
AstNode* xAndSevens(Vars& v, int i) { return i % 2 ? k(7) : v.x.var(); }
AstNode* xAndOnes(Vars& v, int i) { return i % 2 ? k(1) : v.x.var(); }

// Long chains are where re-association can go wrong: if every level searched the whole chain below
// it for constants, the work would grow with the square of the length. The step counter measures
// this without timing, so the result does not depend on the machine.
TEST_F(TreeTest, OptimiserWorkGrowsLinearlyWithChainLength) {
  const ChainCase cases[] = {
      {"x + x + ...", [](Vars& v, int n) { return leftChain(v, n, AST_OP_ADD, onlyX); }},
      {"x + 1 + x + 3 ...", [](Vars& v, int n) { return leftChain(v, n, AST_OP_ADD, xAndCounts); }},
      {"x - 1 - x - 3 ...", [](Vars& v, int n) { return leftChain(v, n, AST_OP_SUB, xAndCounts); }},
      {"x * x * ...", [](Vars& v, int n) { return leftChain(v, n, AST_OP_MUL, onlyX); }},
      {"x * 3 * x * 3 ...", [](Vars& v, int n) { return leftChain(v, n, AST_OP_MUL, xAndThrees); }},
      {"x and 7 and x ...", [](Vars& v, int n) { return leftChain(v, n, AST_OP_AND, xAndSevens); }},
      {"x = 1 = x ...", [](Vars& v, int n) { return leftChain(v, n, AST_OP_EQ, xAndOnes); }},
      {"arr(x + 1 + x + 3 ...)",
       [](Vars& v, int n) { return astNewIdx(v.arr.var(), leftChain(v, n, AST_OP_ADD, xAndCounts)); }},
      {"(x + 1) * 3 + x ...",
       [](Vars& v, int n) {
         AstNode* t = v.x.var();
         // Alternates two forms, so multiplication over a sum has to be distributed at many
         // levels. For n = 3 the tree is ((x + 1) * 3) + x.
         for (int i = 1; i < n; i++)
           t = i % 2 ? bop(AST_OP_MUL, bop(AST_OP_ADD, t, k(1)), k(3)) : bop(AST_OP_ADD, t, v.x.var());
         return t;
       }},
      {"x + (x + (x + ...))",
       [](Vars& v, int n) {
         AstNode* t = v.x.var();
         // Nested to the right, the opposite of leftChain, so re-association has to turn the whole
         // chain round.
         for (int i = 1; i < n; i++) t = bop(AST_OP_ADD, v.x.var(), t);
         return t;
       }},
  };
  // The nodes the rules look at below a node: linear in the length, they grow
  // 8 times from n to 8n operands; quadratic, 64 times.
  auto steps = [](const ChainCase& c, int n) {
    Vars v;
    AstNode* t = c.build(v, n);
    // The counter keeps running from tree to tree, so the work of one tree is the difference
    // between two readings. Building the tree is left out of it.
    int64_t before = ast.optSteps;
    t = astOptimizeTree(t);
    int64_t work = ast.optSteps - before;
    astDeleteTree(t);
    return work;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t small = steps(c, 500);
    int64_t large = steps(c, 4000);
    // From 500 to 4000 operands the length grows 8 times. The limit of 12 leaves room for fixed
    // costs and uneven rules, and is still far below the 64 times of quadratic growth.
    EXPECT_LE(large, 12 * small);
  }
}

// The runtime calls of a rewritten statement, in order.
std::vector<std::string> calls(AstNode* t) {
  // Links are followed left before right, which is the order of execution. The children of a call
  // are not visited, so calls inside its arguments are not listed.
  std::vector<std::string> out;
  auto walk = [&](auto& self, AstNode* n) -> void {
    if (!n) return;
    if (n->cls == AST_NODECLASS_LINK) {
      self(self, n->left);
      self(self, n->right);
      return;
    }
    // An append of a plain variable stores a one-byte text inline, with
    // its tests, jumps and labels around the runtime call.
    if (n->cls == AST_NODECLASS_ASSIGN || n->cls == AST_NODECLASS_BOP || n->cls == AST_NODECLASS_BRANCH ||
        n->cls == AST_NODECLASS_LABEL)
      return;
    // A statement of an unexpected class is listed by its number instead of being skipped, so the
    // comparison fails and shows what it was.
    out.push_back(n->cls == AST_NODECLASS_CALL ? linkName(n) : "class " + std::to_string(n->cls));
  };
  walk(walk, t);
  return out;
}

TEST_F(TreeTest, StringAssignmentsBecomeRuntimeCalls) {
  // calls: C, where an append of a plain variable is tested inline around
  // zq_StrConcatAssign (unoptimised C keeps the tests' temporaries in
  // registers); unoptimised: the one-byte form, which unoptimised C with
  // debug information calls, its temporaries staying in memory.
  struct Case {
    const char* what;
    AstNode* (*value)(FakeVar& s, FakeVar& a, FakeVar& b);
    std::vector<std::string> calls;
    std::vector<std::string> unoptimised;
  };
  // Splitting is allowed while the parts after the first do not read s. With a = "ab" and s = "u",
  // s = a + s must give "abu"; assigning a first would destroy the old s and give "abab". Such
  // values are joined completely and then assigned once.
  const Case cases[] = {
      {"s = a", [](FakeVar&, FakeVar& a, FakeVar&) { return a.var(); }, {"zq_StrAssign"}, {"zq_StrAssign"}},
      {"s = a + b + \"!\": split into assign and appends, the one-character literal as its code",
       [](FakeVar&, FakeVar& a, FakeVar& b) {
         // The tree is (a + b) + "!", so it yields one assignment of a and two appends. The last
         // operand is a literal of one character and is passed as a character code, not as a
         // string.
         return astNewBop(AST_OP_ADD, astNewBop(AST_OP_ADD, a.var(), b.var(), nullptr, 0), astNewStrLiteral("!"),
                          nullptr, 0);
       },
       {"zq_StrAssign", "zq_StrConcatAssign", "zq_StrConcatAssignCode"},
       {"zq_StrAssign", "zq_StrConcatAssignVar", "zq_StrConcatAssignCode"}},
      {"s = s + a: one append",
       [](FakeVar& s, FakeVar& a, FakeVar&) { return astNewBop(AST_OP_ADD, s.var(), a.var(), nullptr, 0); },
       {"zq_StrConcatAssign"},
       {"zq_StrConcatAssignVar"}},
      {"s = s + a + b: each operand appended in turn",
       [](FakeVar& s, FakeVar& a, FakeVar& b) {
         // The right side groups a + b before s is added. As neither reads s, they can be appended
         // one after the other without joining them first.
         return astNewBop(AST_OP_ADD, s.var(), astNewBop(AST_OP_ADD, a.var(), b.var(), nullptr, 0), nullptr, 0);
       },
       {"zq_StrConcatAssign", "zq_StrConcatAssign"},
       {"zq_StrConcatAssignVar", "zq_StrConcatAssignVar"}},
      {"s = a + s: the value reads s, so one assignment of the joined text",
       [](FakeVar& s, FakeVar& a, FakeVar&) { return astNewBop(AST_OP_ADD, a.var(), s.var(), nullptr, 0); },
       {"zq_StrAssign"},
       {"zq_StrAssign"}},
      {"s = s + (a + s): the appended part reads s",
       [](FakeVar& s, FakeVar& a, FakeVar&) {
         // Appending a changes s before its second read. With s = "w" and a = "ab" the answer is
         // "wabw", but step by step it would be "wab" and then "wabwab". One assignment of the
         // joined text avoids that.
         return astNewBop(AST_OP_ADD, s.var(), astNewBop(AST_OP_ADD, a.var(), s.var(), nullptr, 0), nullptr, 0);
       },
       {"zq_StrAssign"},
       {"zq_StrAssign"}},
  };
  struct Build { int64_t level; bool debug; };
  for (const auto& c : cases) {
    // Of the three builds only level 0 with debug information uses the second list of calls. Level
    // 0 without it is included to show that the level by itself does not change the form.
    for (Build build : {Build{2, false}, Build{0, false}, Build{0, true}}) {
      SCOPED_TRACE(std::string(c.what) + " at -O " + std::to_string(build.level) + (build.debug ? " -g" : ""));
      start({true, CFG_BACKEND_GCC});
      // Both options are set after start(), which resets the configuration to its defaults.
      cfgSetOption(CFG_OPT_OPTLEVEL, build.level);
      cfgSetOption(CFG_OPT_DEBUGINFO, build.debug ? -1 : 0);
      FakeVar s(DT_STRING, "S"), a(DT_STRING, "A"), b(DT_STRING, "B");
      AstNode* value = c.value(s, a, b);
      ASSERT_NE(value, nullptr);
      AstNode* t = astOptimizeSelfAssign(astNewAssign(s.var(), value, 0));
      EXPECT_EQ(calls(t), build.level == 0 && build.debug ? c.unoptimised : c.calls);
      astDeleteTree(t);
    }
  }
}

// An assignment such as i = i + 1 can become an operation that writes straight into i. That takes
// a back end with in-place integer operations and a suitable type; a byte keeps its assignment
// even when the capability is there.
TEST_F(TreeTest, InPlaceSelfAssignment) {
  struct Case {
    const char* what;
    Dtype type;
    uint32_t caps;
    bool inPlace;
  };
  const Case cases[] = {
      {"i = i + 1 with in-place integer operations", DT_INTEGER, IRCAP_INTSELFOP, true},
      {"i = i + 1 without them", DT_INTEGER, 0, false},
      {"a byte stays an assignment", DT_BYTE, IRCAP_INTSELFOP, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    irActive().capFlags = c.caps;
    FakeVar i(c.type, "I");
    AstNode* sum = astNewBop(AST_OP_ADD, i.var(), k(1), nullptr, AST_OPOPT_ALLOCRES);
    // The sum is converted back to the type of the variable, as an assignment in the source would
    // be. The rewrite has to see the addition through this conversion, if one was made.
    AstNode* value = astNewConv(c.type, nullptr, sum, 0, nullptr);
    AstNode* t = astOptimizeSelfAssign(astNewAssign(i.var(), value, 0));
    if (c.inPlace) {
      ASSERT_EQ(t->cls, AST_NODECLASS_BOP);
      // The cleared option means that the operator has no separate result: it is stored in its
      // left operand, the variable.
      EXPECT_EQ(t->w2.i & AST_OPOPT_ALLOCRES, 0);
    } else {
      EXPECT_EQ(t->cls, AST_NODECLASS_ASSIGN);
    }
    astDeleteTree(t);
  }
  // A compare-and-branch of equal operands becomes a jump or nothing.
  {
    FakeVar y(DT_INTEGER, "Y");
    Symbol* l = symLookupOrAddLabel("TARGET", 0);
    // y <= y holds for any integer, so the comparison turns into an unconditional jump to the same
    // label. y <> y cannot hold, so nothing is left of it but an empty node.
    AstNode* always = astOptimizeTree(astNewBop(AST_OP_LE, y.var(), y.var(), l, 0));
    ASSERT_EQ(always->cls, AST_NODECLASS_BRANCH);
    EXPECT_EQ(always->w1.i, AST_OP_JMP);
    EXPECT_EQ(always->w3.sym, l);
    astDeleteTree(always);
    AstNode* never = astOptimizeTree(astNewBop(AST_OP_NE, y.var(), y.var(), l, 0));
    EXPECT_EQ(never->cls, AST_NODECLASS_NOP);
    astDeleteTree(never);
  }
  // x = x disappears at the root only.
  FakeVar x(DT_INTEGER, "X");
  AstNode* nop = astOptimizeTree(astNewAssign(x.var(), x.var(), 0));
  EXPECT_EQ(nop->cls, AST_NODECLASS_NOP);
  astDeleteTree(nop);
  // The same assignment below a link is left alone, in contrast to the one at the root above.
  AstNode* linked = astOptimizeTree(astNewLink(astNewAssign(x.var(), x.var(), 0), astNewNop(), 0));
  EXPECT_EQ(linked->left->cls, AST_NODECLASS_ASSIGN);
  astDeleteTree(linked);
}

}  // namespace

namespace {

// ---- jumps across declarations ---------------------------------------------

Symbol* declare(const char* text, Dtype dtype, int64_t serial) {
  // The serial is set before the symbol is added so that the declaration is stamped with this
  // position. The jump check compares such positions, so a test can lay out jump, declaration and
  // label by choosing numbers instead of parsing source.
  symCtx().blockSerial = serial;
  return symAddVariable(text, nullptr, dtype, nullptr, symCalcLen(dtype, nullptr), 0, nullptr, 0, 0);
}

Symbol* defineLabel(const char* text, int64_t serial) {
  // The label takes its position from the serial in the same way. Its node is also appended to the
  // open procedure, so that it really stands in the body.
  symCtx().blockSerial = serial;
  Symbol* l = symLookupOrAddLabel(text, SYM_LABEL_DEFINE);
  astAppendStatement(astNewLabel(l, -1));
  return l;
}

// The jump is at 5, the declaration at 6 and the label at 7, so the jump enters the variable's
// range without running its declaration. For a string this is an error, for an integer a warning,
// and for an integer declared without initialisation nothing is printed.
TEST_F(TreeTest, ForwardJumpsOverDeclarations) {
  struct Case {
    const char* what;
    Dtype type;
    uint64_t stats;
    const char* diag;  // "" for none
  };
  const Case cases[] = {
      {"over a string", DT_STRING, 0, "error 105:"},
      {"over an integer", DT_INTEGER, 0, "warning 14"},
      {"over an integer declared without initialisation", DT_INTEGER, 0x800, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start({true, CFG_BACKEND_GCC});
    symCtx().blockSerial = 5;
    // The label is looked up without being defined, since at this point of the program it lies
    // ahead. The jump is recorded and judged later by astCheckScopeBreaks.
    astNewScopeBreak(symLookupOrAddLabel("L", 0));
    Symbol* v = declare("V", c.type, 6);
    v->stats |= c.stats;
    defineLabel("L", 7);
    // Closes the procedure's range by hand at 8, past the label, because astProcEnd is not called
    // before the check.
    ast.curProc->w3.i = 8;
    int ok = 0;
    std::string out = diagnosticsOf([&] { ok = astCheckScopeBreaks(ast.curProc); });
    // The check returns nonzero even for the string, where it prints an error. Zero is kept for a
    // jump that cannot be resolved, as in the next test, so the return value alone does not tell
    // whether anything was reported.
    EXPECT_NE(ok, 0);
    if (*c.diag) {
      EXPECT_NE(out.find(c.diag), std::string::npos) << out;
      const char* text = c.type == DT_STRING ? ", to label: L, local string: V" : ", to label: L, variable: V";
      EXPECT_NE(out.find(text), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(TreeTest, JumpToAForeignOrUndefinedLabelIsRefused) {
  // This label is marked as defined but belongs to no procedure or symbol list: all its other
  // fields are zero. The check must refuse it with error 104 and return 0.
  Symbol foreign;
  std::memset(&foreign, 0, sizeof foreign);
  foreign.symClass = SYM_LABEL;
  foreign.name = const_cast<char*>("ELSEWHERE");
  foreign.lbl.defined = -1;
  astNewScopeBreak(&foreign);
  ast.curProc->w3.i = symCtx().blockSerial;
  int ok = -1;
  std::string out = diagnosticsOf([&] { ok = astCheckScopeBreaks(ast.curProc); });
  EXPECT_EQ(ok, 0);
  EXPECT_NE(out.find("error 104:"), std::string::npos) << out;
  EXPECT_NE(out.find("to label: ELSEWHERE"), std::string::npos) << out;
}

// Jumping back to TOP runs the declarations again, so what was declared between the label (5) and
// the jump (7) has to be destroyed first. The string S gets a call; the integer N needs none.
TEST_F(TreeTest, BackwardJumpDestroysWhatItJumpsBackOver) {
  defineLabel("TOP", 5);
  declare("S", DT_STRING, 6);
  declare("N", DT_INTEGER, 6);
  symCtx().blockSerial = 7;
  AstNode* br = astNewScopeBreak(symLookupOrAddLabel("TOP", 0));
  // The record of the jump keeps the branch node itself, and the destroying call is inserted
  // directly in front of it, which is why the test looks at prev.
  AstNode* jump = br->w5.node;
  ast.curProc->w3.i = 8;
  EXPECT_NE(astCheckScopeBreaks(ast.curProc), 0);
  ASSERT_NE(jump->prev, nullptr);
  ASSERT_EQ(jump->prev->cls, AST_NODECLASS_CALL);
  EXPECT_EQ(linkName(jump->prev), "zq_StrDelete");
}

TEST_F(TreeTest, ScopesNestAndRestoreTheirContext) {
  AstNode* outer = astScopeBegin();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(ast.curScope, outer);
  Symbol* s = symAddVariable("S", nullptr, DT_STRING, nullptr, symCalcLen(DT_STRING, nullptr), 0, nullptr, 0, 0);
  // A variable declared inside a scope goes into the member list of that scope, not into the
  // procedure's. This is how astScopeEnd finds what to destroy.
  EXPECT_EQ(s->list, &outer->sym->scp.memberList);
  AstNode* inner = astScopeBegin();
  EXPECT_EQ(symCtx().scopeLevel, 2);
  astScopeEnd(inner);
  astScopeEnd(outer);
  EXPECT_EQ(ast.curScope, ast.curProc);
  EXPECT_EQ(symCtx().scopeLevel, 0);
  EXPECT_EQ(symCtx().currentScopeSym, mainProc);
  // The two fields hold where a scope begins and ends. The inner range must lie strictly inside
  // the outer one, since the jump check decides by these numbers which scopes a jump leaves.
  EXPECT_LT(outer->w2.i, inner->w2.i);
  EXPECT_GT(outer->w3.i, inner->w3.i);
  // The string is destroyed when its scope ends: its delete stands just
  // before the outer SCOPEEND.
  AstNode* last = ast.curProc->right;
  ASSERT_EQ(last->cls, AST_NODECLASS_SCOPEEND);
  ASSERT_EQ(last->prev->cls, AST_NODECLASS_CALL);
  EXPECT_EQ(linkName(last->prev), "zq_StrDelete");
}

TEST_F(TreeTest, ScopeLevelsAreLimited) {
  // Opens scopes without closing any until the null that marks the limit: 128 succeed and the next
  // one is refused. They are left open for the module's end to discard.
  int opened = 0;
  while (astScopeBegin()) opened++;
  EXPECT_EQ(opened, 128);
}

// ---- ready-made trees --------------------------------------------------------

TEST_F(TreeTest, CounterSteps) {
  FakeVar p(DT_LONG + DT_PTR_STEP, "P"), i(DT_INTEGER, "I");
  // The counter's step is scaled like pointer arithmetic: P points to four-byte LONGs, so a step
  // of 1 adds 4 bytes.
  AstNode* inc = astBuildVarInc(&p.sym, 1);
  ASSERT_NE(inc, nullptr);
  ASSERT_EQ(inc->cls, AST_NODECLASS_ASSIGN);
  EXPECT_EQ(shape(inc->right), "(+ P 4)");
  astDeleteTree(inc);
  // A step of 0 still gives a complete assignment. Dropping the + 0 is the optimiser's work, and
  // it has not run on this tree.
  AstNode* zero = astBuildVarInc(&i.sym, 0);
  ASSERT_EQ(zero->cls, AST_NODECLASS_ASSIGN);
  // The binary constructor keeps a subtraction of a constant as an addition.
  EXPECT_EQ(shape(zero->right), "(+ I 0)");
  astDeleteTree(zero);
}

// The bounds of an array of fixed size are read without a runtime call. The rows cover two real
// dimensions, 1 TO 10 and -2 TO 2, and the numbers just outside.
TEST_F(TreeTest, CompileTimeArrayBounds) {
  ArrayDimension dims[] = {{1, 10}, {-2, 2}};
  Symbol* a = symAddVariable("ARR", nullptr, DT_INTEGER, nullptr, 8, 2, dims, 0, 0);
  ASSERT_NE(a, nullptr);
  struct Case {
    int64_t dim;
    bool lbound;
    int64_t value;
  };
  // Dimension 0 asks about the dimensions themselves and answers 1 and 2, the first and last
  // dimension number. Dimension 3 does not exist and answers 0 and -1, an empty range, so a loop
  // from lower to upper bound would not run.
  const Case cases[] = {{1, true, 1}, {1, false, 10}, {2, true, -2}, {2, false, 2},
                        {0, true, 1}, {0, false, 2},  {3, true, 0},  {3, false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dim) + (c.lbound ? " lbound" : " ubound"));
    AstNode* var = astNewVar(a, 0, DT_NOTYPE, nullptr);
    AstNode* dim = constInt(c.dim);
    AstNode* r = astFoldArrayBound(var, dim, c.lbound);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->w1.i, c.value);
    // The fold does not take over the nodes it is given: the variable, the dimension and the
    // result are freed separately.
    for (AstNode* n : {var, dim, r}) astDeleteTree(n);
  }
}

}  // namespace

namespace {

// ---- prologues, epilogues and global objects --------------------------------

// The symbols of the first argument of each CALL among the statements
// appended after mark.
std::vector<std::string> deletedAfter(AstNode* mark) {
  std::vector<std::string> out;
  // With a null mark the walk starts at the first statement of the current procedure, which is how
  // the parser tests use it. Calls nested inside other statements are not seen.
  for (AstNode* s = mark ? mark->next : ast.curProc->left; s; s = s->next) {
    if (s->cls != AST_NODECLASS_CALL) continue;
    AstNode* arg = nullptr;
    // The arguments are chained through right, with their values on the left. A value is followed
    // down its left children until a variable turns up, which gets past an address-of or a
    // conversion; if the first argument holds none, the next one is tried.
    for (AstNode* a = s->right; a && !arg; a = a->right) {
      arg = a->left;
      while (arg && arg->cls != AST_NODECLASS_VAR) arg = arg->left;
    }
    out.push_back(linkName(s) + " " + (arg ? name(arg->sym) : "?"));
  }
  return out;
}

// Destruction runs from the tail of the list to its head, so B goes before A. N has nothing to
// destroy, and KEPT is static, so it has to survive the end of the procedure.
TEST_F(TreeTest, LocalsAreDestroyedLastDeclaredFirst) {
  Symbol* a = symAddVariable("A", nullptr, DT_STRING, nullptr, symCalcLen(DT_STRING, nullptr), 0, nullptr, 0, 0);
  Symbol* n = symAddVariable("N", nullptr, DT_INTEGER, nullptr, 8, 0, nullptr, 0, 0);
  Symbol* b = symAddVariable("B", nullptr, DT_STRING, nullptr, symCalcLen(DT_STRING, nullptr), 0, nullptr, 0, 0);
  Symbol* kept = symAddVariable("KEPT", nullptr, DT_STRING, nullptr, symCalcLen(DT_STRING, nullptr), 0, nullptr,
                                SYM_ATTRIB_STATIC, 0);
  ASSERT_TRUE(a && n && b && kept);
  // Remembers the last statement so that only what the call below appends is examined.
  AstNode* mark = ast.curProc->right;
  astScopeDestroyLocals(symGlobalList()->tail);
  EXPECT_EQ(deletedAfter(mark), (std::vector<std::string>{"zq_StrDelete B", "zq_StrDelete A"}));
}

TEST_F(TreeTest, GlobalObjectsGetADestructorProcedureOnlyWhenNeeded) {
  // With no global objects registered the call must add no procedure; the tail of the procedure
  // list is still the module-level one.
  astBuildGlobalCtorDtorProcs();
  EXPECT_EQ(ast.procTail, ast.curProc) << "no procedure without global objects";

  Symbol* first = symAddVariable("FIRST", nullptr, DT_STRING, nullptr, 24, 1, nullptr, SYM_ATTRIB_DYNAMIC, 0);
  Symbol* second = symAddVariable("SECOND", nullptr, DT_STRING, nullptr, 24, 1, nullptr, SYM_ATTRIB_DYNAMIC, 0);
  ASSERT_TRUE(first && second);
  // A null initialiser means there is nothing to construct, only to destroy: the constructor count
  // stays 0 while the destructor count rises to 2.
  astAddGlobalInstance(first, nullptr, -1);
  astAddGlobalInstance(second, nullptr, -1);
  EXPECT_TRUE(first->stats & SYM_STATS_GLOBALINSTANCE);
  EXPECT_EQ(ast.globCtorCount, 0);
  EXPECT_EQ(ast.globDtorCount, 2);

  // Built as the module-level procedure ends: destroyed in reverse order.
  AstNode* dtorNode = nullptr;
  symCtx().blockSerial = 1;
  AstNode* before = ast.procTail;
  astBuildGlobalCtorDtorProcs();
  // The generated procedure is found by its alias, since astBuildGlobalCtorDtorProcs does not hand
  // it back here.
  for (AstNode* p = ast.procHead; p; p = p->next)
    if (p->sym && p->sym->alias && std::string(p->sym->alias) == "_GLOBAL__D") dtorNode = p;
  ASSERT_NE(dtorNode, nullptr);
  EXPECT_NE(dtorNode, before);
  EXPECT_TRUE(dtorNode->sym->stats & SYM_STATS_MODDTOR);
  std::vector<std::string> erased;
  for (AstNode* s = dtorNode->left; s; s = s->next)
    if (s->cls == AST_NODECLASS_CALL) erased.push_back(linkName(s));
  ASSERT_EQ(erased.size(), 2u);
}

}  // namespace

namespace {

// Opens and closes a function by hand, without a parser. astProcBegin has to make a local variable
// for each parameter and mark it by value or by reference, and astProcEnd has to finish the body
// with the load of the result.
TEST_F(TreeTest, ProcedureBodiesGetParameterVariablesAndTheResultLoad) {
  Symbol* fn = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "TWICE", "TWICE", DT_LONG, nullptr,
                      SYM_ATTRIB_PRIVATE, 0);
  // The list's owner is set by hand before any parameter is added, as nothing else in this test
  // does it.
  fn->proc.paramList.owner = fn;
  fn->proc.callConv = CALLCONV_CDECL;
  const char* names[] = {"A", "B"};
  Symbol* params[2];
  for (int i = 0; i < 2; i++) {
    params[i] = symNew(0, nullptr, &fn->proc.paramList, nullptr, SYM_PARAM, names[i], nullptr, DT_LONG, nullptr, 0, 0);
    params[i]->parent = fn;
    params[i]->param.paramMode = i == 0 ? PARAM_BYVAL : PARAM_BYREF;
    // The count is kept beside the list and has to be raised for every parameter added.
    fn->proc.paramCount++;
  }
  AstNode* node = astProcBegin(fn, 0);
  ASSERT_NE(node, nullptr);
  for (Symbol* p : params) {
    ASSERT_NE(p->param.paramVar, nullptr);
    EXPECT_STREQ(p->param.paramVar->name, p->name);
  }
  EXPECT_TRUE(params[0]->param.paramVar->attrib & SYM_ATTRIB_PARAMVAR_BYVAL);
  EXPECT_TRUE(params[1]->param.paramVar->attrib & SYM_ATTRIB_PARAMVAR_BYREF);
  Symbol* result = symProcGetResultVar(fn);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(astProcEnd(0), -1);
  // The body ends with the load of the result after the exit label.
  AstNode* last = node->right;
  ASSERT_EQ(last->cls, AST_NODECLASS_LOAD);
  ASSERT_NE(last->left, nullptr);
  EXPECT_EQ(last->left->sym, result);
  // The exit label stands directly before the load, so a path that leaves the function early by
  // jumping to the label still loads the result.
  EXPECT_EQ(last->prev->cls, AST_NODECLASS_LABEL);
}

}  // namespace

namespace {

// Three members share offset 8 and the same stats bit, with sizes of 1, 8 and 4 bytes. One clear
// of 8 bytes, the longest, covers them all; a clear for each member would write the same memory
// several times.
TEST_F(TreeTest, UnionMembersAreClearedWithOneBlockClearOfTheLargestExtent) {
  FakeVar self(DT_STRUCT, "THIS");
  struct Member {
    const char* name;
    Dtype dtype;
    int64_t offset;
    uint64_t stats;
  };
  const Member members[] = {{"B", DT_BYTE, 8, 0x1000000}, {"D", DT_DOUBLE, 8, 0x1000000},
                            {"L", DT_LONG, 8, 0x1000000}, {"AFTER", DT_LONG, 16, 0}};
  Symbol fields[4];
  for (int i = 0; i < 4; i++) {
    std::memset(&fields[i], 0, sizeof(Symbol));
    fields[i].symClass = SYM_FIELD;
    fields[i].name = const_cast<char*>(members[i].name);
    fields[i].dtype = members[i].dtype;
    fields[i].offset = members[i].offset;
    fields[i].length = symCalcLen(members[i].dtype, nullptr);
    fields[i].stats = members[i].stats;
    fields[i].var.elements = 1;
    // The fields are chained in both directions by hand, as the members of a real type would be,
    // since the function walks from one to the next.
    if (i > 0) {
      fields[i].prev = &fields[i - 1];
      fields[i - 1].next = &fields[i];
    }
  }
  Symbol* next = nullptr;
  AstNode* clear = astBuildUnionClear(&self.sym, &fields[0], &next);
  ASSERT_NE(clear, nullptr);
  // The first field after the group is handed back so that the caller can go on from there. AFTER
  // lies at offset 16 and lacks the bit, so it is not part of the clear.
  EXPECT_EQ(next, &fields[3]);
  ASSERT_EQ(clear->cls, AST_NODECLASS_MEM);
  EXPECT_EQ(clear->w2.i, AST_OP_MEMCLEAR);
  ASSERT_TRUE(isConstNode(clear->right));
  EXPECT_EQ(clear->right->w1.i, 8);
  astDeleteTree(clear);
}

}  // namespace

// ---- strings through the C back end and the runtime --------------------------

namespace {

// Joins, appends and aliased joins of module strings, run against the
// runtime library: every statement must leave the text its source says.
TEST(AstTreeCBackEnd, StringAssignmentsGiveTheRightText) {
  std::string base = testTempPath("zqc_tree", "");
  // The check comes before the module is started, so a skipped test leaves nothing open.
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c"));
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", DT_ANY, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  // Opens MODMAIN as the module-level procedure; the statements appended below become its body,
  // and the harness calls it as a C function.
  astProcBegin(mainProc, -1);
  rtlInit();

  auto shared = [](const char* text) {
    // Shared and public, so the strings get external names that the harness can reach.
    return symAddVariable(text, nullptr, DT_STRING, nullptr, symCalcLen(DT_STRING, nullptr), 0, nullptr,
                          SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol *a = shared("A"), *b = shared("B"), *c = shared("C"), *s = shared("S"), *t = shared("T"),
         *u = shared("U"), *v = shared("V"), *w = shared("W");
  auto var = [](Symbol* sym) { return astNewVar(sym, 0, DT_NOTYPE, nullptr); };
  auto add = [](AstNode* l, AstNode* r) { return astNewBop(AST_OP_ADD, l, r, nullptr, 0); };
  auto let = [&](Symbol* dst, AstNode* value) {
    // A fatal assertion leaves just the function it stands in, here this lambda. A value that did
    // not build is reported and its statement is missing, but the test carries on.
    ASSERT_NE(value, nullptr);
    AstNode* tree = astNewAssign(var(dst), value, 0);
    ASSERT_NE(tree, nullptr);
    astAppendStatement(tree);
  };
  let(a, astNewStrLiteral("ab"));
  let(b, astNewStrLiteral("cd"));
  let(c, astNewStrLiteral("e"));
  let(s, add(add(var(a), var(b)), var(c)));        // S = A + B + C
  let(t, astNewStrLiteral("x"));
  // T takes the value S has at this moment, "abcde". S is doubled further down, so the order of
  // these statements matters for the expected output.
  let(t, add(var(t), var(s)));                     // T = T + S
  let(u, astNewStrLiteral("u"));
  let(u, add(var(a), var(u)));                     // U = A + U
  let(v, astNewBop(AST_OP_CONCAT, astNewBop(AST_OP_CONCAT, astNewStrLiteral("x"),
                                            astNewConstInt(5, DT_INTEGER, nullptr), nullptr, 0),
                   astNewConstFloat(2.5, DT_DOUBLE), nullptr, 0));  // V = "x" & 5 & 2.5
  let(w, astNewStrLiteral("w"));
  let(w, add(var(w), add(var(a), var(w))));        // W = W + (A + W)
  let(s, add(var(s), var(s)));                     // S = S + S
  // Conditional expressions: R = IIF(X > 1, A, "zz"), Q = IIF(X < 1, A, "zz"),
  // D = IIF(X > 1, 1, 2.5)
  Symbol* r = shared("R");
  Symbol* q = shared("Q");
  Symbol* x = symAddVariable("X", nullptr, DT_LONG, nullptr, 4, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  Symbol* d =
      symAddVariable("D", nullptr, DT_DOUBLE, nullptr, 8, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  // The comparison is asked for as a value, and a new tree is made on each call because every
  // conditional uses up its condition.
  auto cmp = [&](int64_t op) {
    return astNewBop(op, var(x), astNewConstInt(1, DT_INTEGER, nullptr), nullptr, AST_OPOPT_ALLOCRES);
  };
  let(x, astNewConstInt(5, DT_INTEGER, nullptr));
  let(r, astNewIif(cmp(AST_OP_GT), var(a), 0, astNewStrLiteral("zz"), 0));
  let(q, astNewIif(cmp(AST_OP_LT), var(a), 0, astNewStrLiteral("zz"), 0));
  let(d, astNewIif(cmp(AST_OP_GT), astNewConstInt(1, DT_INTEGER, nullptr), 0, astNewConstFloat(2.5, DT_DOUBLE), 0));
  // E = X > 1 ANDALSO X < 10, F = X < 1 ORELSE X = 7
  Symbol* e = symAddVariable("E", nullptr, DT_LONG, nullptr, 4, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  Symbol* f = symAddVariable("F", nullptr, DT_LONG, nullptr, 4, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  auto cmpWith = [&](int64_t op, int64_t k) {
    return astNewBop(op, var(x), astNewConstInt(k, DT_INTEGER, nullptr), nullptr, AST_OPOPT_ALLOCRES);
  };
  // Both operands are truth values, so the result is -1 or 0. With X = 5, E is -1 since 5 > 1 and
  // 5 < 10, and F is 0 since neither 5 < 1 nor 5 = 7 holds.
  let(e, astNewBop(AST_OP_ANDALSO, cmpWith(AST_OP_GT, 1), cmpWith(AST_OP_LT, 10), nullptr, 0));
  let(f, astNewBop(AST_OP_ORELSE, cmpWith(AST_OP_LT, 1), cmpWith(AST_OP_EQ, 7), nullptr, 0));
  EXPECT_EQ(astProcEnd(0), -1);
  // The procedure has to be closed and the back end finished before the file is read or compiled;
  // until then the C text is not complete. The text is read back just to be shown when a check
  // fails.
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  harness << "#include <stdio.h>\n#include <stdint.h>\n"
             "typedef struct { char* data; intptr_t len; intptr_t size; } S_;\n"
             "extern S_ A __asm__(\"A$\"), B __asm__(\"B$\"), C __asm__(\"C$\"), S __asm__(\"S$\"), T __asm__(\"T$\"), U __asm__(\"U$\"), V __asm__(\"V$\"), W __asm__(\"W$\"), R __asm__(\"R$\"), Q __asm__(\"Q$\"); extern double D __asm__(\"D$\"); extern int E __asm__(\"E$\"), F __asm__(\"F$\");\n"
             "void MODMAIN(void);\n"
             "static void show(S_* s) { printf(\"%.*s|\", (int)s->len, s->data ? s->data : \"\"); }\n"
             "int main(void) { MODMAIN(); show(&S); show(&T); show(&U); show(&V); show(&W); show(&R); show(&Q);"
             " printf(\"%g %d %d\\n\", D, E, F);"
             " return 0; }\n";
  // Closed explicitly so that the whole harness is on disk when the compiler runs.
  harness.close();
  HarnessRun run = runWithHarness(base, {runtimeArchive(), "-lm", "-lpthread"});
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  // S is "abcde" doubled, T is "x" and the earlier S, U is "ab" before the old "u", and W reads
  // its old value twice. X is 5, so R takes "ab", Q takes "zz" and D takes 1, printed by %g
  // without decimals.
  EXPECT_EQ(run.output, "abcdeabcde|xabcde|abu|x52.5|wabw|ab|zz|1 -1 0\n") << text;
  removeHarnessFiles(base);
  rtlEnd();
  endCModule();
}

}  // namespace

namespace {

// A public function with two parameters lowers at its end: its parameter
// and result variables, the result load and the result's declaration reach
// the C back end, and the program computes with it.
TEST(AstTreeCBackEnd, FunctionBodyReturnsItsResult) {
  std::string base = testTempPath("zqc_tree_fn", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c"));
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", DT_ANY, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();

  Symbol* fn = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "AXPB", "AXPB", DT_LONG, nullptr,
                      SYM_ATTRIB_PUBLIC, 0);
  fn->proc.paramList.owner = fn;
  fn->proc.callConv = CALLCONV_CDECL;
  fn->proc.realDtype = DT_LONG;
  Symbol* params[2];
  const char* names[] = {"A", "B"};
  for (int i = 0; i < 2; i++) {
    params[i] = symNew(0, nullptr, &fn->proc.paramList, nullptr, SYM_PARAM, names[i], nullptr, DT_LONG, nullptr, 0, 0);
    params[i]->parent = fn;
    // Both parameters are passed by value, matching the int arguments in the harness's
    // declaration; a LONG is four bytes, like int there.
    params[i]->param.paramMode = PARAM_BYVAL;
    fn->proc.paramCount++;
  }
  astProcBegin(fn, 0);
  auto var = [](Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); };
  // AXPB = A * 3 + B
  AstNode* value = astNewBop(AST_OP_ADD,
                             astNewBop(AST_OP_MUL, var(params[0]->param.paramVar),
                                       astNewConstInt(3, DT_INTEGER, nullptr), nullptr, AST_OPOPT_ALLOCRES),
                             var(params[1]->param.paramVar), nullptr, AST_OPOPT_ALLOCRES);
  // The result is assigned through the function's result variable; the load that returns it is
  // added by astProcEnd.
  astAppendStatement(astNewAssign(var(symProcGetResultVar(fn)), value, 0));
  // AXPB = AXPB + 1, written in place where the back end can
  AstNode* inc = astNewBop(AST_OP_ADD, var(symProcGetResultVar(fn)), astNewConstInt(1, DT_INTEGER, nullptr), nullptr,
                           AST_OPOPT_ALLOCRES);
  astAppendStatement(astNewAssign(var(symProcGetResultVar(fn)), inc, 0));
  // The first call closes AXPB and the second MODMAIN, which was opened before it. Both must be
  // closed for the C file to be complete.
  EXPECT_EQ(astProcEnd(0), -1);
  EXPECT_EQ(astProcEnd(0), -1);
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  harness << "#include <stdio.h>\nint AXPB(int, int);\n"
             "int main(void) { printf(\"%d\\n\", AXPB(14, 5)); return 0; }\n";
  harness.close();
  // No runtime library is linked, as this module does integer arithmetic only.
  HarnessRun run = runWithHarness(base);
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  // AXPB(14, 5) is 14 * 3 + 5 = 47, and the second statement adds 1.
  EXPECT_EQ(run.output, "48\n") << text;
  removeHarnessFiles(base);
  rtlEnd();
  endCModule();
}

}  // namespace

namespace {

TEST_F(TreeTest, OptimiserRewritesPerTarget) {
  struct Case {
    const char* what;
    Target target;
    Dtype xType;
    int64_t op;
    const char* expected;
  };
  const Case cases[] = {
      {"x \\ 8 for a 32-bit INTEGER", {false, CFG_BACKEND_GCC}, DT_INTEGER, AST_OP_INTDIV,
       "(SHR (+ X (AND (SHR X 31) 7)) 3)"},
      {"x \\ 8 for a 64-bit INTEGER", {true, CFG_BACKEND_GCC}, DT_INTEGER, AST_OP_INTDIV,
       "(SHR (+ X (AND (SHR X 63) 7)) 3)"},
      {"x * 8 for a LONGINT on 32 bits", {false, CFG_BACKEND_GCC}, DT_LONGINT, AST_OP_MUL, "(SHL X 3)"},
      {"f * x keeps the integer operand in memory for the x87 unit", {false, CFG_BACKEND_GAS}, DT_INTEGER, AST_OP_MUL,
       "(* F X)"},
      {"f * x converts on other back ends", {false, CFG_BACKEND_GCC}, DT_INTEGER, AST_OP_MUL, "(* F cv(X))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.target);
    FakeVar x(c.xType, "X"), f(DT_DOUBLE, "F");
    // The row's title decides which tree is built: one that begins with "f *" gives f op x, and
    // the others give x op 8. Changing a title can therefore change what the row tests.
    AstNode* t = std::string(c.what).rfind("f *", 0) == 0
                     ? astNewBop(c.op, f.var(), x.var(), nullptr, AST_OPOPT_ALLOCRES)
                     : astNewBop(c.op, x.var(), constInt(8), nullptr, AST_OPOPT_ALLOCRES);
    ASSERT_NE(t, nullptr);
    t = astOptimizeTree(t);
    EXPECT_EQ(shape(t), c.expected);
    astDeleteTree(t);
  }
}

}  // namespace

namespace {

TEST_F(TreeTest, DereferencingAnyPointerTwiceIsAnIncompleteType) {
  // Two pointer steps above ANY: the first dereference gives a pointer to ANY, and the second
  // gives ANY itself, which has no size and cannot be read.
  FakeVar p(DT_ANY + 2 * DT_PTR_STEP, "P");
  AstNode* t = nullptr;
  std::string out = diagnosticsOf([&] { t = astBuildMultiDeref(2, p.var(), p.sym.dtype, nullptr); });
  EXPECT_NE(out.find("error 71:"), std::string::npos) << out;
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->cls, AST_NODECLASS_DEREF);
  // After the error the tree is still built, as a dereference of BYTE, so the caller has a usable
  // node and can go on.
  EXPECT_EQ(dtypeBasePtr(t->dtype), Dtype{DT_BYTE});
  astDeleteTree(t);
  FakeVar n(DT_INTEGER, "N");
  out = diagnosticsOf([&] { t = astBuildMultiDeref(1, n.var(), DT_INTEGER, nullptr); });
  EXPECT_NE(out.find("error 28:"), std::string::npos) << out;
  astDeleteTree(t);
}

}  // namespace

// ---- jumps over declarations, through the parser ---------------------------

namespace {

// GOTO label, as the jump statement parser builds it.
int gotoStandIn(TokenId) {
  // Steps past the keyword to the label. The label is looked up before the second step, because
  // moving on replaces the token text.
  lexAdvance(0);
  Symbol* label = symLookupOrAddLabel(lexTokenText(), 0);
  lexAdvance(0);
  if (label) astNewScopeBreak(label);
  return -1;
}

// Runs real source text through the lexer and parser, where the tests above set the positions by
// hand. The body stays open after check(), so a test can look at the statements it produced.
class ParsedJumpTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  // Parses source as module-level code and runs the jump checks; returns
  // the diagnostics printed.
  std::string check(const std::string& source) {
    // check() may be called several times in a test; the module and source file of the previous
    // call are closed first.
    stop();
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
    cfgSetOption(CFG_OPT_CPU, CFG_CPU_X86_64);
    cfgSetOption(CFG_OPT_LANG, CFG_LANG_ZQ);
    cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
    cfgRefreshTarget();
    cfgRefreshDialect();
    cfgSetOption(CFG_OPT_STACKSIZE, -1);
    static constexpr int32_t literalTypes[8] = {8, 8, 9, 8, 9, 8, 9, 16};
    for (int i = 0; i < 8; ++i) cfgEnv.literalTypes[i] = literalTypes[i];
    cfgEnv.sourceName = "t.bas";
    // The handler tables are global and may hold entries from other tests. They are emptied before
    // the subsystems install their own.
    lexHooks = {};
    parseStmtHandlers = {};
    parseCompoundHandlers = {};
    drvInstallSubsystems();
    path = testTempPath("ast_tree_test", "jumps.bas");
    // On failure the returned text matches no expectation, so the test fails visibly. started is
    // still false, so stop() does not try to close a module that was not opened.
    if (!openSourceText(path, source)) return "<cannot open>";
    startParseModule();
    parseBuiltinRegisterStmt(TK_GOTO, gotoStandIn);
    astProcBegin(newMainProc(), -1);
    // Set before parsing, so that the module is closed and the file removed however the parse
    // goes.
    started = true;
    return diagnosticsOf([] {
      parseSourceFile();
      ast.curProc->w3.i = symCtx().blockSerial;  // as the body's end records it
      astCheckScopeBreaks(ast.curProc);
    });
  }

  void stop() {
    if (!started) return;
    endParseModule();
    closeSourceFile();
    // The source file is closed before it is removed from the temporary directory.
    std::remove(path.c_str());
    started = false;
  }

  std::string path;
  bool started = false;
};

// A jump is reported when it passes a declaration whose variable is still visible at the label.
// One declared before the jump was not skipped, and one declared inside a nested block that ends
// before the label is out of reach there, so neither gives a diagnostic. An initialiser of ANY
// silences the warning for an integer.
TEST_F(ParsedJumpTest, ForwardJumpsInOneScopeSeeTheDeclarationsTheySkip) {
  struct Case {
    const char* body;  // inside a block, whose variables are locals
    const char* diag;  // a fragment of the diagnostics, or "" for none
  };
  const Case cases[] = {
      {"GOTO over\nDIM s AS STRING = \"x\"\nover:\n", "error 105:"},
      {"GOTO over : DIM s AS STRING = \"x\"\nover:\n", "to label: OVER, local string: S"},
      {"GOTO over\nDIM n AS INTEGER = 5\nover:\n", "warning 14"},
      {"GOTO over\nDIM n AS INTEGER = 5\nover: n = 1\n", "to label: OVER, variable: N"},
      {"GOTO over\nDIM n AS INTEGER = ANY\nover:\n", ""},
      {"DIM s AS STRING = \"x\"\nGOTO over\nover:\n", ""},
      {"GOTO over\nIF 1 THEN\nDIM s AS STRING = \"x\"\nEND IF\nover:\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // The body is wrapped in a block so that its variables are locals of a scope and not of the
    // module.
    std::string out = check(std::string("IF 1 THEN\n") + c.body + "END IF\n");
    if (*c.diag)
      EXPECT_NE(out.find(c.diag), std::string::npos) << out;
    else
      EXPECT_EQ(out, "");
  }
}

TEST_F(ParsedJumpTest, ExitFromNestedBlocksDestroysWhatItLeaves) {
  EXPECT_EQ(check("DO\nDIM a AS STRING = \"a\"\nIF 1 THEN\nDIM b AS STRING = \"b\"\nEXIT DO\n"
                  "DIM c AS STRING = \"c\"\nEND IF\nLOOP\n"),
            "");
  // The jump destroys the inner block's string, then the outer one's; c is
  // declared after it. Then each block's end destroys its own.
  std::vector<std::string> deletes;
  // Initialising the strings produces calls as well, so only deletions are kept. "zq_StrDelete"
  // and the space after it are 13 characters; what remains is the variable's name.
  for (const auto& c : deletedAfter(nullptr))
    if (c.rfind("zq_StrDelete", 0) == 0) deletes.push_back(c.substr(13));
  // The jump out of the loop gives B and A, the inner block before the outer. The end of the IF
  // block then gives C and B, last declared first, and the end of the loop body gives A. Leaving C
  // out of the first group matters: at the jump it has not been declared.
  EXPECT_EQ(deletes, (std::vector<std::string>{"B", "A", "C", "B", "A"}));
}

TEST_F(ParsedJumpTest, BackwardJumpDestroysTheStringsItJumpsBackOver) {
  EXPECT_EQ(check("IF 1 THEN\nDIM kept AS STRING = \"k\"\ntop: DIM s AS STRING = \"x\"\n"
                  "DIM t AS STRING = \"y\"\nGOTO top\nEND IF\n"),
            "");
  // Before the jump, last declared first; the string declared before the
  // label stays (it is destroyed when its scope ends).
  std::vector<std::string> calls = deletedAfter(nullptr);
  std::vector<std::string> deletes;
  for (const auto& c : calls)
    if (c.rfind("zq_StrDelete", 0) == 0) deletes.push_back(c);
  // T and S appear twice, once before the jump back and once at the end of the block. KEPT appears
  // once, at the end, because the jump does not go back over its declaration.
  EXPECT_EQ(deletes, (std::vector<std::string>{"zq_StrDelete T", "zq_StrDelete S", "zq_StrDelete T",
                                               "zq_StrDelete S", "zq_StrDelete KEPT"}));
}

}  // namespace

// ---- objects of a module through the C back end -----------------------------

namespace {

// A type T whose constructor and destructor are C functions of the harness
// that print which object they were given.
struct TracedType {
  // The symbols belong to the open module and are only referred to here; they are valid until
  // endCModule().
  Symbol* udt = nullptr;
  Symbol* ctor = nullptr;
  Symbol* dtor = nullptr;
};

// Declares a method whose body is in the C harness: it is marked extern, so the module calls it
// and does not define it. Its one parameter is the hidden THIS, passed by reference, which the C
// side sees as a plain pointer.
Symbol* externMethod(Symbol* udt, const char* text, uint64_t pattrib) {
  Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, 0, nullptr,
                     SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC, pattrib | SYM_PATTRIB_METHOD);
  p->proc.callConv = CALLCONV_CDECL;
  p->proc.paramList.owner = p;
  Symbol* self = symNew(0, nullptr, &p->proc.paramList, nullptr, SYM_PARAM, "THIS", nullptr, DT_STRUCT, udt,
                        SYM_ATTRIB_INSTANCEPARAM, 0);
  self->parent = p;
  self->param.paramMode = PARAM_BYREF;
  // Counts THIS. A test that adds a parameter of its own has to raise the count to 2.
  p->proc.paramCount = 1;
  symProcCalcRealResult(p);
  return p;
}

TracedType tracedType() {
  TracedType t;
  t.udt = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "T", nullptr, false, 0, false, 0, 0);
  symUdtAddField(t.udt, "X", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  symUdtEnd(t.udt, false);
  UdtExtension* ext = symUdtGetExtension(t.udt);
  // The constructor is entered twice: as the head of the overload list and as the default
  // constructor. The extension is filled after the type is closed, and before any object of the
  // type is declared.
  ext->ctorHead = ext->defaultCtor = t.ctor = externMethod(t.udt, "t_ctor", SYM_PATTRIB_CONSTRUCTOR);
  ext->dtorComplete = t.dtor = externMethod(t.udt, "t_dtor", SYM_PATTRIB_DESTRUCTOR);
  return t;
}

// Global objects are constructed before the program's code, in the order
// they were declared, and destroyed after it in the reverse order; a static
// object of a procedure is constructed on its first run and destroyed at
// exit by the hidden procedure registered for it.
TEST(AstTreeCBackEnd, GlobalAndStaticObjectsLiveAsLongAsTheProgram) {
  std::string base = testTempPath("zqc_tree_obj", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));
  TracedType t = tracedType();
  auto shared = [&](const char* text) {
    return symAddVariable(text, nullptr, DT_STRUCT, t.udt, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol* g1 = shared("G1");
  Symbol* g2 = shared("G2");
  Symbol* g3 = shared("G3");  // destroyed only
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  // G1 and G2 come with a constructor call as their initialiser. G3 has none, so it is destroyed
  // without having been constructed here.
  astAddGlobalInstance(g1, astBuildCtorListTypeIni(g1), -1);
  astAddGlobalInstance(g2, astBuildCtorListTypeIni(g2), -1);
  astAddGlobalInstance(g3, nullptr, -1);

  Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "P", "P", 0, nullptr, SYM_ATTRIB_PUBLIC, 0);
  p->proc.callConv = CALLCONV_CDECL;
  p->proc.paramList.owner = p;
  symProcCalcRealResult(p);
  astProcBegin(p, 0);
  Symbol* sv = symAddVariable("SV", nullptr, DT_STRUCT, t.udt, 0, 0, nullptr, SYM_ATTRIB_STATIC, 0);
  ASSERT_NE(sv, nullptr);
  // Returns the hidden procedure that destroys the static object. It is only made here; the atexit
  // call appended below is what gets it run, by passing its address.
  Symbol* exitProc = astProcAddStaticDtor(sv);
  ASSERT_NE(exitProc, nullptr);
  // The constructor call is an ordinary statement of P, and the harness calls P once, so the
  // output shows one construction of SV.
  astAppendStatement(astBuildDefaultCtorCall(t.udt, astNewVar(sv, 0, DT_NOTYPE, nullptr)));
  astAppendStatement(rtlCallAtExit(astNewAddrOf(astNewVar(exitProc, 0, DT_NOTYPE, nullptr))));
  EXPECT_EQ(astProcEnd(0), -1);
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  harness << "#include <stdio.h>\n#include <stdint.h>\n"
             "typedef struct { int64_t x; } T_;\n"
             "extern T_ G1 __asm__(\"G1$\"), G2 __asm__(\"G2$\"), G3 __asm__(\"G3$\");\n"
             "void MODMAIN(void); void P(void);\n"
             "static const char* which(void* p) {\n"
             "  return p == &G1 ? \"G1\" : p == &G2 ? \"G2\" : p == &G3 ? \"G3\" : \"SV\"; }\n"
             "void t_ctor(void* p) { printf(\"ctor %s\\n\", which(p)); }\n"
             "void t_dtor(void* p) { printf(\"dtor %s\\n\", which(p)); fflush(stdout); }\n"
             "int main(void) { printf(\"main\\n\"); MODMAIN(); P(); printf(\"end\\n\"); return 0; }\n";
  harness.close();
  HarnessRun run = runWithHarness(base);
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  // The first two lines appear before "main", so the globals are constructed before main starts.
  // SV is destroyed first at exit, then the globals in reverse, including G3, which has no
  // constructor line.
  EXPECT_EQ(run.output, "ctor G1\nctor G2\nmain\nctor SV\nend\ndtor SV\ndtor G3\ndtor G2\ndtor G1\n") << text;
  removeHarnessFiles(base);
  endCModule();
}

}  // namespace

namespace {

// Like externMethod, but the method is to get a body in this module: it is not extern, and its
// parent is set to the type.
Symbol* memberProc(Symbol* udt, const char* text, uint64_t pattrib) {
  Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, 0, nullptr, SYM_ATTRIB_PUBLIC,
                     pattrib | SYM_PATTRIB_METHOD);
  p->proc.callConv = CALLCONV_CDECL;
  p->proc.paramList.owner = p;
  p->parent = udt;
  Symbol* self = symNew(0, nullptr, &p->proc.paramList, nullptr, SYM_PARAM, "THIS", nullptr, DT_STRUCT, udt,
                        SYM_ATTRIB_INSTANCEPARAM, 0);
  self->parent = p;
  self->param.paramMode = PARAM_BYREF;
  p->proc.paramCount = 1;
  symProcCalcRealResult(p);
  return p;
}

// A field's initialiser: one value stored at the field's offset.
AstNode* fieldIni(Symbol* field, AstNode* value) {
  // The initialiser is written in the order begin, values, end, and carries the field's offset so
  // that the value lands in the right place inside the object.
  AstNode* tree = astTypeIniBegin(field->dtype, field->subtype, -1, field->offset);
  astTypeIniAddAssign(tree, value, field, DT_NOTYPE, nullptr, 0);
  astTypeIniEnd(tree, -1);
  return tree;
}

// TYPE U EXTENDS T: N AS LONGINT = 5, B AS T, S AS STRING = "hi",
// D(1 TO 3) AS LONGINT (dynamic); its constructor starts with BASE(42),
// its destructor ends with its fields and its base.
TEST(AstTreeCBackEnd, ConstructorsAndDestructorsLookAfterBaseAndFields) {
  std::string base = testTempPath("zqc_tree_ctor", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));
  TracedType t = tracedType();
  Symbol* init = externMethod(t.udt, "t_init", SYM_PATTRIB_CONSTRUCTOR);
  Symbol* value = symNew(0, nullptr, &init->proc.paramList, nullptr, SYM_PARAM, "V", nullptr, DT_LONGINT, nullptr,
                         0, 0);
  value->parent = init;
  value->param.paramMode = PARAM_BYVAL;
  // THIS and V: externMethod counted the first, and the second was added by hand above.
  init->proc.paramCount = 2;

  Symbol* u = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "U", nullptr, false, 0, false, 0, 0);
  // The base is added before any field of U. The harness relies on its place: it reports the
  // address of U itself as "base".
  symUdtAddBase(u, t.udt);
  Symbol* n = symUdtAddField(u, "N", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  Symbol* b = symUdtAddField(u, "B", 0, nullptr, DT_STRUCT, t.udt, 0, 0, 0);
  Symbol* s = symUdtAddField(u, "S", 0, nullptr, DT_STRING, nullptr, 0, 0, 0);
  // An upper bound below the lower one marks bounds that are not known yet. The real ones, 1 and
  // 3, come from the initialiser when the constructor runs.
  ArrayDimension unknown{0, -1};
  Symbol* d = symUdtAddField(u, "D", 1, &unknown, DT_LONGINT, nullptr, 0, 0, SYM_ATTRIB_DYNAMIC);
  symUdtEnd(u, false);
  ASSERT_TRUE(n && b && s && d && d->var.descVar);
  n->var.initTree = fieldIni(n, astNewConstInt(5, DT_INTEGER, nullptr));
  s->var.initTree = fieldIni(s, astNewStrLiteral("hi"));
  // For a dynamic array the initialiser holds bounds instead of element values: lower, then upper,
  // for its one dimension.
  AstNode* bounds = astTypeIniBegin(DT_INTEGER, nullptr, -1, 0);
  for (int64_t v : {1, 3}) astTypeIniAddAssign(bounds, astNewConstInt(v, DT_INTEGER, nullptr), nullptr, DT_INTEGER,
                                               nullptr, 0);
  astTypeIniEnd(bounds, -1);
  d->var.initTree = bounds;
  UdtExtension* ux = symUdtGetExtension(u);
  ux->ctorHead = ux->defaultCtor = memberProc(u, "U_CTOR", SYM_PATTRIB_CONSTRUCTOR);
  ux->dtorComplete = memberProc(u, "U_DTOR", SYM_PATTRIB_DESTRUCTOR);

  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  Symbol* ctor = ux->ctorHead;
  astProcBegin(ctor, 0);
  // BASE(42): the base's converting constructor on the base part.
  AstNode* baseCall = astNewCall(init, nullptr);
  // No object exists yet at this point, so the THIS argument is a null pointer of the base type
  // standing in its place. The output line "init base 42" shows that the call is made on the base
  // part of the real object.
  ASSERT_NE(astNewArg(baseCall, astNewNullPtrOfType(t.udt), DT_NOTYPE, PARAM_BYVAL), nullptr);
  ASSERT_NE(astNewArg(baseCall, astNewConstInt(42, DT_INTEGER, nullptr), DT_NOTYPE, -1), nullptr);
  AstNode* baseIni = astTypeIniBegin(DT_STRUCT, u, -1, 0);
  astTypeIniAddCtorCall(baseIni, u->udt.baseField, baseCall, DT_NOTYPE, nullptr);
  astTypeIniEnd(baseIni, -1);
  // The base initialiser is left on the constructor while its body is open, and astProcEnd is
  // called after that. Set later, it would miss the generated start of the constructor.
  symProcGetExtension(ctor)->pendingNode = baseIni;
  EXPECT_EQ(astProcEnd(0), -1);
  astProcBegin(ux->dtorComplete, 0);
  EXPECT_EQ(astProcEnd(0), -1);
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // Offsets and the length are taken from the symbols and written as macros, so the C side follows
  // the layout the compiler chose. The object is filled with 0x55 before construction, so a field
  // that the constructor leaves alone shows up as garbage and not as a lucky zero.
  harness << "#include <stdio.h>\n#include <stdint.h>\n#include <string.h>\n"
             "typedef struct { char* data; intptr_t len; intptr_t size; } S_;\n"
             "typedef struct { int64_t* data; void* ptr; intptr_t size, elen, dims, flags, el, lb, ub; } D_;\n"
          << "#define N_AT " << n->offset << "\n#define B_AT " << b->offset << "\n#define S_AT " << s->offset
          << "\n#define D_AT " << d->offset << "\n#define U_LEN " << u->length << "\n"
          << "static char u[U_LEN];\n"
             "void U_CTOR(void*); void U_DTOR(void*); void MODMAIN(void);\n"
             "static const char* which(void* p) { return p == u ? \"base\" : p == u + B_AT ? \"B\" : \"?\"; }\n"
             "void t_ctor(void* p) { printf(\"ctor %s\\n\", which(p)); }\n"
             "void t_init(void* p, int64_t v) { printf(\"init %s %d\\n\", which(p), (int)v); }\n"
             "void t_dtor(void* p) { printf(\"dtor %s\\n\", which(p)); }\n"
             "int main(void) {\n"
             "  MODMAIN(); memset(u, 0x55, sizeof u); U_CTOR(u);\n"
             "  S_* s = (S_*)(u + S_AT); D_* d = (D_*)(u + D_AT);\n"
             "  printf(\"N %d S %.*s D %d..%d of %d\\n\", (int)*(int64_t*)(u + N_AT), (int)s->len, s->data,\n"
             "         (int)d->lb, (int)d->ub, (int)d->elen);\n"
             "  d->data[3] = 7;\n"
             "  U_DTOR(u);\n"
             "  printf(\"S %p D %p\\n\", (void*)s->data, d->ptr);\n"
             "  return 0;\n"
             "}\n";
  harness.close();
  HarnessRun run = runWithHarness(base, {runtimeArchive(), "-lm", "-lpthread"});
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  // The base is constructed first with 42, then the member B, then the plain fields. Destruction
  // runs the other way, B before the base. Afterwards the string and the array have no memory
  // left: both pointers print as (nil).
  EXPECT_EQ(run.output,
            "init base 42\nctor B\nN 5 S hi D 1..3 of 8\ndtor B\ndtor base\nS (nil) D (nil)\n")
      << text;
  removeHarnessFiles(base);
  endCModule();
}

}  // namespace

namespace {

// R = IIF(X > 1, T(7), G) and then with X = 0: the taken side constructs
// the result temporary, the converting constructor in place, the copy after
// the default constructor; the temporary is destroyed after the statement.
TEST(AstTreeCBackEnd, ConditionalObjectsAreConstructedByTheSideTaken) {
  std::string base = testTempPath("zqc_tree_iif", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));
  TracedType t = tracedType();
  Symbol* init = externMethod(t.udt, "t_init", SYM_PATTRIB_CONSTRUCTOR);
  Symbol* value = symNew(0, nullptr, &init->proc.paramList, nullptr, SYM_PARAM, "V", nullptr, DT_LONGINT, nullptr,
                         0, 0);
  value->parent = init;
  value->param.paramMode = PARAM_BYVAL;
  init->proc.paramCount = 2;
  // The two constructors are chained as overloads by hand, default first and the converting one
  // after it, and both are marked as overloaded.
  t.ctor->proc.nextOverload = init;
  t.ctor->pattrib |= SYM_PATTRIB_OVERLOADED;
  init->pattrib |= SYM_PATTRIB_OVERLOADED;
  auto shared = [&](const char* text, Dtype dtype, Symbol* sub) {
    return symAddVariable(text, nullptr, dtype, sub, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol* g = shared("G", DT_STRUCT, t.udt);
  Symbol* r = shared("R", DT_STRUCT, t.udt);
  Symbol* x = shared("X", DT_LONG, nullptr);
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  auto var = [](Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); };
  auto iif = [&] {
    // T(7) is built as the parser would leave it: a temporary, a constructor call on it with 7,
    // and the temporary entered in the list of objects to destroy. A new one is made on every
    // call, since each statement uses up its tree.
    Symbol* object = symAddTempVar(DT_STRUCT, t.udt);
    AstNode* call = astNewCall(init, nullptr);
    EXPECT_NE(astNewArg(call, var(object), DT_NOTYPE, -1), nullptr);
    EXPECT_NE(astNewArg(call, astNewConstInt(7, DT_INTEGER, nullptr), DT_NOTYPE, -1), nullptr);
    astDtorListAdd(object);
    AstNode* seven = astNewCallCtor(call, var(object));
    AstNode* cond = astNewBop(AST_OP_GT, var(x), astNewConstInt(1, DT_INTEGER, nullptr), nullptr, AST_OPOPT_ALLOCRES);
    AstNode* tree = astNewIif(cond, seven, 0, var(g), 0);
    EXPECT_NE(tree, nullptr);
    return tree;
  };
  astAppendStatement(astNewAssign(var(x), astNewConstInt(5, DT_INTEGER, nullptr), 0));
  astAppendStatement(astNewAssign(var(r), iif(), 0));
  astAppendStatement(astNewAssign(var(x), astNewConstInt(0, DT_INTEGER, nullptr), 0));
  astAppendStatement(astNewAssign(var(r), iif(), 0));
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  harness << "#include <stdio.h>\n#include <stdint.h>\n"
             "typedef struct { int64_t x; } T_;\n"
             "extern T_ G __asm__(\"G$\"), R __asm__(\"R$\");\n"
             "void MODMAIN(void);\n"
             "static const char* which(void* p) { return p == &G ? \"G\" : p == &R ? \"R\" : \"tmp\"; }\n"
             "void t_ctor(void* p) { printf(\"ctor %s\\n\", which(p)); ((T_*)p)->x = 0; }\n"
             "void t_init(void* p, int64_t v) { printf(\"init %s %d\\n\", which(p), (int)v); ((T_*)p)->x = v; }\n"
             "void t_dtor(void* p) { printf(\"dtor %s\\n\", which(p)); }\n"
             "int main(void) { G.x = 3; MODMAIN(); printf(\"R %d\\n\", (int)R.x); return 0; }\n";
  harness.close();
  HarnessRun run = runWithHarness(base);
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  // With X = 5 one object is made directly from 7 and destroyed. With X = 0 the temporary is
  // default-constructed, G is copied into it, and R ends as 3, the value main gave G. One
  // constructor and one destructor line per statement show that the side not taken leaves nothing
  // to destroy.
  EXPECT_EQ(run.output, "init tmp 7\ndtor tmp\nctor tmp\ndtor tmp\nR 3\n") << text;
  removeHarnessFiles(base);
  endCModule();
}

}  // namespace

namespace {

// The values an array's descriptor starts with: data origin, allocation,
// size, element length, dimension count, flags and one row per dimension.
std::string descriptorValues(AstNode* ini) {
  std::string out;
  // The items of an initialiser are chained through right. Padding prints as "pad" and its size,
  // constants as their value, and any other value as "addr", since an address is not known at
  // compile time.
  for (AstNode* item = ini ? ini->left : nullptr; item; item = item->right) {
    std::string v;
    if (item->cls == AST_NODECLASS_TYPEINI_PAD) v = "pad" + std::to_string(item->w2.i);
    if (item->cls == AST_NODECLASS_TYPEINI_ASSIGN)
      v = isConstNode(item->left) ? std::to_string(item->left->w1.i) : "addr";
    if (!v.empty()) out += (out.empty() ? "" : " ") + v;
  }
  return out;
}

// For the static array the size is 10 * 5 elements * 8 bytes = 400, and its rows hold count, lower
// and upper bound: "10 1 10" and "5 -2 2". A dynamic array starts with no data, and its rows are
// padding: 24 bytes for one row, or 192, room for eight rows, when the number of dimensions is not
// known.
TEST_F(TreeTest, ArrayDescriptorsStartWithTheArraysShape) {
  struct Case {
    const char* what;
    int64_t dimCount;
    uint64_t attrib;
    const char* values;
  };
  const Case cases[] = {
      {"static (1 TO 10, -2 TO 2)", 2, 0, "addr addr 400 8 2 50 10 1 10 5 -2 2"},
      {"dynamic with one dimension", 1, SYM_ATTRIB_DYNAMIC, "0 0 0 8 1 17 pad24"},
      {"dynamic, dimensions not known", -1, SYM_ATTRIB_DYNAMIC, "0 0 0 8 0 8 pad192"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArrayDimension dims[] = {{1, 10}, {-2, 2}};
    Symbol* a = symAddVariable("A", nullptr, DT_INTEGER, nullptr, 8, c.dimCount, c.dimCount > 0 ? dims : nullptr,
                               SYM_ATTRIB_SHARED | c.attrib, 0);
    ASSERT_NE(a, nullptr);
    // Some arrays already get a descriptor when they are declared; for the others one is made
    // here.
    Symbol* desc = a->var.descVar ? a->var.descVar : symAddArrayDescVar(a);
    AstNode* ini = astBuildArrayDescTypeIni(desc, a, nullptr);
    EXPECT_EQ(descriptorValues(ini), c.values);
    astTypeIniDelete(ini);
    // Every row declares the same name, so the variable is removed before the next one.
    symDelete(a, false);
  }
  Symbol* ext = symAddVariable("E", nullptr, DT_INTEGER, nullptr, 8, 1, nullptr, SYM_ATTRIB_EXTERN | SYM_ATTRIB_DYNAMIC,
                               0);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(astBuildArrayDescTypeIni(symAddArrayDescVar(ext), ext, nullptr), nullptr) << "defined elsewhere";
}

// Fixed bounds of 3 TO 7 come back as constants. The bounds of a dynamic array can change while
// the program runs, so its query stays a runtime call.
TEST_F(TreeTest, BoundQueriesFoldWhenTheBoundsAreKnown) {
  ArrayDimension dims[] = {{3, 7}};
  Symbol* fixed = symAddVariable("F", nullptr, DT_INTEGER, nullptr, 8, 1, dims, SYM_ATTRIB_SHARED, 0);
  Symbol* dyn = symAddVariable("D", nullptr, DT_INTEGER, nullptr, 8, 1, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_DYNAMIC,
                               0);
  ASSERT_TRUE(fixed && dyn);
  auto query = [](Symbol* s, int32_t keyword) {
    return astBuildArrayBoundQuery(astNewVar(s, 0, DT_NOTYPE, nullptr), astNewConstInt(1, DT_BYTE, nullptr), keyword);
  };
  AstNode* lo = query(fixed, TK_LBOUND);
  AstNode* hi = query(fixed, TK_UBOUND);
  AstNode* runtime = query(dyn, TK_UBOUND);
  ASSERT_TRUE(isConstNode(lo) && isConstNode(hi));
  EXPECT_EQ(lo->w1.i, 3);
  EXPECT_EQ(hi->w1.i, 7);
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(runtime->cls, AST_NODECLASS_CALL);
  for (AstNode* n : {lo, hi, runtime}) astDeleteTree(n);
}


// ---- vectoriser --------------------------------------------------------------------

// Records a (VAR of a record), their fields at byte offsets, and runs of
// assignments between them, built as the parser leaves them.
struct VecTrees {
  // Two field symbols serve all records and lanes, one for each element type. What tells the
  // fields apart is the byte offset kept in the variable node below, which is what the vectoriser
  // has to compare.
  FakeVar a{DT_STRUCT, "A"}, b{DT_STRUCT, "B"}, c{DT_STRUCT, "C"};
  FakeVar k{DT_SINGLE, "K"};
  FakeVar fs{DT_SINGLE, "S"}, fd{DT_DOUBLE, "D"};
  VecTrees() { fs.sym.symClass = fd.sym.symClass = SYM_FIELD; }

  AstNode* field(FakeVar& rec, int64_t offset, Dtype t) {
    AstNode* n = astNewNode(AST_NODECLASS_FIELD, t, nullptr);
    n->sym = t == DT_DOUBLE ? &fd.sym : &fs.sym;
    n->left = astNewVar(&rec.sym, offset, t, nullptr);
    return n;
  }
  // The nodes are put together by hand instead of through astNewBop, so no folding or re-typing
  // changes the shape the test wants to hand to the vectoriser.
  static AstNode* bop(int64_t op, AstNode* l, AstNode* r) {
    AstNode* n = astNewNode(AST_NODECLASS_BOP, l->dtype, nullptr);
    n->w1.i = op;
    n->w2.i = AST_OPOPT_ALLOCRES;
    n->left = l;
    n->right = r;
    return n;
  }
  static AstNode* assign(AstNode* dst, AstNode* value) {
    AstNode* n = astNewNode(AST_NODECLASS_ASSIGN, dst->dtype, nullptr);
    n->left = dst;
    n->right = value;
    return n;
  }
  // a.f = b.f + c.f for the field at lane i (size bytes each)
  AstNode* sum(int64_t i, Dtype t, int64_t size) {
    // Destination and both sources use the same lane, at byte i * size: lane 2 of singles is at
    // offset 8.
    return assign(field(a, i * size, t), bop(AST_OP_ADD, field(b, i * size, t), field(c, i * size, t)));
  }
};

// The statements' lane counts after the vectoriser: "nop" for a statement
// merged away, "wN" for an assignment of N lanes (w0 scalar), "x" otherwise.
std::string vectorised(std::vector<AstNode*> body, int64_t level) {
  for (size_t i = 0; i < body.size(); i++) {
    // The vectoriser works on a chain of statements, so the separate trees are linked in both
    // directions as in a procedure body. A caller that keeps a pointer to a tree can inspect it
    // after this call.
    body[i]->prev = i > 0 ? body[i - 1] : nullptr;
    body[i]->next = i + 1 < body.size() ? body[i + 1] : nullptr;
  }
  cfgSetOption(CFG_OPT_VECTORIZE, level);
  astVectorize(body[0]);
  std::string text;
  for (AstNode* n : body) {
    if (!text.empty()) text += " ";
    if (n->cls == AST_NODECLASS_NOP)
      text += "nop";
    else if (n->cls == AST_NODECLASS_ASSIGN)
      text += "w" + std::to_string(n->vectorWidth);
    else
      text += "x";
  }
  return text;
}

// A run of stores merges when the offsets follow one another and the expressions match, up to 16
// bytes: four singles or two doubles. The first statement takes the whole width and the others
// become empty. Anything that breaks the pattern leaves the stores scalar.
TEST_F(TreeTest, VectoriserMergesRunsOfAdjacentStores) {
  VecTrees t;
  // four singles, then a fifth store elsewhere starts a run of its own
  EXPECT_EQ(vectorised({t.sum(0, DT_SINGLE, 4), t.sum(1, DT_SINGLE, 4), t.sum(2, DT_SINGLE, 4),
                        t.sum(3, DT_SINGLE, 4), t.assign(t.field(t.b, 0, DT_SINGLE), t.field(t.c, 0, DT_SINGLE))},
                       1),
            "w4 nop nop nop w0");
  // doubles stop after two lanes
  EXPECT_EQ(vectorised({t.sum(0, DT_DOUBLE, 8), t.sum(1, DT_DOUBLE, 8), t.sum(2, DT_DOUBLE, 8)}, 1), "w2 nop w0");
  // a gap of one field, and a statement between two mergeable ones
  EXPECT_EQ(vectorised({t.sum(0, DT_SINGLE, 4), t.sum(2, DT_SINGLE, 4)}, 1), "w0 w0");
  // A label between two stores keeps them apart: a jump to it must run the second store without
  // the first.
  EXPECT_EQ(vectorised({t.sum(0, DT_SINGLE, 4), astNewLabel(symAddLabelAnon(), -1), t.sum(1, DT_SINGLE, 4)}, 1),
            "w0 x w0");
  AstNode* debugMark = astNewNode(AST_NODECLASS_DBG, 0, nullptr);
  // A debug mark does no work and nothing can jump to it, so the stores on both sides still merge
  // and the mark stays between them.
  EXPECT_EQ(vectorised({t.sum(0, DT_SINGLE, 4), debugMark, t.sum(1, DT_SINGLE, 4)}, 1), "w2 x nop");
  // the second lane reads what the first writes: a.x = a.w + c.x : a.y = a.x + c.y
  EXPECT_EQ(vectorised({t.assign(t.field(t.a, 0, DT_SINGLE),
                                 VecTrees::bop(AST_OP_ADD, t.field(t.a, 12, DT_SINGLE), t.field(t.c, 0, DT_SINGLE))),
                        t.assign(t.field(t.a, 4, DT_SINGLE),
                                 VecTrees::bop(AST_OP_ADD, t.field(t.a, 0, DT_SINGLE), t.field(t.c, 4, DT_SINGLE)))},
                       1),
            "w0 w0");
}

TEST_F(TreeTest, VectoriserReplicatesScalarsAndAddsLanes) {
  VecTrees t;
  // a.x = b.x * k : a.y = b.y * k replicates k into two lanes
  AstNode* first =
      t.assign(t.field(t.a, 0, DT_SINGLE), VecTrees::bop(AST_OP_MUL, t.field(t.b, 0, DT_SINGLE), t.k.var()));
  EXPECT_EQ(vectorised({first, t.assign(t.field(t.a, 4, DT_SINGLE),
                                        VecTrees::bop(AST_OP_MUL, t.field(t.b, 4, DT_SINGLE), t.k.var()))},
                       1),
            "w2 nop");
  // The merge rewrites the first statement's tree, so its new shape is read from there. The scalar
  // is the same variable in both lanes and has no neighbour in memory to load, so it is copied
  // into every lane.
  AstNode* k = first->right->right;
  ASSERT_EQ(k->cls, AST_NODECLASS_UOP);
  EXPECT_EQ(k->w1.i, AST_OP_SWZREP);
  EXPECT_EQ(k->vectorWidth, 2);
  EXPECT_EQ(k->left->cls, AST_NODECLASS_VAR);
  EXPECT_EQ(first->right->left->vectorWidth, 2);

  // level 2: d = b.x * c.x + b.y * c.y + b.z * c.z is a lane sum of a 3-lane product
  auto product = [&](int64_t i) {
    return VecTrees::bop(AST_OP_MUL, t.field(t.b, i * 4, DT_SINGLE), t.field(t.c, i * 4, DT_SINGLE));
  };
  AstNode* dot = t.assign(t.k.var(), VecTrees::bop(AST_OP_ADD, VecTrees::bop(AST_OP_ADD, product(0), product(1)),
                                                  product(2)));
  // The assignment itself stays scalar, since a lane sum has one value. The width is found one
  // level down, on the sum and on the product below it.
  EXPECT_EQ(vectorised({dot}, 2), "w0");
  AstNode* hadd = dot->right;
  ASSERT_EQ(hadd->cls, AST_NODECLASS_UOP);
  EXPECT_EQ(hadd->w1.i, AST_OP_HADD);
  EXPECT_EQ(hadd->vectorWidth, 3);
  EXPECT_EQ(hadd->left->w1.i, AST_OP_MUL);
  EXPECT_EQ(hadd->left->vectorWidth, 3);
  // at level 1 the sum stays scalar
  AstNode* plain = t.assign(t.k.var(), VecTrees::bop(AST_OP_ADD, product(0), product(1)));
  EXPECT_EQ(vectorised({plain}, 1), "w0");
  EXPECT_EQ(plain->right->cls, AST_NODECLASS_BOP);
}

}  // namespace
