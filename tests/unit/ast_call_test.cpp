// Expression trees, second part: argument matching by passing mode and
// type, the lowering of calls (stack alignment, bytes to pop, hidden result
// pointers), assignments of numbers, pointers, strings and UDTs, addresses,
// and the size arithmetic of NEW[]; through a back end that records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <deque>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

// Builds small expression trees by hand over a fresh symbol table and checks their shape, the
// messages they raise or the code they lead to. Tests on the AstCallTest fixture start a target,
// make symbols, match arguments or assignments, and may lower the tree, so that the recording back
// end appends one line of text per operation here. The AstCallCBackEnd tests write a C module
// instead, link it with a small C main program and compare what it prints. Both kinds work on
// process-wide state (symbols, options, the active back end), so setup must come before any symbol
// and teardown after the last tree.
std::vector<std::string> Trace;
// Registers handed to the lowering code are kept by pointer, in nodes and in other registers.
// Appending to a deque leaves its existing elements where they are, which a vector would not
// promise, so these pointers hold until stop() clears the container.
std::deque<IrVreg> Vregs;
// Numbers the virtual registers in the order they are allocated. stop() sets it back to 0, which
// is why the expected traces can name reg0, reg1 and so on for each table row.
int64_t RegCounter;
// The answer the recording back end gives to an option query, whichever option is asked for.
// start() sets it to 0, so a test that wants another value must set it after start().
int64_t InlineLimit;

// The link name where there is one (runtime procedures are named in upper case).
std::string name(const Symbol* s) {
  // A null symbol reads as "-". The push of a hidden result pointer has no parameter symbol and so
  // shows up as "push - ...".
  if (!s) return "-";
  if (s->alias) return s->alias;
  return s->name ? s->name : "?";
}

// Gives a register as short text for exact comparison. A pointer form recurses into the register
// that holds its address, for example "ptr:reg0+8", and a null register is "-". The offset of a
// plain variable is left out, so the variable and a field inside it both read "var:A".
std::string vregText(const IrVreg* v) {
  if (!v) return "-";
  switch (v->kind) {
    case IR_VREGTYPE_IMM: return "imm:" + std::to_string(v->value);
    case IR_VREGTYPE_VAR: return "var:" + name(v->sym);
    case IR_VREGTYPE_REG: return "reg" + std::to_string(v->regNum);
    case IR_VREGTYPE_PTR: return "ptr:" + vregText(v->indexVreg) + "+" + std::to_string(v->offset);
    case IR_VREGTYPE_OFS: return "ofs:" + name(v->sym) + "+" + std::to_string(v->offset);
    default: return "idx:" + name(v->sym);
  }
}

// Memory is zeroed before the fields are set, so whatever is not assigned here (symbol, offset,
// value, index register) is zero or null. A real register takes the next number; the other kinds
// carry -1 and leave the count alone, so immediates and variables do not shift the numbers in the
// expected traces.
IrVreg* newVreg(IR_VREGTYPE kind, Dtype dtype, Symbol* subtype) {
  IrVreg& v = Vregs.emplace_back();
  std::memset(&v, 0, sizeof v);
  v.kind = kind;
  v.dtype = dtype;
  v.subtype = subtype;
  v.regNum = kind == IR_VREGTYPE_REG ? RegCounter++ : -1;
  v.sseForm = 1;
  return &v;
}

// Fills in the back-end operations that the lowering in these tests reaches. An entry not set here
// stays empty, so a test that lowers a new kind of node may need one more function added. The
// lambdas capture nothing and work on the globals above, because the table has no place for state
// of its own.
BackendTable recordingBackend() {
  BackendTable t{};
  t.irGetOptionValue = [](int64_t) { return InlineLimit; };
  // The optional parts are added when present: a structure pushed whole shows its byte length, a
  // push tied to a register shows that register. An ordinary push therefore ends at its level, as
  // in "push P reg2 level 1".
  t.irEmitPushArg = [](Symbol* p, IrVreg* v, int64_t udtLen, int64_t level, IrVreg* reg) {
    std::string text = "push " + name(p) + " " + vregText(v) + " level " + std::to_string(level);
    if (udtLen) text += " udt " + std::to_string(udtLen);
    if (reg) text += " in " + vregText(reg);
    Trace.push_back(text);
  };
  // The pop count is what the caller removes from the stack after the call, padding included. A
  // call whose result is unused has a null result register and reads "-> -".
  t.irEmitCall = [](Symbol* p, int64_t pop, IrVreg* r, int64_t level) {
    Trace.push_back("call " + name(p) + " pop " + std::to_string(pop) + " -> " + vregText(r) + " level " +
                    std::to_string(level));
  };
  // The text begins with "callptr", which the prefix "call" matches too: only("call") would pick
  // up calls through pointers as well, while only("callptr") picks just these.
  t.irEmitCallPtr = [](Symbol*, IrVreg* ptr, IrVreg* r, int64_t pop, int64_t) {
    Trace.push_back("callptr " + vregText(ptr) + " pop " + std::to_string(pop) + " -> " + vregText(r));
  };
  t.irEmitStackAlign = [](int64_t bytes) { Trace.push_back("align " + std::to_string(bytes)); };
  t.irEmitStore = [](IrVreg* d, IrVreg* s) { Trace.push_back("store " + vregText(d) + " <- " + vregText(s)); };
  t.irEmitMem = [](int32_t op, IrVreg* d, IrVreg* s, int64_t bytes) {
    Trace.push_back("mem " + astGetOpName(op) + " " + vregText(d) + " " + vregText(s) + " " +
                    std::to_string(bytes));
  };
  t.irEmitAddr = [](int32_t op, IrVreg* v, IrVreg* r) {
    Trace.push_back("addr " + astGetOpName(op) + " " + vregText(v) + " -> " + vregText(r));
  };
  t.irEmitConvert = [](IrVreg* d, IrVreg* s) { Trace.push_back("conv " + vregText(s) + " -> " + vregText(d)); };
  t.irEmitDecl = [](Symbol* s) { Trace.push_back("decl " + name(s)); };
  t.irEmitBop = [](int32_t op, IrVreg* a, IrVreg* b, IrVreg* r, Symbol*) {
    Trace.push_back("bop " + astGetOpName(op) + " " + vregText(a) + " " + vregText(b) + " -> " + vregText(r));
  };
  t.irEmitUop = [](int32_t op, IrVreg* a, IrVreg* r) {
    Trace.push_back("uop " + astGetOpName(op) + " " + vregText(a) + " -> " + vregText(r));
  };
  // Loads are accepted but leave no trace, so the expected lists show stores, conversions and
  // calls without naming each operand's load.
  t.irEmitLoad = [](IrVreg*) {};
  // Changes the register itself, not only the trace: later steps of the lowering read the new type
  // from it.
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
  // The floating-point value is dropped, so such a constant reads "imm:0" in a trace. Tests that
  // care about its value have to look at the tree.
  t.irAllocVregImmF = [](Dtype d, Symbol* s, double) { return newVreg(IR_VREGTYPE_IMM, d, s); };
  t.irAllocVregVar = [](Dtype d, Symbol* s, Symbol* sym, int64_t offset) {
    IrVreg* v = newVreg(IR_VREGTYPE_VAR, d, s);
    v->sym = sym;
    v->offset = offset;
    return v;
  };
  t.irAllocVregOfs = [](Dtype d, Symbol* s, Symbol* sym, int64_t offset) {
    IrVreg* v = newVreg(IR_VREGTYPE_OFS, d, s);
    v->sym = sym;
    v->offset = offset;
    return v;
  };
  t.irAllocVregPtr = [](Dtype d, Symbol* s, int64_t offset, IrVreg* pointer) {
    IrVreg* v = newVreg(IR_VREGTYPE_PTR, d, s);
    v->offset = offset;
    v->indexVreg = pointer;
    return v;
  };
  return t;
}

// What start() needs to know of a target. The operating system, the word size and the back end are
// separate because stack padding and the way a structure is returned depend on their combination,
// not on the word size alone.
struct Target {
  int32_t system;
  bool is64;
  int32_t backend;
};

// The same 64-bit system comes once with the C back end and once, as Linux64Asm, with the assembly
// one: C returns structures itself, while assembly code must follow the
// registers-or-hidden-pointer rule. The two 32-bit targets share a back end and differ in the
// system, which shows the padding that belongs to Linux.
constexpr Target Linux64 = {CFG_SYS_LINUX, true, CFG_BACKEND_GCC};
constexpr Target Linux32 = {CFG_SYS_LINUX, false, CFG_BACKEND_GAS};
constexpr Target Win32 = {CFG_SYS_WIN32, false, CFG_BACKEND_GAS};
constexpr Target Linux64Asm = {CFG_SYS_LINUX, true, CFG_BACKEND_GAS64};

// SetUp opens a module for 64-bit Linux with the C back end. A test that needs another target, or
// a clean module for each table row, calls start() again, which closes the previous one first.
// Symbols and trees made before that call must not be used after it.
class AstCallTest : public ::testing::Test {
 protected:
  void SetUp() override { start(Linux64); }
  void TearDown() override { stop(); }

  // Order matters: the options are set before cfgRefreshTarget and before the data types and
  // symbols are set up, the recording back end is in place before the tree module starts, and a
  // main procedure is open before rtlInit. Locals and temporaries made by the tests then have a
  // procedure to live in.
  void start(Target t, int32_t lang = CFG_LANG_ZQ) {
    stop();
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_TARGET, t.system);
    cfgSetOption(CFG_OPT_CPU, t.is64 ? CFG_CPU_X86_64 : CFG_CPU_686);
    cfgSetOption(CFG_OPT_BACKEND, t.backend);
    cfgSetOption(CFG_OPT_LANG, lang);
    cfgRefreshTarget();
    symInitDataTypes();
    diagInit();
    symInit(true);
    irActive() = recordingBackend();
    InlineLimit = 0;
    astModuleInit();
    mainProc = newMainProc("MODMAIN");
    astProcBegin(mainProc, -1);
    rtlInit();
    started = true;
  }

  // Undoes start() in the opposite order and does nothing when no module is open, so the first
  // start() and a second stop() are harmless. Clearing the trace, the registers and the counter
  // here lets every row of a table begin with an empty list and reg0.
  void stop() {
    if (!started) return;
    rtlEnd();
    astModuleEnd();
    symEnd();
    diagEnd();
    irActive() = BackendTable{};
    Trace.clear();
    Vregs.clear();
    RegCounter = 0;
    started = false;
  }

  // The text serves both as the name and as the link name, so it appears unchanged in a trace. The
  // real result type is taken to be the declared one; a test with a structure result must set
  // realDtype itself or call symProcCalcRealResult after setting the subtype.
  static Symbol* newProc(const char* text, Dtype result, int32_t conv) {
    Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, result, nullptr, 0, 0);
    p->proc.callConv = conv;
    p->proc.paramList.owner = p;
    p->proc.realDtype = result;
    return p;
  }

  // symNew links the parameter at the end of the procedure's list, but the count is kept by hand
  // and must grow with it. Parameters are therefore declared in source order, before the first
  // call to the procedure is built.
  static Symbol* addParam(Symbol* proc, const char* text, Dtype dtype, int32_t mode, Symbol* subtype = nullptr) {
    Symbol* p = symNew(0, nullptr, &proc->proc.paramList, nullptr, SYM_PARAM, text, nullptr, dtype, subtype, 0, 0);
    p->parent = proc;
    p->param.paramMode = mode;
    proc->proc.paramCount++;
    return p;
  }

  // The shared attribute gives the variable static storage, so its address is known at link time
  // and shows up as an OFFSET node, where a local gives ADDROF.
  static Symbol* global(const char* text, Dtype dtype, Symbol* subtype = nullptr) {
    return symAddVariable(text, nullptr, dtype, subtype, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  }

  // The variable is declared in the main procedure and then forced to be a stack local, whatever
  // storage attributes it was given. The mask is widened to 64 bits before it is inverted, so that
  // the upper attribute bits survive the AND.
  static Symbol* local(const char* text, Dtype dtype) {
    Symbol* v = symAddVariable(text, nullptr, dtype, nullptr, 0, 0, nullptr, 0, 0);
    v->attrib |= SYM_ATTRIB_LOCAL;
    v->attrib &= ~uint64_t(SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC);
    return v;
  }

  // Each call makes a new node. A node belongs to the one tree it is put in, so a variable used
  // twice needs two calls.
  static AstNode* var(Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); }
  static AstNode* lit(int64_t v, Dtype d = DT_INTEGER) { return astNewConstInt(v, d, nullptr); }

  bool started = false;
  Symbol* mainProc = nullptr;
};

// Runs fn and returns what it printed to standard output, where the compiler's messages go. The
// flush moves buffered text into the capture before it is read. Google Test allows one such
// capture at a time, so fn must not start another.
template <typename Fn>
std::string diagnosticsOf(Fn fn) {
  ::testing::internal::CaptureStdout();
  fn();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// An empty diag demands that nothing at all was printed, so an unexpected warning fails the row.
// Otherwise the text must occur somewhere in the output; "warning 1(" is written with its
// parenthesis so that it does not match a warning 10 or 12.
void expectDiag(const std::string& out, const char* diag) {
  if (*diag)
    EXPECT_NE(out.find(diag), std::string::npos) << out;
  else
    EXPECT_EQ(out, "");
}

// ---- argument matching -----------------------------------------------------

enum class ArgKind { Global, Local, Const, Sum, GlobalByval };

// One row: a parameter, the argument offered to it, and what should come of it. Where matched is
// false no argument node exists, and the values of passed and passedType are not looked at.
struct MatchCase {
  const char* what;
  Dtype paramType;
  int32_t mode;
  Dtype argType;
  ArgKind kind;
  bool matched;
  AstNodeClass passed;  // class of the expression pushed (below no-op CONVs)
  Dtype passedType;     // its type, 0 for "not checked"
  const char* diag;
};

// These stand before the tables because the tables use them in their initialisers, and within one
// file such initialisation runs from top to bottom.
const Dtype IntPtr = dtypeAddrOf(DT_INTEGER);
const Dtype LongPtr = dtypeAddrOf(DT_LONG);

// A BYREF argument can end up in three shapes: OFFSET for a global, ADDROF for a local, and ADDROF
// of a store for a value that first needs a temporary. Variadic arguments are promoted as in C:
// BYTE becomes LONG, SINGLE becomes DOUBLE, while a LONGINT or a pointer goes through as it is. A
// refused row must also print its error, and a doubtful pointer conversion passes but prints a
// warning.
const MatchCase MatchCases[] = {
    {"byval same type", DT_INTEGER, PARAM_BYVAL, DT_INTEGER, ArgKind::Global, true, AST_NODECLASS_VAR, DT_INTEGER, ""},
    {"byval converted", DT_LONG, PARAM_BYVAL, DT_INTEGER, ArgKind::Global, true, AST_NODECLASS_CONV, DT_LONG, ""},
    {"byval constant folded", DT_DOUBLE, PARAM_BYVAL, DT_INTEGER, ArgKind::Const, true, AST_NODECLASS_CONST, DT_DOUBLE,
     ""},
    {"byref global", DT_INTEGER, PARAM_BYREF, DT_INTEGER, ArgKind::Global, true, AST_NODECLASS_OFFSET, IntPtr, ""},
    {"byref local", DT_INTEGER, PARAM_BYREF, DT_INTEGER, ArgKind::Local, true, AST_NODECLASS_ADDROF, IntPtr, ""},
    {"byref variable of another size", DT_LONG, PARAM_BYREF, DT_INTEGER, ArgKind::Global, false, AST_NODECLASS_NOP,
     0, "error 58"},
    {"byref expression through a temporary", DT_LONG, PARAM_BYREF, DT_INTEGER, ArgKind::Sum, true,
     AST_NODECLASS_ADDROF, LongPtr, ""},
    {"byref constant through a temporary", DT_INTEGER, PARAM_BYREF, DT_INTEGER, ArgKind::Const, true,
     AST_NODECLASS_ADDROF, IntPtr, ""},
    {"explicit byval of a pointer-sized value", DT_INTEGER, PARAM_BYREF, DT_INTEGER, ArgKind::GlobalByval, true,
     AST_NODECLASS_VAR, DT_INTEGER, ""},
    {"explicit byval of a short", DT_SHORT, PARAM_BYREF, DT_SHORT, ArgKind::GlobalByval, false, AST_NODECLASS_NOP, 0,
     "error 58"},
    {"vararg byte", DT_ANY, PARAM_VARARG, DT_BYTE, ArgKind::Global, true, AST_NODECLASS_CONV, DT_LONG, ""},
    {"vararg ubyte", DT_ANY, PARAM_VARARG, DT_UBYTE, ArgKind::Global, true, AST_NODECLASS_CONV, DT_ULONG, ""},
    {"vararg single", DT_ANY, PARAM_VARARG, DT_SINGLE, ArgKind::Global, true, AST_NODECLASS_CONV, DT_DOUBLE, ""},
    {"vararg longint", DT_ANY, PARAM_VARARG, DT_LONGINT, ArgKind::Global, true, AST_NODECLASS_VAR, DT_LONGINT, ""},
    {"vararg pointer", DT_ANY, PARAM_VARARG, IntPtr, ArgKind::Global, true, AST_NODECLASS_VAR, IntPtr, ""},
    {"byref any takes the address", DT_ANY, PARAM_BYREF, DT_INTEGER, ArgKind::Global, true, AST_NODECLASS_OFFSET, 0,
     ""},
    {"byref any passes a constant", DT_ANY, PARAM_BYREF, DT_INTEGER, ArgKind::Const, true, AST_NODECLASS_CONST, 0, ""},
    // Same-size integer conversions retype the variable.
    {"scalar as pointer", IntPtr, PARAM_BYVAL, DT_INTEGER, ArgKind::Global, true, AST_NODECLASS_VAR, IntPtr,
     "warning 1("},
    {"pointer as scalar", DT_INTEGER, PARAM_BYVAL, IntPtr, ArgKind::Global, true, AST_NODECLASS_VAR, DT_INTEGER,
     "warning 2("},
    {"different pointer levels", IntPtr, PARAM_BYVAL, dtypeAddrOf(IntPtr), ArgKind::Global, true, AST_NODECLASS_VAR,
     IntPtr, "warning 3("},
    {"zero constant to a pointer", IntPtr, PARAM_BYVAL, DT_INTEGER, ArgKind::Const, true, AST_NODECLASS_CONST, IntPtr,
     ""},
    {"number to a string parameter", DT_STRING, PARAM_BYREF, DT_INTEGER, ArgKind::Global, false, AST_NODECLASS_NOP, 0,
     "error 58"},
    {"number to a zstring parameter", DT_ZSTRING, PARAM_BYREF, DT_INTEGER, ArgKind::Global, false, AST_NODECLASS_NOP,
     0, "error 58"},
    {"string variable byref passes its descriptor", DT_STRING, PARAM_BYREF, DT_STRING, ArgKind::Global, true,
     AST_NODECLASS_OFFSET, dtypeAddrOf(DT_STRING), ""},
};

// Each row opens a module of its own, since F, G and L are declared anew every time and the
// messages of one row must not reach the next. Both a global and a local are declared, and the row
// picks the one it needs.
TEST_F(AstCallTest, ArgumentsMatchTheirParameters) {
  for (const MatchCase& c : MatchCases) {
    SCOPED_TRACE(c.what);
    start(Linux64);
    Symbol* proc = newProc("F", DT_NOTYPE, CALLCONV_CDECL);
    addParam(proc, "P", c.paramType, c.mode);
    Symbol* g = global("G", c.argType);
    Symbol* l = local("L", c.argType);
    AstNode* expr = nullptr;
    // -1 leaves the passing mode to the parameter. PARAM_BYVAL stands for BYVAL written at the
    // call, which hands over the value itself as the address a BYREF parameter expects; that works
    // for a pointer-sized INTEGER and is refused for a SHORT.
    int64_t passMode = -1;
    switch (c.kind) {
      case ArgKind::Global: expr = var(g); break;
      case ArgKind::Local: expr = var(l); break;
      // The constant is 0 because one row assigns it to a pointer, where zero is taken without a
      // warning.
      case ArgKind::Const: expr = lit(0, c.argType); break;
      // One operand is a variable, so the sum cannot fold to a constant and really is an
      // expression without an address of its own.
      case ArgKind::Sum: expr = astNewBop(AST_OP_ADD, var(g), lit(1), nullptr, AST_OPOPT_ALLOCRES); break;
      case ArgKind::GlobalByval:
        expr = var(g);
        passMode = PARAM_BYVAL;
        break;
    }
    AstNode* call = astNewCall(proc, nullptr);
    AstNode* arg = nullptr;
    std::string out = diagnosticsOf([&] { arg = astNewArg(call, expr, DT_NOTYPE, passMode); });
    expectDiag(out, c.diag);
    EXPECT_EQ(arg != nullptr, c.matched);
    if (arg) {
      // The class is read below conversions that generate no code, but the type is read from the
      // outer node: a retyped variable is still a VAR underneath, and the new type may sit on the
      // conversion above it.
      AstNode* e = astSkipNoopConv(arg->left);
      EXPECT_EQ(e->cls, c.passed) << int(e->cls);
      if (c.passedType) {
        EXPECT_EQ(dtypeBasePtr(arg->left->dtype), c.passedType);
      }
      EXPECT_EQ(astCallArgCount(call), 1);
    }
    astDeleteTree(call);
  }
}

// Follows I + 1, a 64-bit INTEGER, into a BYREF LONG parameter. The tree must be the address of an
// assignment to a temporary, so that the store happens as part of working out the argument and the
// address handed over points at a filled LONG.
TEST_F(AstCallTest, ByrefExpressionIsStoredInATemporaryFirst) {
  Symbol* proc = newProc("F", DT_NOTYPE, CALLCONV_CDECL);
  addParam(proc, "P", DT_LONG, PARAM_BYREF);
  Symbol* i = global("I", DT_INTEGER);
  AstNode* call = astNewCall(proc, nullptr);
  AstNode* arg = astNewArg(call, astNewBop(AST_OP_ADD, var(i), lit(1), nullptr, AST_OPOPT_ALLOCRES), DT_NOTYPE, -1);
  ASSERT_NE(arg, nullptr);
  // The mode of the argument has changed from BYREF to BYVAL: the expression is now the address,
  // and that address is pushed as a plain value. Left at BYREF, it would have its own address
  // taken once more.
  EXPECT_EQ(astArgPassMode(arg), PARAM_BYVAL);
  AstNode* addr = astSkipNoopConv(arg->left);
  ASSERT_EQ(addr->cls, AST_NODECLASS_ADDROF);
  AstNode* store = addr->left;
  ASSERT_EQ(store->cls, AST_NODECLASS_ASSIGN);
  ASSERT_EQ(store->left->cls, AST_NODECLASS_VAR);
  EXPECT_TRUE(store->left->sym->attrib & SYM_ATTRIB_TEMP);
  EXPECT_EQ(dtypeBasePtr(store->left->dtype), DT_LONG);
  // The temporary's name is generated, so it is read from the tree for use in the expected text.
  // This has to happen before the lowering below, which uses up the nodes.
  std::string temp = name(store->left->sym);

  // Turns code generation on, so that astLoad calls the back end. Afterwards only the root node is
  // freed, where a tree that was not lowered is dropped whole with astDeleteTree.
  ast.emit = -1;
  astLoad(call);
  astFreeNode(call);
  // reg0 is the 64-bit sum, reg1 the sum as a LONG, reg2 the address of the temporary. The store
  // comes before the address is taken and pushed. The caller removes 8 bytes: one pointer on a
  // 64-bit target, although the parameter itself is a 4-byte LONG.
  std::vector<std::string> expect = {
      "bop + var:I imm:1 -> reg0",          "conv reg0 -> reg1",
      "store var:" + temp + " <- reg1",     "addr ADDROF var:" + temp + " -> reg2",
      "push P reg2 level 1",                "call F pop 8 -> - level 1",
  };
  EXPECT_EQ(Trace, expect);
}

TEST_F(AstCallTest, ConstPointerToMutableParameterIsRefused) {
  Symbol* proc = newProc("F", DT_NOTYPE, CALLCONV_CDECL);
  addParam(proc, "P", IntPtr, PARAM_BYVAL);
  // The constant bit is set one level in: the pointer can be changed but the INTEGER it points at
  // cannot. Passing it to a plain pointer parameter would lose that protection, which is error 181
  // and not a warning.
  Dtype constIntPtr = IntPtr | (Dtype(1) << (DT_CONST_SHIFT + 1));
  Symbol* p = global("CP", constIntPtr);
  AstNode* call = astNewCall(proc, nullptr);
  // The refused argument gives null and is not attached, but the call node still exists and is
  // deleted by the test.
  std::string out = diagnosticsOf([&] { EXPECT_EQ(astNewArg(call, var(p), DT_NOTYPE, -1), nullptr); });
  EXPECT_NE(out.find("error 181"), std::string::npos) << out;
  EXPECT_NE(out.find("parameter 1"), std::string::npos) << out;
  astDeleteTree(call);
}

// The first argument is accepted so that the failing one is the second: the message must count
// parameters from 1 and name the right one. It fails because an INTEGER variable has the wrong
// size for a LONG taken by reference.
TEST_F(AstCallTest, MismatchMessageNamesTheParameter) {
  Symbol* proc = newProc("F", DT_NOTYPE, CALLCONV_CDECL);
  addParam(proc, "A", DT_INTEGER, PARAM_BYVAL);
  addParam(proc, "B", DT_LONG, PARAM_BYREF);
  Symbol* i = global("I", DT_INTEGER);
  AstNode* call = astNewCall(proc, nullptr);
  ASSERT_NE(astNewArg(call, var(i), DT_NOTYPE, -1), nullptr);
  std::string out = diagnosticsOf([&] { EXPECT_EQ(astNewArg(call, var(i), DT_NOTYPE, -1), nullptr); });
  EXPECT_NE(out.find("error 58"), std::string::npos) << out;
  EXPECT_NE(out.find("parameter 2"), std::string::npos) << out;
  astDeleteTree(call);
}

// A has a default, B has none and REST takes any number of arguments. The refused attempt for B
// must leave the call where it was, so that the next argument still goes to B and the final count
// is 1 + 1 + 3 = 5.
TEST_F(AstCallTest, DefaultsAndTheVariadicTail) {
  Symbol* proc = newProc("F", DT_NOTYPE, CALLCONV_CDECL);
  Symbol* a = addParam(proc, "A", DT_INTEGER, PARAM_BYVAL);
  a->param.defaultExpr = lit(7);
  addParam(proc, "B", DT_INTEGER, PARAM_BYVAL);
  addParam(proc, "REST", DT_ANY, PARAM_VARARG);
  AstNode* call = astNewCall(proc, nullptr);
  // A null expression means that the argument was left out at the call.
  AstNode* first = astNewArg(call, nullptr, DT_NOTYPE, -1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->left->cls, AST_NODECLASS_CONST);
  EXPECT_EQ(first->left->w1.i, 7);
  // The call has to hold a copy. The parameter keeps its own expression for later calls, and at
  // the end the test deletes the call and the default separately; a shared node would be freed
  // twice.
  EXPECT_NE(first->left, a->param.defaultExpr);
  // No default: refused without a message, the caller reports the count.
  std::string out = diagnosticsOf([&] { EXPECT_EQ(astNewArg(call, nullptr, DT_NOTYPE, -1), nullptr); });
  EXPECT_EQ(out, "");
  ASSERT_NE(astNewArg(call, lit(2), DT_NOTYPE, -1), nullptr);
  // Arguments beyond the last named parameter all stay with the variadic one, so each of the three
  // reports REST as its symbol, whatever its type.
  for (Dtype extra : {DT_BYTE, DT_SINGLE, DT_LONGINT}) {
    AstNode* arg = astNewArg(call, lit(1, extra), DT_NOTYPE, -1);
    ASSERT_NE(arg, nullptr);
    EXPECT_EQ(name(arg->sym), "REST");
  }
  EXPECT_EQ(astCallArgCount(call), 5);
  astDeleteTree(call);
  astDeleteTree(a->param.defaultExpr);
}

// A default written as a one-item list of the parameter's own type is
// passed as that item; each call gets a fresh copy.
TEST_F(AstCallTest, ListDefaultOfOneItemPassesTheItem) {
  // The list is built by hand with a single item, the constant 7, and set as the default. Two
  // calls are made and deleted one after the other: if the first had taken the item out of the
  // list, or shared its node, the second would find it gone or already freed.
  Symbol* proc = newProc("F", DT_NOTYPE, CALLCONV_CDECL);
  Symbol* p = addParam(proc, "A", DT_LONG, PARAM_BYVAL);
  Symbol* slot = global("S", DT_LONG);
  AstNode* list = astTypeIniBegin(DT_LONG, nullptr, -1, 0);
  astTypeIniAddAssign(list, lit(7, DT_LONG), slot, DT_NOTYPE, nullptr, 0);
  astTypeIniEnd(list, -1);
  p->param.defaultExpr = list;
  for (int i = 0; i < 2; i++) {
    AstNode* call = astNewCall(proc, nullptr);
    AstNode* arg = astNewArg(call, nullptr, DT_NOTYPE, -1);
    ASSERT_NE(arg, nullptr);
    ASSERT_EQ(arg->left->cls, AST_NODECLASS_CONST);
    EXPECT_EQ(astConstGetInt(arg->left), 7);
    astDeleteTree(call);
  }
  // The parameter must still own the very same list, which is why the test is the one to delete
  // it.
  EXPECT_EQ(p->param.defaultExpr, list);
  astTypeIniDelete(list);
}

// The arguments are given as A, B, C in each case, but the call keeps them linked in the order
// they are pushed: the last one first for CDECL and STDCALL, the first one first for PASCAL.
// Lowering can then walk the list from head to tail without asking for the convention.
TEST_F(AstCallTest, ArgumentListRunsInPushOrder) {
  struct Case {
    int32_t conv;
    std::vector<std::string> order;
  } cases[] = {
      {CALLCONV_CDECL, {"C", "B", "A"}},
      {CALLCONV_STDCALL, {"C", "B", "A"}},
      {CALLCONV_PASCAL, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conv);
    start(Linux64);
    Symbol* proc = newProc("F", DT_NOTYPE, c.conv);
    for (const char* p : {"A", "B", "C"}) addParam(proc, p, DT_INTEGER, PARAM_BYVAL);
    AstNode* call = astNewCall(proc, nullptr);
    for (int v = 1; v <= 3; v++) ASSERT_NE(astNewArg(call, lit(v), DT_NOTYPE, -1), nullptr);
    std::vector<std::string> order;
    for (AstNode* a = call->right; a; a = a->right) order.push_back(name(a->sym));
    EXPECT_EQ(order, c.order);
    // The call also answers for its last argument, which must be the tail of the push order and
    // not the last one added: A for CDECL, C for PASCAL. A cloned call is asked the same, since it
    // has a list of its own.
    EXPECT_EQ(name(astCallLastArg(call)->sym), c.order.back());
    AstNode* copy = astCloneTree(call);
    EXPECT_EQ(name(astCallLastArg(copy)->sym), c.order.back());
    astDeleteTree(copy);
    astDeleteTree(call);
  }
}

// ---- lowering of calls -------------------------------------------------------

Symbol* threeLongs(const char* text, int32_t conv) {
  // Three LONG arguments by value fill 4 bytes each on a 32-bit target, 12 in all, and 8 bytes
  // each on a 64-bit one, 24 in all. The pop counts expected further down start from these sums.
  Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, DT_LONG, nullptr, 0, 0);
  p->proc.callConv = conv;
  p->proc.realDtype = DT_LONG;
  p->proc.paramList.owner = p;
  for (const char* n : {"X", "Y", "Z"}) {
    Symbol* s = symNew(0, nullptr, &p->proc.paramList, nullptr, SYM_PARAM, n, nullptr, DT_LONG, nullptr, 0, 0);
    s->param.paramMode = PARAM_BYVAL;
    p->proc.paramCount++;
  }
  return p;
}

// Adds the arguments in source order; the nodes belong to the call from then on. The check is an
// EXPECT because an ASSERT returns without a value and cannot be used in a function that has a
// result.
AstNode* callOf(Symbol* proc, std::vector<AstNode*> args) {
  AstNode* call = astNewCall(proc, nullptr);
  for (AstNode* a : args) EXPECT_NE(astNewArg(call, a, DT_NOTYPE, -1), nullptr);
  return call;
}

// Generates code for the tree and uses it up, so the caller must not touch or delete it
// afterwards. The lines are appended to Trace, which is not cleared first.
void lower(AstNode* tree) {
  ast.emit = -1;
  astLoad(tree);
  astFreeNode(tree);
}

// Picks the trace lines that begin with prefix, in the order they were emitted. A match further
// inside a line does not count.
std::vector<std::string> only(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& t : Trace)
    if (t.rfind(prefix, 0) == 0) out.push_back(t);
  return out;
}

// The stack pointer must be a multiple of 16 at a call on 32-bit Linux. Twelve bytes of arguments
// need 4 of padding: a CDECL caller removes 16, while after STDCALL the callee has taken its 12
// and only the 4 are left. For the nested call, G's pad and its last argument already occupy 4 + 4
// bytes; F's 12 make 20, so 12 more are needed to reach 32, and 12 + 12 = 24 come off after it.
TEST_F(AstCallTest, StackIsAlignedAroundCallsOnLinuxWithTheAssemblyBackEnd) {
  struct Case {
    const char* what;
    Target target;
    int32_t conv;
    bool nested;
    std::vector<std::string> expect;  // align and call lines
  } cases[] = {
      {"cdecl at statement level", Linux32, CALLCONV_CDECL, false, {"align 4", "call F pop 16 -> reg0 level 1"}},
      {"stdcall pops only the pad", Linux32, CALLCONV_STDCALL, false, {"align 4", "call F pop 4 -> reg0 level 1"}},
      {"no pad on win32", Win32, CALLCONV_CDECL, false, {"call F pop 12 -> reg0 level 1"}},
      {"no pad with the C back end", Linux64, CALLCONV_CDECL, false, {"call F pop 24 -> reg0 level 1"}},
      {"nested after 8 bytes", Linux32, CALLCONV_CDECL, true,
       {"align 4", "align 12", "call F pop 24 -> reg0 level 2", "call G pop 16 -> reg1 level 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.target);
    Symbol* f = threeLongs("F", c.conv);
    AstNode* call = callOf(f, {lit(1, DT_LONG), lit(2, DT_LONG), lit(3, DT_LONG)});
    if (c.nested) {
      Symbol* g = threeLongs("G", CALLCONV_CDECL);
      // F's call is the middle argument of G, so with arguments pushed from the right, 3 is
      // already on the stack when F is called.
      call = callOf(g, {lit(1, DT_LONG), call, lit(3, DT_LONG)});
    }
    lower(call);
    std::vector<std::string> got;
    for (const std::string& t : Trace)
      if (t.rfind("align", 0) == 0 || t.rfind("call", 0) == 0) got.push_back(t);
    EXPECT_EQ(got, c.expect);
  }
}

// A TYPE of size / 8 LONGINT fields.
Symbol* bigUdt(int64_t size) {
  // Numbers the types BIG1, BIG2 and so on, since one test may declare two of them in the same
  // module and their names must differ.
  static int serial;
  std::string text = "BIG" + std::to_string(++serial);
  Symbol* udt = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, text, nullptr, false, 0, false, 0, 0);
  for (int64_t i = 0; i < size / 8; i++)
    symUdtAddField(udt, "F" + std::to_string(i), 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  // Confirms the layout the tests count on: 24 bytes give three fields without padding. A size
  // that is not a multiple of 8 would fail here, as the division rounds down.
  EXPECT_EQ(symCalcLen(DT_STRUCT, udt), size);
  return udt;
}

// A structure returned through memory costs the call an extra pointer that no parameter stands
// for. On win32 the caller removes both 4-byte pushes, 8 bytes. On 32-bit Linux the padded block
// is 16 bytes, of which the callee takes off the 4-byte hidden pointer itself, so 12 remain for
// the caller.
TEST_F(AstCallTest, HiddenResultPointerIsPushedLastAndPoppedByTheCallerWhereTheTargetSaysSo) {
  struct Case {
    Target target;
    int64_t pop;
  } cases[] = {{Win32, 8}, {Linux32, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.system);
    start(c.target);
    Symbol* udt = bigUdt(24);
    Symbol* f = newProc("MAKE", DT_STRUCT, CALLCONV_CDECL);
    f->subtype = udt;
    // Set by hand: a real result type that is a pointer to the structure marks the procedure as
    // one that returns through a hidden pointer.
    f->proc.realDtype = dtypeAddrOf(DT_STRUCT);
    f->proc.realSubtype = udt;
    addParam(f, "N", DT_LONG, PARAM_BYVAL);
    AstNode* call = callOf(f, {lit(5, DT_LONG)});
    // The temporary that receives the result exists as soon as the call has been built. It is
    // fetched before the lowering, which takes the whole tree with it.
    Symbol* temp = astCallResultTemp(call);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->subtype, udt);
    lower(astCallResultViaTemp(call));
    std::vector<std::string> pushes = only("push");
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0], "push N imm:5 level 1");
    // The hidden pointer comes after N and so lies nearest the return address, where the callee
    // looks for its first argument. Its register depends on how the address was formed, so only
    // the start of the line is compared.
    EXPECT_EQ(pushes[1].rfind("push - ", 0), 0u) << pushes[1];
    std::vector<std::string> calls = only("call");
    ASSERT_EQ(calls.size(), 1u);
    // Four bytes of pad with the linux alignment, and the hidden pointer on win32.
    EXPECT_EQ(calls[0].rfind("call MAKE pop " + std::to_string(c.pop), 0), 0u) << calls[0];
  }
}

// Both forms give back the same node. For the function the node's type becomes 0, which tells the
// lowering that no result is wanted; a SUB has no type to drop.
TEST_F(AstCallTest, CallsAsStatements) {
  Symbol* sub = newProc("S", DT_NOTYPE, CALLCONV_CDECL);
  Symbol* fn = newProc("FN", DT_INTEGER, CALLCONV_CDECL);
  AstNode* s = astNewCall(sub, nullptr);
  EXPECT_EQ(astCallAsStatement(s), s);
  EXPECT_EQ(s->dtype, DT_NOTYPE);
  AstNode* f = astNewCall(fn, nullptr);
  EXPECT_EQ(astCallAsStatement(f), f);
  EXPECT_EQ(f->dtype, 0u);
  astDeleteTree(s);
  astDeleteTree(f);
}

// With no procedure symbol, the call finds its prototype through the subtype of the pointer
// expression. Arguments are then matched against PROTO as for a direct call, and the 8 bytes of
// its one INTEGER are popped after the call through FP.
TEST_F(AstCallTest, CallThroughAPointerUsesThePrototype) {
  Symbol* proto = newProc("PROTO", DT_INTEGER, CALLCONV_CDECL);
  addParam(proto, "A", DT_INTEGER, PARAM_BYVAL);
  Symbol* fp = global("FP", dtypeAddrOf(DT_FUNCTION), proto);
  AstNode* call = astNewCall(nullptr, var(fp));
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->sym, proto);
  ASSERT_NE(astNewArg(call, lit(3), DT_NOTYPE, -1), nullptr);
  lower(call);
  std::vector<std::string> calls = only("callptr");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "callptr var:FP pop 8 -> reg0");
}

// ---- assignment ----------------------------------------------------------------

struct AssignCase {
  const char* what;
  Target target;
  Dtype dst;
  Dtype value;
  bool constant;      // a constant value (1, or 0 for pointers)
  bool built;
  bool conv;          // the value is converted by a CONV node
  const char* diag;
};

// A refused row yields no tree, and its message is optional: a string against a number fails
// silently and leaves the report to the caller. On Linux32 the x87 unit can store a DOUBLE as an
// integer, so no conversion node is needed, except for ULONGINT, since that store knows signed
// integers only. Constants are folded to the destination's type on every target.
const AssignCase AssignCases[] = {
    {"same type", Linux64, DT_INTEGER, DT_INTEGER, false, true, false, ""},
    {"widening", Linux64, DT_LONGINT, DT_LONG, false, true, true, ""},
    {"constant folded to the destination", Linux64, DT_SHORT, DT_DOUBLE, true, true, false, ""},
    {"string from a number", Linux64, DT_STRING, DT_INTEGER, false, false, false, ""},
    {"number from a string", Linux64, DT_INTEGER, DT_STRING, false, false, false, ""},
    {"two strings stay a plain store", Linux64, DT_STRING, DT_STRING, false, true, false, ""},
    {"zero to a pointer", Linux64, IntPtr, DT_INTEGER, true, true, false, ""},
    {"pointers of other levels", Linux64, IntPtr, dtypeAddrOf(IntPtr), false, true, false, "warning 4("},
    {"pointer to another base type", Linux64, IntPtr, dtypeAddrOf(DT_DOUBLE), false, true, true, "warning 4("},
    {"pointer to a same-size integer", Linux64, IntPtr, dtypeAddrOf(DT_LONGINT), false, true, true, ""},
    {"pointer to an integer", Linux64, DT_INTEGER, IntPtr, false, true, true, "warning 5("},
    {"pointer to a double", Linux64, DT_DOUBLE, IntPtr, false, false, false, ""},
    {"double to a pointer", Linux64, IntPtr, DT_DOUBLE, false, false, false, ""},
    {"pointer to const data into a plain pointer", Linux64, IntPtr, IntPtr | (Dtype(1) << (DT_CONST_SHIFT + 1)),
     false, false, false, "error 181"},
    {"x87 store converts itself", Linux32, DT_INTEGER, DT_DOUBLE, false, true, false, ""},
    {"ulongint destination is converted", Linux32, DT_ULONGINT, DT_DOUBLE, false, true, true, ""},
    {"x87 constant is still folded", Linux32, DT_INTEGER, DT_DOUBLE, true, true, false, ""},
};

TEST_F(AstCallTest, AssignmentChecksAndConverts) {
  for (const AssignCase& c : AssignCases) {
    SCOPED_TRACE(c.what);
    start(c.target);
    Symbol* d = global("D", c.dst);
    Symbol* v = global("V", c.value);
    // A floating-point constant is 2.75, which has a fraction, so that folding it to a SHORT has
    // to convert the value and not just change its type. A pointer destination gets 0, the one
    // integer it takes without complaint.
    AstNode* value = c.constant ? (symTypeInfo(c.value).dclass == DATACLASS_FLOAT
                                       ? astNewConstFloat(2.75, c.value)
                                       : lit(dtypeIsPtr(c.dst) ? 0 : 1, c.value))
                                : var(v);
    AstNode* tree = nullptr;
    std::string out = diagnosticsOf([&] { tree = astNewAssign(var(d), value, 0); });
    expectDiag(out, c.diag);
    EXPECT_EQ(tree != nullptr, c.built);
    if (tree) {
      ASSERT_EQ(tree->cls, AST_NODECLASS_ASSIGN);
      EXPECT_EQ(tree->dtype, c.dst);
      // A conversion must be there exactly when the row says so: a missing one would store a value
      // of the wrong type, a needless one would cost an instruction.
      EXPECT_EQ(tree->right->cls == AST_NODECLASS_CONV, c.conv);
      if (c.constant) {
        ASSERT_EQ(tree->right->cls, AST_NODECLASS_CONST);
        EXPECT_EQ(dtypeBasePtr(tree->right->dtype), dtypeBasePtr(c.dst));
      }
      astDeleteTree(tree);
    } else {
      astDeleteTree(var(d));
    }
  }
}

// An assignment can itself be used as a value: astLoad returns the register of the destination.
// Since loads are not traced, the single line shows that nothing but the store was emitted.
TEST_F(AstCallTest, AssignmentLowersToOneStoreAndYieldsTheDestination) {
  Symbol* d = global("D", DT_LONGINT);
  Symbol* v = global("V", DT_LONGINT);
  AstNode* tree = astNewAssign(var(d), var(v), 0);
  ast.emit = -1;
  IrVreg* r = astLoad(tree);
  astFreeNode(tree);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sym, d);
  EXPECT_EQ(Trace, std::vector<std::string>{"store var:D <- var:V"});
}

// A structure is copied as one memory move. Up to the back end's inline limit the operands stay as
// variables, beyond it they become addresses: 24 bytes fit a limit of 32 but not one of 16. A type
// with a vtable keeps the pointer of the destination, so of 24 bytes only the 16 after it are
// copied, from addresses moved past the pointer.
TEST_F(AstCallTest, UdtAssignmentIsABlockCopy) {
  struct Case {
    int64_t limit;
    bool vtable;
    int64_t size;
    bool byAddress;
    int64_t bytes;
  } cases[] = {
      {0, false, 24, true, 24},
      {32, false, 24, false, 24},
      {16, false, 24, true, 24},
      {0, true, 24, true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    start(Linux64);
    // Set after start(), which puts it back to 0.
    InlineLimit = c.limit;
    Symbol* udt = bigUdt(c.size);
    if (c.vtable) udt->stats |= SYM_STATS_HASVTABLE;
    Symbol* a = global("A", DT_STRUCT, udt);
    Symbol* b = global("B", DT_STRUCT, udt);
    AstNode* tree = astNewAssign(var(a), var(b), 0);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->cls, AST_NODECLASS_MEM);
    // On a MEM node w2 holds the operation and w1 the number of bytes.
    EXPECT_EQ(tree->w2.i, AST_OP_MEMMOVE);
    EXPECT_EQ(tree->w1.i, c.bytes);
    AstNode* dst = astSkipNoopConv(tree->left);
    bool byAddress = dst->cls == AST_NODECLASS_OFFSET || dst->cls == AST_NODECLASS_ADDROF ||
                     dtypeIsPtr(tree->left->dtype);
    EXPECT_EQ(byAddress, c.byAddress);
    astDeleteTree(tree);
  }
}

// With 8 bytes in all and 8 taken by the vtable pointer, nothing is left to copy, and the
// assignment becomes an empty node instead of a move of length zero.
TEST_F(AstCallTest, UdtHoldingOnlyItsVtablePointerIsNotCopied) {
  Symbol* udt = bigUdt(8);
  udt->stats |= SYM_STATS_HASVTABLE;
  Symbol* a = global("A", DT_STRUCT, udt);
  Symbol* b = global("B", DT_STRUCT, udt);
  AstNode* tree = astNewAssign(var(a), var(b), 0);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->cls, AST_NODECLASS_NOP);
  astDeleteTree(tree);
  // A call on the value side still runs, and its result object, copied
  // nowhere, is still destroyed.
  Symbol* dtor = newProc("T_DTOR", DT_NOTYPE, CALLCONV_CDECL);
  // Marked as a destructor with a THIS parameter and entered as the type's complete destructor, it
  // makes every result object of this type something that has to be destroyed.
  dtor->pattrib |= SYM_PATTRIB_METHOD | SYM_PATTRIB_DESTRUCTOR;
  addParam(dtor, "THIS", DT_STRUCT, PARAM_BYREF, udt)->attrib |= SYM_ATTRIB_INSTANCEPARAM;
  symUdtGetExtension(udt)->dtorComplete = dtor;
  Symbol* f = newProc("MAKE", DT_STRUCT, CALLCONV_CDECL);
  f->subtype = udt;
  f->proc.realDtype = dtypeAddrOf(DT_STRUCT);
  f->proc.realSubtype = udt;
  tree = astNewAssign(var(a), astNewCall(f, nullptr), 0);
  ASSERT_NE(tree, nullptr);
  // Takes the destructor calls that are waiting for the end of the statement. Not null means the
  // result of MAKE is on that list although it is copied nowhere. The returned tree belongs to the
  // caller.
  AstNode* destroy = astDtorListFlush(0);
  EXPECT_NE(destroy, nullptr);
  astDeleteTree(destroy);
  lower(tree);
  std::vector<std::string> calls = only("call");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("call MAKE ", 0), 0u) << calls[0];
}

// The real result type says that the 8 bytes come back as a LONGINT in a register. Both sides of
// the assignment are retyped to it, and one ordinary store replaces the block copy.
TEST_F(AstCallTest, UdtResultInRegistersIsStoredAsItsRegisterType) {
  Symbol* udt = bigUdt(8);
  Symbol* f = newProc("PAIR", DT_STRUCT, CALLCONV_CDECL);
  f->subtype = udt;
  f->proc.realDtype = DT_LONGINT;
  Symbol* a = global("A", DT_STRUCT, udt);
  AstNode* tree = astNewAssign(var(a), astNewCall(f, nullptr), 0);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->cls, AST_NODECLASS_ASSIGN);
  EXPECT_EQ(tree->dtype, DT_LONGINT);
  EXPECT_EQ(tree->left->dtype, DT_LONGINT);
  astDeleteTree(tree);
}

// These checks answer -1 for yes and 0 for no. They take no ownership and leave the nodes as they
// are, so iv can be used on both sides and the test deletes each node once.
TEST_F(AstCallTest, CheckOnlyAssignmentBuildsNothing) {
  Symbol* s = global("S", DT_STRING);
  Symbol* i = global("I", DT_INTEGER);
  AstNode* sv = var(s);
  AstNode* iv = var(i);
  EXPECT_EQ(astCheckAssignTypes(sv, iv, 0), 0);
  EXPECT_EQ(astCheckAssignTypes(iv, iv, 0), -1);
  EXPECT_EQ(astCheckAssignToType(DT_DOUBLE, nullptr, iv, 0), -1);
  EXPECT_EQ(astCheckAssignToType(DT_STRING, nullptr, iv, 0), 0);
  EXPECT_EQ(sv->cls, AST_NODECLASS_VAR);
  EXPECT_EQ(iv->cls, AST_NODECLASS_VAR);
  astDeleteTree(sv);
  astDeleteTree(iv);
}

// ---- addresses -----------------------------------------------------------------

TEST_F(AstCallTest, AddressesKnownAtLinkTimeAreOffsets) {
  // Three kinds of storage for the cases below: a fixed address, a stack slot whose address
  // depends on the frame, and a pointer whose value already is an address.
  Symbol* g = global("G", DT_INTEGER);
  Symbol* l = local("L", DT_INTEGER);
  Symbol* p = global("P", IntPtr);

  AstNode* ga = astNewAddrOf(var(g));
  EXPECT_EQ(ga->cls, AST_NODECLASS_OFFSET);
  EXPECT_EQ(ga->dtype, IntPtr);
  AstNode* la = astNewAddrOf(var(l));
  EXPECT_EQ(la->cls, AST_NODECLASS_ADDROF);
  EXPECT_EQ(la->dtype, IntPtr);

  // @*p is p itself; @ of a constant address folds to the constant.
  AstNode* pa = astNewAddrOf(astNewDeref(var(p), DT_NOTYPE, nullptr, 0));
  EXPECT_EQ(pa->cls, AST_NODECLASS_VAR);
  EXPECT_EQ(pa->sym, p);
  // The address is only taken, not read, so the dereference disappears and the number 4096
  // remains, typed as a pointer to INTEGER.
  AstNode* ca = astNewAddrOf(astNewDeref(lit(4096), DT_INTEGER, nullptr, 0));
  ASSERT_EQ(ca->cls, AST_NODECLASS_CONST);
  EXPECT_EQ(astConstGetInt(ca), 4096);
  EXPECT_EQ(ca->dtype, IntPtr);

  // A constant element of a static array folds to an offset; a computed one
  // is an ADDROF node.
  ArrayDimension dim{1, 3};
  Symbol* arr = symAddVariable("ARR", nullptr, DT_INTEGER, nullptr, 0, 1, &dim, SYM_ATTRIB_SHARED, 0);
  // The index 8 + 8 folds to a constant first, and with it the element's address is known at link
  // time. An index held in G leaves work for run time, hence the ADDROF node.
  AstNode* ea = astNewAddrOf(astNewIdx(var(arr), astNewBop(AST_OP_ADD, lit(8), lit(8), nullptr, AST_OPOPT_ALLOCRES)));
  EXPECT_EQ(astSkipNoopConv(ea)->cls, AST_NODECLASS_OFFSET);
  AstNode* xa = astNewAddrOf(astNewIdx(var(arr), var(g)));
  EXPECT_EQ(xa->cls, AST_NODECLASS_ADDROF);
  astDeleteTree(ea);
  astDeleteTree(xa);

  // Of the four addresses only the local's needs an instruction. The others are constants or the
  // pointer variable itself and leave no line in the trace.
  ast.emit = -1;
  for (AstNode* n : {ga, la, pa, ca}) {
    astLoad(n);
    astFreeNode(n);
  }
  EXPECT_EQ(Trace, std::vector<std::string>{"addr ADDROF var:L -> reg0"});
}

// A STRING local must start as an empty descriptor, or the first assignment would free whatever
// the stack held. The trace therefore shows the declaration first and then the clear, with the
// address in reg0 and the descriptor's size as an immediate. A shared variable has static storage,
// which starts as zero, so its declaration carries no clear.
TEST_F(AstCallTest, DeclarationClearsALocal) {
  Symbol* l = local("L", DT_STRING);
  AstNode* decl = astNewDecl(l, -1);
  ASSERT_NE(decl->left, nullptr);
  EXPECT_EQ(decl->left->cls, AST_NODECLASS_MEM);
  EXPECT_EQ(decl->left->w2.i, AST_OP_MEMCLEAR);
  lower(decl);
  ASSERT_EQ(Trace.size(), 3u);
  EXPECT_EQ(Trace[0], "decl L");
  EXPECT_EQ(Trace[2], "mem MEMCLEAR reg0 imm:" + std::to_string(symCalcLen(DT_STRING, nullptr)) + " 0");

  Symbol* s = global("S", DT_STRING);
  AstNode* none = astNewDecl(s, -1);
  EXPECT_EQ(none->left, nullptr);
  astDeleteTree(none);
}

// ---- NEW[] sizes -----------------------------------------------------------------

TEST_F(AstCallTest, ArraySizeOverflowIsDetected) {
  // The total is count * size + header: 3 * 24 + 8 = 80. The fourth row is the edge: UINT64_MAX /
  // 24 * 24 is 2^64 - 16, which fits alone, but a header of 16 brings it to exactly 2^64. On a
  // 32-bit target 0x10000000 * 16 is already 2^32, while one element fewer gives 0xfffffff0, plus
  // 4 is 0xfffffff4.
  struct Case {
    bool is64;
    uint64_t count, size, header;
    bool fits;
    uint64_t total;
  } cases[] = {
      {true, 3, 24, 8, true, 80},
      {true, 0, 24, 8, true, 8},
      {true, UINT64_MAX / 24, 24, 0, true, UINT64_MAX / 24 * 24},
      {true, UINT64_MAX / 24, 24, 16, false, 0},
      {true, uint64_t(1) << 62, 8, 0, false, 0},
      {false, 0x10000000, 16, 0, false, 0},
      {false, 0x0fffffff, 16, 4, true, 0xfffffff4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    start(c.is64 ? Linux64 : Linux32);
    uint64_t total = 0;
    EXPECT_EQ(astNewArraySize(c.count, c.size, c.header, &total), c.fits);
    // The total has a meaning only when the size fits, so a refused row does not look at it.
    if (c.fits) {
      EXPECT_EQ(total, c.total);
    }
  }
}

}  // namespace

// ---- through the C back end ------------------------------------------------------

// MODMAIN stores through calls of C functions: a BYVAL and a BYREF
// argument, an expression passed BYREF through a temporary, a result
// assigned with a conversion, and a call through a procedure pointer.
TEST(AstCallCBackEnd, CallsAndAssignmentsCompileAndRun) {
  // This test does not use the fixture, so it opens the module, the main procedure and later the
  // teardown itself. The check for gcc comes before startCModule, so a skip leaves no module open.
  std::string base = testTempPath("zqc_call", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c"));

  // Public as well as shared, so that the symbol is visible to the linker and the C program can
  // declare the same variable under its name with a "$".
  auto shared = [](const char* text, Dtype dtype) {
    return symAddVariable(text, nullptr, dtype, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol* x = shared("X", DT_LONG);
  Symbol* y = shared("Y", DT_DOUBLE);
  Symbol* z = shared("Z", DT_LONG);
  // A procedure declared without a body. The link name is the exact lower-case name of the C
  // function in the harness.
  auto external = [](const char* text, Dtype result) {
    Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, result, nullptr,
                       SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC, 0);
    p->proc.callConv = CALLCONV_CDECL;
    p->proc.paramList.owner = p;
    p->proc.realDtype = result;
    return p;
  };
  auto param = [](Symbol* proc, const char* text, Dtype dtype, int32_t mode) {
    Symbol* p = symNew(0, nullptr, &proc->proc.paramList, nullptr, SYM_PARAM, text, nullptr, dtype, nullptr, 0, 0);
    p->parent = proc;
    p->param.paramMode = mode;
    proc->proc.paramCount++;
  };
  Symbol* twice = external("twice", DT_LONG);
  param(twice, "A", DT_LONG, PARAM_BYVAL);
  param(twice, "B", DT_LONG, PARAM_BYREF);

  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", DT_ANY,
                            nullptr, SYM_ATTRIB_PUBLIC, 0);
  // Both the symbol table and the compiler's environment have to know the main procedure before
  // its body is opened.
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  auto var = [](Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); };
  auto lit = [](int64_t v) { return astNewConstInt(v, DT_INTEGER, nullptr); };
  // X = 20: Y = twice(X, Z)
  astAppendStatement(astNewAssign(var(x), lit(20), 0));
  AstNode* call = astNewCall(twice, nullptr);
  ASSERT_NE(astNewArg(call, var(x), DT_NOTYPE, -1), nullptr);
  // Z has the parameter's type and storage of its own, so its address is passed and the C function
  // writes straight into it.
  ASSERT_NE(astNewArg(call, var(z), DT_NOTYPE, -1), nullptr);
  astAppendStatement(astNewAssign(var(y), call, 0));
  // twice(X + 1, X + 2) as a statement: the BYREF side goes through a temporary.
  call = astNewCall(twice, nullptr);
  ASSERT_NE(astNewArg(call, astNewBop(AST_OP_ADD, var(x), lit(1), nullptr, AST_OPOPT_ALLOCRES), DT_NOTYPE, -1),
            nullptr);
  ASSERT_NE(astNewArg(call, astNewBop(AST_OP_ADD, var(x), lit(2), nullptr, AST_OPOPT_ALLOCRES), DT_NOTYPE, -1),
            nullptr);
  astAppendStatement(astCallAsStatement(call));
  EXPECT_EQ(astProcEnd(0), -1);
  // Completes the C file, so it has to come before the text is read and before gcc is run on it.
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // The first call gets 20: it returns 40 for Y and writes 60 to Z. The second gets 21 and the
  // address of a temporary holding 22, so its 63 lands in the temporary and X and Z keep their
  // values; only the counter shows that it ran. Hence "20 40 60 2".
  harness << "#include <stdio.h>\n"
             "int calls;\n"
             "int twice(int a, int* b) { calls++; *b = a * 3; return a * 2; }\n"
             "extern int X __asm__(\"X$\"), Z __asm__(\"Z$\"); extern double Y __asm__(\"Y$\");\n"
             "void MODMAIN(void);\n"
             "int main(void) { MODMAIN(); printf(\"%d %g %d %d\\n\", X, Y, Z, calls); return 0; }\n";
  // Closed by hand so that all of the text is on disk when gcc opens the file.
  harness.close();
  HarnessRun run = runWithHarness(base);
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  EXPECT_EQ(run.output, "20 40 60 2\n") << text;
  removeHarnessFiles(base);
  endCModule();
}

// ---- NEW and DELETE ----------------------------------------------------------------

int countCalls(const AstNode* tree, const Symbol* proc) {
  // Walks both branches, since the arguments of a call hang on its right side and may contain
  // further calls. A null tree counts as zero.
  if (!tree) return 0;
  int own = tree->cls == AST_NODECLASS_CALL && tree->sym == proc ? 1 : 0;
  return own + countCalls(tree->left, proc) + countCalls(tree->right, proc);
}

// A call deleted before it runs (its type asked for only) leaves no result
// object to destroy; one that is kept has its result destroyed after the
// statement.
TEST_F(AstCallTest, ResultObjectOfACallDeletedUnrunIsNotDestroyed) {
  // A result object is put on the list of things to destroy when the call is built, not when it
  // runs. Deleting the call must take it off again, or the statement would destroy an object that
  // no call had filled.
  Symbol* udt = bigUdt(24);
  Symbol* dtor = newProc("T_DTOR", DT_NOTYPE, CALLCONV_CDECL);
  dtor->pattrib |= SYM_PATTRIB_METHOD | SYM_PATTRIB_DESTRUCTOR;
  addParam(dtor, "THIS", DT_STRUCT, PARAM_BYREF, udt)->attrib |= SYM_ATTRIB_INSTANCEPARAM;
  symUdtGetExtension(udt)->dtorComplete = dtor;
  Symbol* f = newProc("MAKE", DT_STRUCT, CALLCONV_CDECL);
  f->subtype = udt;
  f->proc.realDtype = dtypeAddrOf(DT_STRUCT);
  f->proc.realSubtype = udt;
  ASSERT_TRUE(symProcReturnsViaHiddenPtr(f));
  astDeleteTree(astNewCall(f, nullptr));
  EXPECT_EQ(astDtorListFlush(0), nullptr);
  AstNode* kept = astNewCall(f, nullptr);
  // This call was not deleted, so its result is still listed and the list holds one call of the
  // destructor. Flushing empties the list and hands the tree to the test.
  AstNode* destroy = astDtorListFlush(0);
  ASSERT_NE(destroy, nullptr);
  EXPECT_EQ(countCalls(destroy, dtor), 1);
  astDeleteTree(destroy);
  astDeleteTree(kept);
}

TEST_F(AstCallTest, NewArrayCountIsCheckedAndEvaluatedOnce) {
  Symbol* p = global("P", dtypeAddrOf(DT_STRING));
  // A constant count whose size does not fit is refused at compile time.
  AstNode* tree = nullptr;
  std::string out = diagnosticsOf([&] {
    // 2^61 descriptors of 24 bytes do not fit in 64 bits. The count is a constant, so this is
    // known while compiling and gives an error, where a variable count is tested by the generated
    // code.
    tree = astBuildNew(AST_OP_NEW_VEC, p, lit(int64_t(1) << 61), nullptr, DT_STRING, nullptr, -1, nullptr);
  });
  EXPECT_EQ(tree, nullptr);
  EXPECT_NE(out.find("error 50"), std::string::npos) << out;

  // A count with a call serves the size check, the allocation and the header.
  Symbol* f = newProc("COUNT", DT_INTEGER, CALLCONV_CDECL);
  // The count is now a call, which must not be repeated for each use of its value. The finished
  // tree has to contain a call and exactly one allocation.
  tree = astBuildNew(AST_OP_NEW_VEC, p, astNewCall(f, nullptr), nullptr, DT_STRING, nullptr, -1, nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_NE(astTreeHasCall(tree), 0);
  EXPECT_EQ(countCalls(tree, rtlLookupProc("allocate", RTL_PROC_ALLOCATE)), 1);
  astDeleteTree(tree);
}

// NEW[] of strings has the count header, NEW[] of integers none; a count
// whose byte size wraps around gives null without an allocation; DELETE[]
// releases each string and frees from the header.
TEST(AstCallCBackEnd, NewAndDeleteRun) {
  std::string base = testTempPath("zqc_new", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));

  auto shared = [](const char* text, Dtype dtype) {
    return symAddVariable(text, nullptr, dtype, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  // N and HUGE are variables set by the C program, so the compiler cannot see their values and the
  // size check has to be made at run time.
  Symbol* n = shared("N", DT_INTEGER);
  Symbol* huge = shared("HUGE", DT_INTEGER);
  Symbol* p = shared("P", dtypeAddrOf(DT_INTEGER));
  Symbol* q = shared("Q", dtypeAddrOf(DT_STRING));
  Symbol* r = shared("R", dtypeAddrOf(DT_STRING));
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", DT_ANY,
                            nullptr, SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  auto var = [](Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); };
  AstNode* t = astBuildNew(AST_OP_NEW_VEC, p, var(n), nullptr, DT_INTEGER, nullptr, -1, nullptr);
  ASSERT_NE(t, nullptr);
  astAppendStatement(t);
  t = astBuildNew(AST_OP_NEW_VEC, q, var(n), nullptr, DT_STRING, nullptr, -1, nullptr);
  ASSERT_NE(t, nullptr);
  astAppendStatement(t);
  t = astBuildNew(AST_OP_NEW_VEC, r, var(huge), nullptr, DT_STRING, nullptr, -1, nullptr);
  ASSERT_NE(t, nullptr);
  astAppendStatement(t);
  EXPECT_EQ(astProcEnd(0), -1);

  // Releasing is a procedure of its own, so that the C program can look at the blocks after
  // MODMAIN has made them and before they are freed.
  Symbol* release = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "RELEASE", "RELEASE", 0,
                           nullptr, SYM_ATTRIB_PUBLIC, 0);
  release->proc.callConv = CALLCONV_CDECL;
  symProcCalcRealResult(release);
  astProcBegin(release, 0);
  astAppendStatement(astBuildDelete(AST_OP_DEL_VEC, var(q)));
  astAppendStatement(astBuildDelete(AST_OP_DEL_VEC, var(p)));
  // R is null by then, because its allocation was refused. DELETE[] has to accept that, or the
  // program would not end with exit code 0.
  astAppendStatement(astBuildDelete(AST_OP_DEL_VEC, var(r)));
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // HUGE times 24 is 264 * 2^56, past the limit of 256 * 2^56, so the plain product would wrap.
  // The five numbers printed are: P was allocated (1), its elements are cleared (0), the count
  // stands in the 8 bytes before Q (3), bytes inside Q's descriptors are cleared (0), and R is
  // null (1).
  harness << "#include <stdio.h>\n#include <stdint.h>\n"
             "extern int64_t N __asm__(\"N$\"), HUGE __asm__(\"HUGE$\"); extern int64_t* P __asm__(\"P$\"); extern void *Q __asm__(\"Q$\"), *R __asm__(\"R$\");\n"
             "void MODMAIN(void); void RELEASE(void);\n"
             "int main(void) {\n"
             "  N = 3; HUGE = INT64_C(0x0B00000000000000);\n"
             "  MODMAIN();\n"
             "  printf(\"%d %d %d %d %d\\n\", P != 0, (int)(P[0] | P[1] | P[2]), (int)((int64_t*)Q)[-1],\n"
             "         (int)(((char*)Q)[0] | ((char*)Q)[47]), R == 0);\n"
             "  RELEASE();\n"
             "  return 0;\n"
             "}\n";
  harness.close();
  // The runtime archive stands before the libraries it uses, because the linker resolves a static
  // archive's needs from what follows it.
  HarnessRun run = runWithHarness(base, {runtimeArchive(), "-lpthread", "-lm"});
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  EXPECT_EQ(run.output, "1 0 3 0 1\n") << text;
  removeHarnessFiles(base);
  endCModule();
}

// ---- strings passed by reference -----------------------------------------------------

TEST_F(AstCallTest, FixedLengthStringByrefIsCopiedBackAfterTheCall) {
  // A fixed-length string has no descriptor to pass by reference. A temporary STRING is filled
  // from it and passed, and what the procedure wrote is copied back, so that G appears to have
  // changed F itself.
  Symbol* g = newProc("G", DT_NOTYPE, CALLCONV_CDECL);
  addParam(g, "S", DT_STRING, PARAM_BYREF);
  Symbol* f = symAddVariable("F", nullptr, DT_FIXSTR, nullptr, 20, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* s = global("S", DT_STRING);

  // A STRING variable passes its own descriptor; nothing is copied back.
  AstNode* direct = astNewCall(g, nullptr);
  ASSERT_NE(astNewArg(direct, var(s), DT_NOTYPE, -1), nullptr);
  EXPECT_EQ(astCallCopyBacks(direct), nullptr);
  astDeleteTree(direct);

  AstNode* call = astNewCall(g, nullptr);
  ASSERT_NE(astNewArg(call, var(f), DT_NOTYPE, -1), nullptr);
  // The call keeps a list of such pairs, here a single one: the temporary and the variable it goes
  // back to. It is read before the lowering, which uses the call up.
  AstCallTemp* back = astCallCopyBacks(call);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->next, nullptr);
  EXPECT_EQ(back->target->sym, f);
  EXPECT_EQ(back->temp->dtype, DT_STRING);
  std::string temp = name(back->temp);
  lower(call);
  std::vector<std::string> calls = only("call");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("call zq_StrAssign", 0), 0u) << calls[0];  // the temporary filled
  EXPECT_EQ(calls[1].rfind("call G ", 0), 0u) << calls[1];
  EXPECT_EQ(calls[2].rfind("call zq_StrAssign", 0), 0u) << calls[2];  // and copied back
  std::vector<std::string> pushes = only("push");
  // The arguments of the final zq_StrAssign are pushed from the right, so its destination comes
  // close to last. The last push naming F shows that the second copy goes into the variable and
  // not out of it.
  ASSERT_FALSE(pushes.empty());
  EXPECT_NE(pushes.back().find(":F+"), std::string::npos) << pushes.back();
}

// Marking the procedure as part of the runtime changes the rule: its string arguments are wrapped
// in a temporary descriptor made by a runtime call inside the argument itself, and nothing is
// written back.
TEST_F(AstCallTest, RuntimeProcedureGetsATemporaryDescriptorAndNoCopyBack) {
  Symbol* r = newProc("zq_Take", DT_NOTYPE, CALLCONV_CDECL);
  r->stats |= SYM_STATS_RTLPROC;
  addParam(r, "S", DT_STRING, PARAM_BYREF);
  Symbol* f = symAddVariable("F", nullptr, DT_FIXSTR, nullptr, 20, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  AstNode* call = astNewCall(r, nullptr);
  ASSERT_NE(astNewArg(call, var(f), DT_NOTYPE, -1), nullptr);
  EXPECT_EQ(astCallCopyBacks(call), nullptr);
  // The call's right branch is its first argument node, and that node's left branch is the
  // expression passed.
  AstNode* passed = astSkipNoopConv(call->right->left);
  ASSERT_EQ(passed->cls, AST_NODECLASS_CALL);
  EXPECT_EQ(name(passed->sym).rfind("zq_StrAllocTempDesc", 0), 0u) << name(passed->sym);
  astDeleteTree(call);
}

// DIM s AS STRING: s = u + t: PRINT s; 1 + 2, with u and t STRINGs holding
// "a" and "b": string assignments and runtime calls of the PRINT family,
// linked with the runtime library.
TEST(AstCallCBackEnd, StringAssignmentAndPrintRun) {
  std::string base = testTempPath("zqc_print", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));
  // Shared but not public: the C program does not name these strings, it only sees what is
  // printed.
  Symbol* s = symAddVariable("S", nullptr, DT_STRING, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* t = symAddVariable("T", nullptr, DT_STRING, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", DT_ANY,
                            nullptr, SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  auto var = [](Symbol* v) { return astNewVar(v, 0, DT_NOTYPE, nullptr); };
  Symbol* u = symAddVariable("U", nullptr, DT_STRING, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  // Each literal is assigned at run time, which gives U and T descriptors with contents of their
  // own, so the join below cannot be folded while compiling.
  for (auto [v, text] : {std::pair{u, "a"}, std::pair{t, "b"}}) {
    AstNode* fill = astNewAssign(var(v), astNewStrLiteral(text), 0);
    ASSERT_NE(fill, nullptr);
    astAppendStatement(fill);
  }
  AstNode* join = astNewBop(AST_OP_ADD, var(u), var(t), nullptr, 0);
  ASSERT_NE(join, nullptr);
  AstNode* assign = astNewAssign(var(s), join, 0);
  ASSERT_NE(assign, nullptr);
  astAppendStatement(assign);
  // The -1 holds the line open, as the semicolon in PRINT does; the second call passes 0 there and
  // ends the line. A positive number is printed with a leading blank, so the two give "ab 3" on
  // one line.
  ASSERT_EQ(rtlCallPrint(nullptr, 0, -1, var(s), 0), -1);
  AstNode* sum = astNewBop(AST_OP_ADD, astNewConstInt(1, DT_INTEGER, nullptr), astNewConstInt(2, DT_INTEGER, nullptr),
                           nullptr, 0);
  ASSERT_EQ(rtlCallPrint(nullptr, 0, 0, sum, 0), -1);
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // The runtime is started before MODMAIN and ended after it, since the strings and the printing
  // in between depend on it.
  harness << "#include <stdint.h>\n"
             "void zq_Init(int32_t, char**, int32_t); void zq_End(int32_t);\n"
             "void MODMAIN(void);\n"
             "int main(int argc, char** argv) { zq_Init(argc, argv, 0); MODMAIN(); zq_End(0); return 0; }\n";
  harness.close();
  HarnessRun run = runWithHarness(base, {runtimeArchive(), "-lpthread", "-lm"});
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  EXPECT_EQ(run.output, "ab 3\n") << text;
  removeHarnessFiles(base);
  endCModule();
}

// The symbol table's ABI facts decide how a UDT result travels: a small one
// in registers (assigned as a store of its register type), a large one
// through a hidden result temporary (copied from it).
TEST_F(AstCallTest, UdtResultsTravelAsTheTargetsAbiSays) {
  // On 64-bit Linux, assembly code returns up to 16 bytes in two registers and anything larger
  // through memory. The 32-bit Linux convention returns every structure through memory, even one
  // of 8 bytes. With the C back end the C compiler deals with this, so no hidden pointer is seen
  // here.
  struct Case {
    Target target;
    int64_t size;
    bool hidden;
  } cases[] = {
      {Linux64Asm, 8, false}, {Linux64Asm, 16, false}, {Linux64Asm, 24, true},
      {Linux32, 8, true},     {Linux32, 24, true},
      {Linux64, 24, false},  // C returns the structure itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, back end " + std::to_string(c.target.backend));
    start(c.target);
    Symbol* udt = bigUdt(c.size);
    Symbol* f = newProc("MAKE", DT_STRUCT, CALLCONV_CDECL);
    f->subtype = udt;
    // Works out the real result type from the subtype and the target instead of setting it by
    // hand, so the subtype has to be in place first.
    symProcCalcRealResult(f);
    Symbol* a = global("A", DT_STRUCT, udt);
    AstNode* call = astNewCall(f, nullptr);
    // Asked before the assignment is built, because the call becomes part of that tree.
    EXPECT_EQ(astCallResultTemp(call) != nullptr, c.hidden);
    AstNode* tree = astNewAssign(var(a), call, 0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->cls, c.hidden ? AST_NODECLASS_MEM : AST_NODECLASS_ASSIGN);
    if (!c.hidden) {
      EXPECT_EQ(tree->dtype, f->proc.realDtype);
    }
    astDeleteTree(tree);
  }
}

// NEW T[3] constructs the elements first to last behind the count header;
// DELETE[] destroys them last to first and frees from the header; NEW T
// and DELETE construct and destroy one object. The constructor and the
// destructor are C functions that record their calls.
TEST(AstCallCBackEnd, NewAndDeleteOfObjectsRunTheirConstructorsAndDestructors) {
  std::string base = testTempPath("zqc_obj", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));

  // Two LONGINT fields make an object of 16 bytes, and the C program divides by that size to turn
  // an address into an element number.
  Symbol* udt = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "T", nullptr, false, 0, false, 0, 0);
  symUdtAddField(udt, "X", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  symUdtAddField(udt, "Y", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  // Makes an external method of T. A method receives its object as a first BYREF parameter named
  // THIS, which counts as a parameter, so t_init with its one visible argument has a count of 2.
  auto special = [udt](const char* text, uint64_t pattrib) {
    Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, 0, nullptr,
                       SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC, pattrib | SYM_PATTRIB_METHOD);
    p->proc.callConv = CALLCONV_CDECL;
    p->proc.paramList.owner = p;
    Symbol* self = symNew(0, nullptr, &p->proc.paramList, nullptr, SYM_PARAM, "THIS", nullptr, DT_STRUCT, udt,
                          SYM_ATTRIB_INSTANCEPARAM, 0);
    self->parent = p;
    self->param.paramMode = PARAM_BYREF;
    p->proc.paramCount = 1;
    symProcCalcRealResult(p);
    return p;
  };
  UdtExtension* ext = symUdtGetExtension(udt);
  ext->ctorHead = ext->defaultCtor = special("t_ctor", SYM_PATTRIB_CONSTRUCTOR);
  Symbol* init = special("t_init", SYM_PATTRIB_CONSTRUCTOR);
  Symbol* value = symNew(0, nullptr, &init->proc.paramList, nullptr, SYM_PARAM, "V", nullptr, DT_LONGINT, nullptr,
                         0, 0);
  value->parent = init;
  value->param.paramMode = PARAM_BYVAL;
  init->proc.paramCount = 2;
  // Overloads form a chain from the first constructor, and each member is marked as overloaded.
  // Looking for a constructor that takes a number starts at t_ctor and reaches t_init through this
  // link.
  ext->ctorHead->proc.nextOverload = init;
  ext->ctorHead->pattrib |= SYM_PATTRIB_OVERLOADED;
  init->pattrib |= SYM_PATTRIB_OVERLOADED;
  // take(BYVAL t AS T), called with 9: T(9) is built by the converting constructor.
  Symbol* take = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "take", "take", 0, nullptr,
                        SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC, 0);
  take->proc.callConv = CALLCONV_CDECL;
  take->proc.paramList.owner = take;
  Symbol* byval = symNew(0, nullptr, &take->proc.paramList, nullptr, SYM_PARAM, "T", nullptr, DT_STRUCT, udt, 0, 0);
  byval->parent = take;
  byval->param.paramMode = PARAM_BYVAL;
  take->proc.paramCount = 1;
  symProcCalcRealResult(take);
  ext->dtorComplete = special("t_dtor", SYM_PATTRIB_DESTRUCTOR);

  auto shared = [](const char* text, Dtype dtype, Symbol* sub) {
    return symAddVariable(text, nullptr, dtype, sub, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol* n = shared("N", DT_INTEGER, nullptr);
  Symbol* arr = shared("ARR", dtypeAddrOf(DT_STRUCT), udt);
  Symbol* one = shared("ONE", dtypeAddrOf(DT_STRUCT), udt);
  Symbol* seven = shared("SEVEN", dtypeAddrOf(DT_STRUCT), udt);
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  auto var = [](Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); };
  AstNode* t = astBuildNew(AST_OP_NEW_VEC, arr, var(n), nullptr, DT_STRUCT, udt, -1, nullptr);
  ASSERT_NE(t, nullptr);
  astAppendStatement(t);
  t = astBuildNew(AST_OP_NEW, one, astNewConstInt(1, DT_INTEGER, nullptr), nullptr, DT_STRUCT, udt, -1, nullptr);
  ASSERT_NE(t, nullptr);
  astAppendStatement(t);
  // NEW T(7): the constructor call built on a temporary object is moved onto
  // the new block.
  Symbol* object = symAddTempVar(DT_STRUCT, udt);
  AstNode* ctorCall = astNewCall(init, nullptr);
  ASSERT_NE(astNewArg(ctorCall, astNewVar(object, 0, DT_STRUCT, udt), DT_NOTYPE, -1), nullptr);
  ASSERT_NE(astNewArg(ctorCall, astNewConstInt(7, DT_INTEGER, nullptr), DT_NOTYPE, -1), nullptr);
  AstNode* withArgs = astNewCallCtor(ctorCall, astNewVar(object, 0, DT_STRUCT, udt));
  t = astBuildNew(AST_OP_NEW, seven, astNewConstInt(1, DT_INTEGER, nullptr), withArgs, DT_STRUCT, udt, -1, nullptr);
  ASSERT_NE(t, nullptr);
  astAppendStatement(t);
  AstNode* takeCall = astNewCall(take, nullptr);
  ASSERT_NE(astNewArg(takeCall, astNewConstInt(9, DT_INTEGER, nullptr), DT_NOTYPE, -1), nullptr);
  astAppendStatement(takeCall);
  EXPECT_EQ(astProcEnd(0), -1);

  Symbol* release = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "RELEASE", "RELEASE", 0, nullptr,
                           SYM_ATTRIB_PUBLIC, 0);
  release->proc.callConv = CALLCONV_CDECL;
  symProcCalcRealResult(release);
  astProcBegin(release, 0);
  // ARR and ONE are deleted but SEVEN is not, so no destructor line is expected for it.
  astAppendStatement(astBuildDelete(AST_OP_DEL_VEC, var(arr)));
  astAppendStatement(astBuildDelete(AST_OP_DEL, var(one)));
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // The first constructor call sets base, so at() gives 0, 1, 2 for the elements and -1 for the
  // object in ONE. ONE starts as 1, an address no object has, and "ctor -1" shows that NEW stores
  // the pointer before it runs the constructor. t_init prints 1 when it works on the block of
  // SEVEN.
  harness << "#include <stdio.h>\n#include <stdint.h>\n"
             "extern int64_t N __asm__(\"N$\"); extern char *ARR __asm__(\"ARR$\"), *ONE __asm__(\"ONE$\"), *SEVEN __asm__(\"SEVEN$\");\n"
             "void MODMAIN(void); void RELEASE(void);\n"
             "static char* base;\n"
             "static long at(void* p) { return p == (void*)ONE ? -1 : (long)(((char*)p - base) / 16); }\n"
             "void t_ctor(void* p) { if (!base) base = p; printf(\"ctor %ld\\n\", at(p)); }\n"
             "void t_dtor(void* p) { printf(\"dtor %ld\\n\", at(p)); }\n"
             "void t_init(void* p, int64_t v) { printf(\"init %d %ld\\n\", p == (void*)SEVEN, (long)v);\n"
             "  *(int64_t*)p = v; }\n"
             "void take(void* p) { printf(\"take %ld\\n\", (long)*(int64_t*)p); }\n"
             "int main(void) {\n"
             "  N = 3; ONE = (char*)1;\n"
             "  base = 0;\n"
             "  MODMAIN();\n"
             "  printf(\"count %d\\n\", (int)((int64_t*)ARR)[-1]);\n"
             "  RELEASE();\n"
             "  return 0;\n"
             "}\n";
  harness.close();
  HarnessRun run = runWithHarness(base);
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  std::string out = run.output;
  // The argument is constructed once, in place, and passed by address.
  const std::string passed = "init 0 9\ntake 9\n";
  // These two lines are cut out before the rest is compared. That they are found next to each
  // other shows that nothing, such as a copy, happened between building the object and passing it.
  size_t at = out.find(passed);
  ASSERT_NE(at, std::string::npos) << out << text;
  out.erase(at, passed.size());
  // The output is checked in two pieces because the temporary made from 9 is destroyed between
  // them, and its line carries a number that depends on where the stack lies.
  EXPECT_EQ(out.rfind("ctor 0\nctor 1\nctor 2\nctor -1\ninit 1 7\n", 0), 0u) << out << text;
  EXPECT_NE(out.find("count 3\ndtor 2\ndtor 1\ndtor 0\ndtor -1\n"), std::string::npos) << out << text;
  removeHarnessFiles(base);
  endCModule();
}

// A UDT with a destructor passed BYVAL: the copy is made in a temporary
// whose address is passed; a plain UDT is pushed whole.
TEST_F(AstCallTest, ByvalUdtIsCopiedToATemporaryOrPushedWhole) {
  // Both types have the same 16 bytes, so any difference in how they are passed comes from the
  // destructor alone.
  Symbol* plain = bigUdt(16);
  Symbol* owned = bigUdt(16);
  auto method = [](const char* text, Symbol* udt, bool copy) {
    Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, 0, nullptr, 0,
                       SYM_PATTRIB_METHOD | SYM_PATTRIB_CONSTRUCTOR);
    p->proc.callConv = CALLCONV_CDECL;
    p->proc.paramList.owner = p;
    for (int i = 0; i < (copy ? 2 : 1); i++) {
      Symbol* s = symNew(0, nullptr, &p->proc.paramList, nullptr, SYM_PARAM, i ? "SRC" : "THIS", nullptr, DT_STRUCT,
                         udt, i ? uint64_t(0) : uint64_t(SYM_ATTRIB_INSTANCEPARAM), 0);
      s->parent = p;
      s->param.paramMode = PARAM_BYREF;
      p->proc.paramCount++;
    }
    symProcCalcRealResult(p);
    return p;
  };
  UdtExtension* ext = symUdtGetExtension(owned);
  ext->dtorComplete = method("T_DTOR", owned, false);
  // A destructor is enough to make a type no longer plain. If this did not hold, the second row
  // would test the same path as the first.
  ASSERT_FALSE(symUdtIsPlain(owned));

  struct Case {
    Symbol* udt;
    bool pushedWhole;
  } cases[] = {{plain, true}, {owned, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.udt));
    Symbol* f = newProc("F", DT_NOTYPE, CALLCONV_CDECL);
    addParam(f, "V", DT_STRUCT, PARAM_BYVAL, c.udt);
    Symbol* v = global(c.pushedWhole ? "V1" : "V2", DT_STRUCT, c.udt);
    ASSERT_NE(v, nullptr);
    AstNode* call = astNewCall(f, nullptr);
    AstNode* arg = astNewArg(call, var(v), DT_NOTYPE, -1);
    ASSERT_NE(arg, nullptr);
    if (c.pushedWhole) {
      // A length of 16 tells the back end to push the whole object. A length of 0 marks an
      // ordinary push, here of the address of the copy.
      EXPECT_EQ(astArgUdtPushLen(arg), 16);
      EXPECT_EQ(astSkipNoopConv(arg->left)->cls, AST_NODECLASS_VAR);
    } else {
      EXPECT_EQ(astArgUdtPushLen(arg), 0);
      AstNode* addr = astSkipNoopConv(arg->left);
      ASSERT_EQ(addr->cls, AST_NODECLASS_ADDROF);
      // The link has the copying on its left and the temporary on its right. The left side runs
      // first, and the address is then taken of the right, so the callee gets an object that is
      // already filled.
      ASSERT_EQ(addr->left->cls, AST_NODECLASS_LINK);
      AstNode* temp = addr->left->right;
      ASSERT_EQ(temp->cls, AST_NODECLASS_VAR);
      EXPECT_TRUE(temp->sym->attrib & SYM_ATTRIB_TEMP);
      EXPECT_EQ(temp->subtype, owned);
    }
    astDeleteTree(call);
  }
}

// Statement temporaries are released after their statement: an object
// built by a converting constructor for a BYVAL argument, the copy of a
// BYVAL object made by its copy constructor, and the STRING temporary
// holding a concatenation passed BYVAL. zq_StrDelete is wrapped so that
// each release shows the text it frees. An object result copied into a
// variable moves there and is not destroyed with the statement; a
// condition's temporaries are released before its jump.
TEST(AstCallCBackEnd, StatementTemporariesAreReleasedAfterTheStatement) {
  std::string base = testTempPath("zqc_temps", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));

  Symbol* udt = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "T", nullptr, false, 0, false, 0, 0);
  symUdtAddField(udt, "X", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  auto external = [](const char* text, uint64_t pattrib) {
    Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, text, text, 0, nullptr,
                       SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC, pattrib);
    p->proc.callConv = CALLCONV_CDECL;
    p->proc.paramList.owner = p;
    return p;
  };
  auto param = [](Symbol* proc, const char* text, Dtype dtype, Symbol* sub, int32_t mode, uint64_t attrib = 0) {
    Symbol* s = symNew(0, nullptr, &proc->proc.paramList, nullptr, SYM_PARAM, text, nullptr, dtype, sub, attrib, 0);
    s->parent = proc;
    s->param.paramMode = mode;
    proc->proc.paramCount++;
  };
  // A method with THIS already added. Its real result type is left for the loop further down,
  // after the other parameters are there.
  auto special = [&](const char* text, uint64_t pattrib) {
    Symbol* p = external(text, pattrib | SYM_PATTRIB_METHOD);
    param(p, "THIS", DT_STRUCT, udt, PARAM_BYREF, SYM_ATTRIB_INSTANCEPARAM);
    return p;
  };
  UdtExtension* ext = symUdtGetExtension(udt);
  Symbol* init = special("t_init", SYM_PATTRIB_CONSTRUCTOR);
  param(init, "V", DT_LONGINT, nullptr, PARAM_BYVAL);
  // A further parameter with a default: the converting call supplies it.
  param(init, "W", DT_LONGINT, nullptr, PARAM_BYVAL);
  // t_init stores v * w, so a wrong or missing second argument would change the 9 that the later
  // lines print.
  init->proc.paramList.tail->param.defaultExpr = astNewConstInt(1, DT_LONGINT, nullptr);
  Symbol* copy = special("t_copy", SYM_PATTRIB_CONSTRUCTOR);
  param(copy, "SRC", DT_STRUCT, udt, PARAM_BYREF);
  // The copy constructor is both a member of the overload chain and named on its own: the chain
  // serves a conversion from a number, the separate entry serves copying an object of the same
  // type.
  ext->ctorHead = init;
  ext->copyCtor = copy;
  init->proc.nextOverload = copy;
  init->pattrib |= SYM_PATTRIB_OVERLOADED;
  copy->pattrib |= SYM_PATTRIB_OVERLOADED;
  ext->dtorComplete = special("t_dtor", SYM_PATTRIB_DESTRUCTOR);
  Symbol* take = external("take", 0);
  param(take, "T", DT_STRUCT, udt, PARAM_BYVAL);
  Symbol* takes = external("takes", 0);
  param(takes, "S", DT_STRING, nullptr, PARAM_BYVAL);
  for (Symbol* p : {init, copy, ext->dtorComplete, take, takes}) symProcCalcRealResult(p);
  // make() AS T, its object returned through a hidden pointer.
  Symbol* make = external("make", 0);
  // The pointer result is written in by hand, since with the C back end the structure itself would
  // be returned and there would be no result temporary to move from.
  make->dtype = DT_STRUCT;
  make->subtype = udt;
  make->proc.realDtype = dtypeAddrOf(DT_STRUCT);
  make->proc.realSubtype = udt;
  Symbol* islong = external("islong", 0);
  islong->dtype = DT_LONG;
  param(islong, "S", DT_STRING, nullptr, PARAM_BYVAL);
  symProcCalcRealResult(islong);
  Symbol* mark = external("mark", 0);
  symProcCalcRealResult(mark);

  auto shared = [](const char* text, Dtype dtype, Symbol* sub) {
    return symAddVariable(text, nullptr, dtype, sub, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol* v = shared("V", DT_STRUCT, udt);
  Symbol* u = shared("U", DT_STRING, nullptr);
  Symbol* w = shared("W", DT_STRING, nullptr);
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  auto var = [](Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); };
  for (auto [s, text] : {std::pair{u, "a"}, std::pair{w, "b"}}) astAppendStatement(astNewAssign(var(s), astNewStrLiteral(text), 0));
  // The three arguments need three kinds of temporary: 9 is converted by t_init, V is copied by
  // t_copy, and U + W is joined into a temporary STRING.
  struct Step {
    Symbol* proc;
    AstNode* arg;
  } steps[] = {
      {take, astNewConstInt(9, DT_INTEGER, nullptr)},
      {take, var(v)},
      {takes, astNewBop(AST_OP_ADD, var(u), var(w), nullptr, 0)},
  };
  for (const Step& s : steps) {
    AstNode* call = astNewCall(s.proc, nullptr);
    ASSERT_NE(astNewArg(call, s.arg, DT_NOTYPE, -1), nullptr) << name(s.proc);
    astAppendStatement(call);
  }
  // V = make(): the result object moves into V and is not destroyed twice.
  AstNode* moved = astNewAssign(var(v), astNewCall(make, nullptr), 0);
  ASSERT_NE(moved, nullptr);
  astAppendStatement(moved);
  // IF islong(U + W) THEN skip mark(): the concatenation is released before
  // the jump, which would otherwise pass over its release.
  Symbol* skip = symAddLabelAnon();
  AstNode* test = astNewCall(islong, nullptr);
  ASSERT_NE(astNewArg(test, astNewBop(AST_OP_ADD, var(u), var(w), nullptr, 0), DT_NOTYPE, -1), nullptr);
  // islong returns 1, so the jump to the label is taken and mark() is skipped. Its line is missing
  // from the expected output for that reason.
  astAppendStatement(astBuildCondBranch(test, skip, -1, 0));
  astAppendStatement(astNewCall(mark, nullptr));
  astAppendStatement(astNewLabel(skip, 0));
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // The linker's --wrap option sends the calls of zq_StrDelete to the __wrap_ function here, which
  // prints the text and then calls the real one. Descriptors without data are passed on silently,
  // so cleaning up an empty one adds no line. V is told from temporaries by its address.
  harness << "#include <stdio.h>\n#include <stdint.h>\n"
             "typedef struct { char* data; intptr_t len, size; } S;\n"
             "extern int64_t V __asm__(\"V$\");\n"
             "void zq_Init(int32_t, char**, int32_t); void zq_End(int32_t);\n"
             "void __real_zq_StrDelete(S*);\n"
             "void __wrap_zq_StrDelete(S* s) { if (s->data) printf(\"release %s\\n\", s->data);\n"
             "  __real_zq_StrDelete(s); }\n"
             "void MODMAIN(void);\n"
             "static const char* who(int64_t* p) { return p == &V ? \"V\" : \"temp\"; }\n"
             "void t_init(int64_t* p, int64_t v, int64_t w) { *p = v * w; printf(\"init %s %ld\\n\", who(p), (long)v); }\n"
             "void t_copy(int64_t* p, int64_t* src) { *p = *src; printf(\"copy %s from %s\\n\", who(p), who(src)); }\n"
             "void t_dtor(int64_t* p) { printf(\"dtor %s %ld\\n\", who(p), (long)*p); }\n"
             "void take(int64_t* p) { printf(\"take %s %ld\\n\", who(p), (long)*p); }\n"
             "void takes(S* s) { printf(\"takes %s\\n\", s->data); }\n"
             "void make(int64_t* p) { *p = 4; printf(\"make %s\\n\", who(p)); }\n"
             "int32_t islong(S* s) { printf(\"islong %s\\n\", s->data); return 1; }\n"
             "void mark(void) { printf(\"mark\\n\"); }\n"
             "int main(int argc, char** argv) { zq_Init(argc, argv, 0); V = 5; MODMAIN();\n"
             "  printf(\"V %ld\\n\", (long)V); zq_End(0); return 0; }\n";
  harness.close();
  HarnessRun run = runWithHarness(base, {runtimeArchive(), "-Wl,--wrap=zq_StrDelete", "-lpthread", "-lm"});
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  // In each of the first three steps the release directly follows the call that used the
  // temporary. The last object result has no destructor line, and V ends as 4 where it began as 5.
  EXPECT_EQ(run.output,
            "init temp 9\ntake temp 9\ndtor temp 9\n"
            "copy temp from V\ntake temp 5\ndtor temp 5\n"
            "takes ab\nrelease ab\n"
            "make temp\nislong ab\nrelease ab\nV 4\n")
      << text;
  removeHarnessFiles(base);
  endCModule();
}

// An initialiser list assigned to a TYPE without constructor or destructor
// stores field by field; a list that reads the destination itself
// (A = TYPE(A.Y, A.X) swaps the fields) is built in a temporary first.
// N = A.Y reads a field at a non-zero offset of a global; NEW P(N, 2)
// fills the new block from the list.
TEST(AstCallCBackEnd, InitialiserListsAssignFieldByField) {
  std::string base = testTempPath("zqc_tini", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));
  Symbol* udt = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "P", nullptr, false, 0, false, 0, 0);
  Symbol* fx = symUdtAddField(udt, "X", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  Symbol* fy = symUdtAddField(udt, "Y", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  auto shared = [](const char* text, Dtype dtype, Symbol* sub) {
    return symAddVariable(text, nullptr, dtype, sub, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol* a = shared("A", DT_STRUCT, udt);
  Symbol* n = shared("N", DT_LONGINT, nullptr);
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  auto var = [](Symbol* s) { return astNewVar(s, 0, DT_NOTYPE, nullptr); };
  // Builds an initialiser list for the type, one item for each field in field order. A list is for
  // one use: the assignment or NEW it is given to takes it over.
  auto list = [&](AstNode* x, AstNode* y) {
    AstNode* t = astTypeIniBegin(DT_STRUCT, udt, -1, 0);
    astTypeIniAddAssign(t, x, fx, DT_NOTYPE, nullptr, 0);
    astTypeIniAddAssign(t, y, fy, DT_NOTYPE, nullptr, 0);
    astTypeIniEnd(t, 0);
    return t;
  };
  AstNode* sum = astNewBop(AST_OP_ADD, var(n), astNewConstInt(1, DT_LONGINT, nullptr), nullptr, AST_OPOPT_ALLOCRES);
  AstNode* tree = astNewAssign(var(a), list(sum, astNewConstInt(7, DT_LONGINT, nullptr)), 0);
  ASSERT_NE(tree, nullptr);
  // No list may be left waiting to be expanded once the assignment has been built; the count has
  // to return to 0 after each use.
  EXPECT_EQ(ast.typeIniPending, 0);
  astAppendStatement(tree);
  auto field = [&](Symbol* f) { return astBuildSymbolAccess(a, f, 0); };
  astAppendStatement(astNewAssign(var(n), field(fy), 0));
  // Stored directly, the first item would set X to 7 and the second would then read that new X,
  // leaving 7 and 7. The temporary lets both fields be read before either is written.
  tree = astNewAssign(var(a), list(field(fy), field(fx)), 0);
  ASSERT_NE(tree, nullptr);
  astAppendStatement(tree);
  EXPECT_EQ(ast.typeIniPending, 0);
  // Q = NEW P(N, 2)
  Symbol* q = shared("Q", dtypeAddrOf(DT_STRUCT), udt);
  // The list takes the place where the other tests give a constructor call, and its items are
  // stored into the new block.
  tree = astBuildNew(AST_OP_NEW, q, astNewConstInt(1, DT_INTEGER, nullptr),
                     list(var(n), astNewConstInt(2, DT_LONGINT, nullptr)), DT_STRUCT, udt, -1, nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(ast.typeIniPending, 0);
  astAppendStatement(tree);
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  harness << "#include <stdio.h>\n#include <stdint.h>\n"
             "extern int64_t A[2] __asm__(\"A$\"), N __asm__(\"N$\"), *Q __asm__(\"Q$\");\n"
             "void MODMAIN(void);\n"
             "int main(void) { N = 4; MODMAIN(); printf(\"%d %d %d %d\\n\", (int)A[0], (int)A[1], (int)Q[0], (int)Q[1]);\n"
             "  return 0; }\n";
  harness.close();
  HarnessRun run = runWithHarness(base);
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  EXPECT_EQ(run.output, "7 5 7 2\n") << text;
  removeHarnessFiles(base);
  endCModule();
}

// Array fields passed by descriptor: a static field A(1 TO 3) gets a
// descriptor of its own, filled from the field's address and bounds; a
// dynamic field passes the descriptor it holds.
TEST(AstCallCBackEnd, ArrayFieldsPassByDescriptor) {
  std::string base = testTempPath("zqc_fdesc", "");
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  ASSERT_TRUE(startCModule(base + ".c", true));
  Symbol* udt = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "R", nullptr, false, 0, false, 0, 0);
  symUdtAddField(udt, "X", 0, nullptr, DT_LONGINT, nullptr, 0, 0, 0);
  ArrayDimension dim{1, 3};
  Symbol* fixed = symUdtAddField(udt, "A", 1, &dim, DT_LONG, nullptr, 0, 0, 0);
  // The bounds 0 to -1 describe an array without elements. With the dynamic attribute the field
  // holds a descriptor instead of storage, to be filled when the array is dimensioned.
  ArrayDimension open{0, -1};
  Symbol* dynamic = symUdtAddField(udt, "D", 1, &open, DT_LONG, nullptr, 0, 0, SYM_ATTRIB_DYNAMIC);
  symUdtEnd(udt, false);
  // The descriptor of the dynamic field has a symbol of its own, which the argument code passes
  // on; without it the second call below would have nothing to pass.
  ASSERT_NE(dynamic->var.descVar, nullptr);

  Symbol* show = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "show", "show", 0, nullptr,
                        SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC, 0);
  show->proc.callConv = CALLCONV_CDECL;
  show->proc.paramList.owner = show;
  Symbol* param = symNew(0, nullptr, &show->proc.paramList, nullptr, SYM_PARAM, "ARR", nullptr, DT_LONG, nullptr, 0, 0);
  param->parent = show;
  // The parameter expects the address of an array descriptor with one dimension, not the address
  // of the first element.
  param->param.paramMode = PARAM_BYDESC;
  param->param.descDims = 1;
  show->proc.paramCount = 1;
  symProcCalcRealResult(show);
  Symbol* v = symAddVariable("V", nullptr, DT_STRUCT, udt, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);

  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  astProcBegin(mainProc, -1);
  rtlInit();
  for (Symbol* f : {fixed, dynamic}) {
    AstNode* call = astNewCall(show, nullptr);
    ASSERT_NE(astNewArg(call, astBuildSymbolAccess(v, f, 0), DT_NOTYPE, -1), nullptr) << f->name;
    astAppendStatement(call);
  }
  EXPECT_EQ(astProcEnd(0), -1);
  rtlEnd();
  irActive().irEmitEnd();
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // X fills bytes 0 to 7 and A bytes 8 to 19, and after alignment the descriptor of D begins at
  // 24. An argument with that address is the field's own descriptor and prints "held". The C
  // declaration of V stops after A, since no later field is reached by name.
  harness << "#include <stdio.h>\n#include <stdint.h>\n#include <stddef.h>\n"
             "typedef struct { intptr_t elements, lbound, ubound; } Row;\n"
             "typedef struct { char* data; void* ptr; size_t size, len, dims, flags; Row row[1]; } Desc;\n"
             "extern struct { int64_t x; int32_t a[3]; } V __asm__(\"V$\");\n"
             "void MODMAIN(void);\n"
             "void show(Desc* d) {\n"
             "  if ((char*)d == (char*)&V + 24) { printf(\"held\\n\"); return; }\n"
             "  printf(\"%d %d %d %d %d %d:%d\", (int)((char*)d->ptr - (char*)&V), (int)d->size, (int)d->len,\n"
             "         (int)d->dims, (int)d->flags, (int)d->row[0].lbound, (int)d->row[0].ubound);\n"
             "  for (intptr_t i = d->row[0].lbound; i <= d->row[0].ubound; i++)\n"
             "    printf(\" %d\", ((int32_t*)d->data)[i]);\n"
             "  printf(\"\\n\");\n"
             "}\n"
             "int main(void) { V.a[0] = 7; V.a[1] = 8; V.a[2] = 9; MODMAIN(); return 0; }\n";
  harness.close();
  HarnessRun run = runWithHarness(base);
  ASSERT_EQ(run.buildCode, 0) << run.log << "\n" << text;
  EXPECT_EQ(run.exitCode, 0) << text;
  // For the fixed field: it starts 8 bytes into V, takes 12 bytes in elements of 4, and has one
  // dimension from 1 to 3. The data pointer is set back by one element, so that indexing it with
  // 1, 2 and 3 reads 7, 8 and 9.
  EXPECT_EQ(run.output, "8 12 4 1 49 1:3 7 8 9\nheld\n") << text;
  removeHarnessFiles(base);
  endCModule();
}
