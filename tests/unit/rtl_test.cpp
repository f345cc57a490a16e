// Runtime-procedure declarations: every family table declares per dialect
// and target, lookups find what the dialect and processor declare, and the
// builders choose the procedure and the extra words the runtime reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/hash.h"
#include "rtl/rtl.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

// Aggregate initialisation lets a test name only what it varies: {true, CFG_LANG_ZQ} is a 64-bit
// Linux module for the GCC back end.
struct ModuleSetup {
  bool is64;
  int32_t lang;
  int32_t target = CFG_SYS_LINUX;
  int32_t backend = CFG_BACKEND_GCC;
};

// Brings up a compiler module with an open main procedure, so that the rtl builders can be called
// directly and the trees they return or append can be inspected. The compiler's state is global,
// so only one module exists at a time.
class RtlTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  // Can be called repeatedly in one test, since it ends the previous module first. The order
  // matters: options are set before the target and dialect are refreshed from them, and the symbol
  // tables and the main procedure exist before a builder is called.
  void start(ModuleSetup s, void (*options)() = nullptr) {
    stop();
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_TARGET, s.target);
    cfgSetOption(CFG_OPT_CPU, s.is64 ? CFG_CPU_X86_64 : CFG_CPU_686);
    cfgSetOption(CFG_OPT_LANG, s.lang);
    cfgSetOption(CFG_OPT_BACKEND, s.backend);
    // Runs after the setup's own values, so a callback can override them, the processor included.
    // It is a plain function pointer, so lambdas given here cannot capture; tests pass row values
    // through static variables.
    if (options) options();
    cfgRefreshTarget();
    cfgRefreshDialect();
    symInitDataTypes();
    diagInit();
    symInit(true);
    astModuleInit();
    mainProc = newMainProc("MODMAIN");
    astProcBegin(mainProc, -1);
    rtlInit();
    started = true;
  }

  // Ends the parts in the reverse of their start order. The flag makes a second call do nothing,
  // so TearDown also works for a test that never started a module.
  void stop() {
    if (!started) return;
    rtlEnd();
    astModuleEnd();
    symEnd();
    diagEnd();
    started = false;
  }

  // The statements appended to the main body so far.
  static std::vector<AstNode*> body() {
    std::vector<AstNode*> out;
    // Statements are siblings chained by next under the procedure node. Builders append at the
    // end, so back() is the newest statement.
    for (AstNode* s = ast.curProc->left; s; s = s->next) out.push_back(s);
    return out;
  }

  bool started = false;
  Symbol* mainProc = nullptr;
};

// The arguments of a CALL in order (their expressions).
std::vector<AstNode*> callArgs(const AstNode* call) {
  std::vector<AstNode*> out;
  // The ARG list runs in push order: last source argument first, except
  // for the pascal convention.
  for (AstNode* a = call->right; a; a = a->right) out.push_back(a->left);
  if (call->sym->proc.callConv != CALLCONV_PASCAL) std::reverse(out.begin(), out.end());
  return out;
}

// Procedures with an alias are linked under it, such as "malloc" for ALLOCATE; without one the
// symbol's own name is used.
std::string linkName(const AstNode* call) { return call->sym->alias ? call->sym->alias : call->sym->name; }

// ---- declaration per dialect and target ------------------------------------

struct LookupRow {
  const char* name;
  int32_t slot;
  // Tells whether a dialect and word size should declare the row's procedure.
  bool (*present)(int32_t lang, bool is64);
};

bool always(int32_t, bool) { return true; }
bool notQb(int32_t lang, bool) { return lang != CFG_LANG_QB; }
bool onlyQb(int32_t lang, bool) { return lang == CFG_LANG_QB; }
// Depends on the word size alone: the 32-bit setup selects a 686 processor and the 64-bit one
// x86-64.
bool only32(int32_t, bool is64) { return !is64; }

const LookupRow lookupRows[] = {
    {"zq_PrintInt", RTL_PROC_PRINTINT, always},
    {"zq_StrAssign", RTL_PROC_STRASSIGN, always},
    {"zq_BoolToStr", RTL_PROC_BOOLTOSTR, always},  // "__" form in qb
    {"allocate", RTL_PROC_ALLOCATE, always},
    {"{abs}", RTL_PROC_MATH_ABS, always},
    {"zq_ArrayRedimEx", RTL_PROC_ARRAYREDIMEX, always},
    {"zq_ErrorThrowAt", RTL_PROC_ERRORTHROWAT, always},
    {"zq_IsTypeOf", RTL_PROC_ISTYPEOF, always},
    {"zq_mcount", RTL_PROC_MCOUNT, always},
    {"zq_ThreadCall", RTL_PROC_THREADCALL, notQb},
    {"zq_IntToStrQB", RTL_PROC_INTTOSTRQB, onlyQb},
    {"zq_DoubleToStrQB", RTL_PROC_DOUBLETOSTRQB, onlyQb},
    {"zq_CpuDetect", RTL_PROC_CPUDETECT, only32},
};

// Four dialects times two word sizes make eight instances, each checking the full row table
// against a freshly started module.
class RtlDeclareTest : public RtlTest, public ::testing::WithParamInterface<std::tuple<int32_t, bool>> {};

TEST_P(RtlDeclareTest, TablesDeclareAndSlotsResolve) {
  auto [lang, is64] = GetParam();
  start({is64, lang});
  EXPECT_EQ(diagGetErrorCount(), 0);
  for (const LookupRow& row : lookupRows) {
    SCOPED_TRACE(row.name);
    // The count is taken anew for each row because a failed lookup reports exactly one error, and
    // errors from earlier rows stay counted.
    int before = diagGetErrorCount();
    Symbol* proc = rtlLookupProc(row.name, row.slot);
    bool expected = row.present(lang, is64);
    EXPECT_EQ(proc != nullptr, expected);
    EXPECT_EQ(diagGetErrorCount(), before + (expected ? 0 : 1));
    if (proc) {
      // A second lookup must give the same symbol, whether it comes from the slot or from the
      // name.
      EXPECT_EQ(rtlLookupProc(row.name, row.slot), proc);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DialectsAndTargets, RtlDeclareTest,
                         ::testing::Combine(::testing::Values(CFG_LANG_ZQ, CFG_LANG_DEPRECATED, CFG_LANG_ZQLITE,
                                                              CFG_LANG_QB),
                                            ::testing::Bool()));

TEST_F(RtlTest, QbUnderscoreNamesKeepTheirLinkNames) {
  struct Row {
    int32_t lang;
    const char* declared;  // upper-cased as the symbol table keeps it
    const char* link;
  };
  // In qb the declared name has a leading "__" while the alias stays the same, so both dialects
  // link to the same symbol.
  const Row rows[] = {
      {CFG_LANG_QB, "__ZQ_BOOLTOSTR", "zq_BoolToStr"}, {CFG_LANG_QB, "__ALLOCATE", "malloc"},
      {CFG_LANG_ZQ, "ZQ_BOOLTOSTR", "zq_BoolToStr"},   {CFG_LANG_ZQ, "ALLOCATE", "malloc"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.declared);
    start({true, r.lang});
    SymbolChain* chain = symLookupAt(symGlobalNamespace(), r.declared, true, false);
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(chain->sym->alias, r.link);
    // The builders find the "__" form through the lookup's retry.
    AstNode* alloc = rtlCallAllocate(AST_OP_NEW, rtlIntConst(16), DT_LONG, nullptr);
    ASSERT_NE(alloc, nullptr);
    EXPECT_EQ(linkName(alloc), "malloc");
    // For qb this cuts the two underscores, "__ALLOCATE" to "ALLOCATE". The bare name must then be
    // absent from the global namespace, which leaves it free for the program.
    std::string plain = std::string(r.declared).substr(r.lang == CFG_LANG_QB ? 2 : 0);
    if (r.lang == CFG_LANG_QB) {
      EXPECT_EQ(symLookupAt(symGlobalNamespace(), plain, true, false), nullptr);
    }
  }
}

TEST_F(RtlTest, DefaultsAndProcedurePointerParameters) {
  start({true, CFG_LANG_ZQ});
  // Lookups in the symbol table use the upper-cased name, unlike rtlLookupProc, which takes the
  // spelling of the declaration table.
  Symbol* rnd = symLookupAt(symGlobalNamespace(), "RND", false, false)->sym;
  AstNode* dflt = rnd->proc.paramList.head->param.defaultExpr;
  ASSERT_NE(dflt, nullptr);
  EXPECT_EQ(astConstGetFloat(dflt), 1.0);

  Symbol* shell = symLookupAt(symGlobalNamespace(), "SHELL", false, false)->sym;
  Symbol* lit = astGetLiteralSymbol(shell->proc.paramList.head->param.defaultExpr);
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->length, 1);  // the empty text and its NUL

  Symbol* create = symLookupAt(symGlobalNamespace(), "THREADCREATE", false, false)->sym;
  EXPECT_EQ(create->proc.paramCount, 3);
  Symbol* first = create->proc.paramList.head;
  // The parameter is a pointer to a procedure whose signature hangs off subtype: one parameter,
  // and a dtype of 0 because it returns nothing.
  EXPECT_EQ(dtypeBasePtr(first->dtype), rtlPtr(DT_FUNCTION));
  ASSERT_NE(first->subtype, nullptr);
  EXPECT_EQ(first->subtype->proc.paramCount, 1);
  EXPECT_EQ(first->subtype->dtype, 0u);
}

TEST_F(RtlTest, ProfileCounterLinkNameFollowsTheTarget) {
  struct Row {
    int32_t target;
    bool is64;
    const char* link;
  };
  // Only the 64-bit win32 row expects the leading underscore. The 32-bit win32 row shows that the
  // system alone does not decide it.
  const Row rows[] = {{CFG_SYS_WIN32, true, "_mcount"}, {CFG_SYS_WIN32, false, "mcount"},
                      {CFG_SYS_LINUX, true, "mcount"}, {CFG_SYS_CYGWIN, false, "mcount"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.link);
    start({r.is64, CFG_LANG_ZQ, r.target});
    AstNode* call = rtlCallProfileMcount();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(linkName(call), r.link);
  }
}

TEST_F(RtlTest, CacheIsEmptiedPerModule) {
  start({true, CFG_LANG_ZQ});
  Symbol* first = rtlLookupProc("zq_PrintInt", RTL_PROC_PRINTINT);
  // Ends the first module and with it the symbols the slots pointed to. A slot that kept its old
  // value would hand out a dead symbol, so the lookup below is compared with what the new symbol
  // table holds.
  start({true, CFG_LANG_QB});
  Symbol* second = rtlLookupProc("zq_IntToStrQB", RTL_PROC_INTTOSTRQB);
  ASSERT_NE(second, nullptr);
  Symbol* again = rtlLookupProc("zq_PrintInt", RTL_PROC_PRINTINT);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, symLookupAt(symGlobalNamespace(), "ZQ_PRINTINT", false, false)->sym);
  (void)first;
}

// ---- PRINT builders ---------------------------------------------------------

struct PrintRow {
  bool is64;
  int32_t lang;
  Dtype item;  // 0: no item
  // These are the flags as the parser passes them; when both comma and semicolon are set, the
  // comma decides the mask.
  int comma, semicolon, lprint;
  const char* proc;
  // The last argument of the call. 1 ends the line, 2 moves to the next print zone and 0 does
  // neither; qb adds 0x10. A comma in qb thus gives 0x12, and a semicolon 0x10.
  int64_t mask;
};

// INTEGER and UINTEGER follow the word size, so they print as Longint and ULongint on 64-bit and
// as Int and UInt on 32-bit. Pointers print as the unsigned integer of the same width, while
// LONGINT keeps its procedure on either target.
const PrintRow printRows[] = {
    {true, CFG_LANG_ZQ, 0, 0, 0, 0, "zq_PrintVoid", 1},
    {true, CFG_LANG_QB, 0, 0, 0, 0, "zq_PrintVoid", 0x11},
    {true, CFG_LANG_ZQ, DT_BYTE, 0, 1, 0, "zq_PrintByte", 0},
    {true, CFG_LANG_ZQ, DT_INTEGER, 1, 0, 0, "zq_PrintLongint", 2},
    {false, CFG_LANG_ZQ, DT_INTEGER, 0, 0, 0, "zq_PrintInt", 1},
    {true, CFG_LANG_ZQ, DT_UINTEGER, 0, 0, 0, "zq_PrintULongint", 1},
    {false, CFG_LANG_ZQ, DT_UINTEGER, 0, 0, 0, "zq_PrintUInt", 1},
    {true, CFG_LANG_ZQ, rtlPtr(DT_BYTE), 0, 0, 0, "zq_PrintULongint", 1},
    {false, CFG_LANG_ZQ, rtlPtr(DT_BYTE), 0, 0, 0, "zq_PrintUInt", 1},
    {true, CFG_LANG_QB, DT_SHORT, 1, 0, 0, "zq_PrintShort", 0x12},
    {true, CFG_LANG_QB, DT_DOUBLE, 0, 1, 0, "zq_PrintDouble", 0x10},
    {true, CFG_LANG_ZQ, DT_SINGLE, 0, 0, 1, "zq_LPrintSingle", 1},
    {true, CFG_LANG_ZQ, DT_ULONG, 1, 1, 0, "zq_PrintUInt", 2},
    {true, CFG_LANG_ZQ, DT_LONGINT, 0, 0, 0, "zq_PrintLongint", 1},
};

TEST_F(RtlTest, PrintItemChoosesProcedureAndMask) {
  for (const PrintRow& r : printRows) {
    SCOPED_TRACE(std::string(r.proc) + (r.is64 ? " 64" : " 32") + " lang " + std::to_string(r.lang));
    start({r.is64, r.lang});
    // Without an item no value argument is passed, so the call has two arguments, file and mask,
    // instead of three.
    AstNode* item = r.item ? astNewConstInt(7, r.item, nullptr) : nullptr;
    ASSERT_EQ(rtlCallPrint(nullptr, r.comma, r.semicolon, item, r.lprint), -1);
    std::vector<AstNode*> stmts = body();
    ASSERT_FALSE(stmts.empty());
    // The builder may append helper statements, so only the last one is taken to be the print
    // call.
    AstNode* call = stmts.back();
    ASSERT_EQ(call->cls, AST_NODECLASS_CALL);
    EXPECT_EQ(linkName(call), r.proc);
    std::vector<AstNode*> args = callArgs(call);
    ASSERT_EQ(args.size(), r.item ? 3u : 2u);
    EXPECT_EQ(astConstGetInt(args[0]), 0);  // the console by default
    EXPECT_EQ(astConstGetInt(args.back()), r.mask);
  }
}

TEST_F(RtlTest, PrintOfStringItemsAndRefusedTypes) {
  start({true, CFG_LANG_ZQ});
  ASSERT_EQ(rtlCallPrint(nullptr, 0, 0, astNewStrLiteral("Hello"), 0), -1);
  EXPECT_EQ(linkName(body().back()), "zq_PrintString");
  // An ANY pointer has no printable target, yet it is accepted and prints as an address through
  // the unsigned 64-bit procedure.
  EXPECT_EQ(rtlCallPrint(nullptr, 0, 0, astNewConstInt(0, rtlPtr(DT_ANY), nullptr), 0), -1);
  EXPECT_EQ(linkName(body().back()), "zq_PrintULongint");
  // Taken before the WRITE so that the last check can show that exactly one statement was added.
  // The comma flag 1 appears as mask 2, as it does for PRINT.
  size_t count = body().size();
  EXPECT_EQ(rtlCallWrite(nullptr, 1, astNewConstInt(1, DT_LONG, nullptr)), -1);
  EXPECT_EQ(linkName(body().back()), "zq_WriteInt");
  EXPECT_EQ(astConstGetInt(callArgs(body().back()).back()), 2);
  EXPECT_EQ(body().size(), count + 1);
}

TEST_F(RtlTest, PrintUsingItemsAndMask) {
  struct Row {
    Dtype item;
    int follows;
    const char* proc;
    // 0x80000001 when the item ends the list and 0 when another one follows. The top bit makes the
    // value negative as a LONG, so the comparison below uses only the low 32 bits.
    int64_t mask;
  };
  const Row rows[] = {{DT_BYTE, 0, "zq_PrintUsingLongint", int64_t(0x80000001)},
                      {DT_UBYTE, 1, "zq_PrintUsingULongint", 0},
                      {rtlPtr(DT_LONG), 0, "zq_PrintUsingDouble", int64_t(0x80000001)},
                      {DT_SINGLE, 1, "zq_PrintUsingSingle", 0},
                      {DT_BOOLEAN, 0, "zq_PrintUsingBoolean", int64_t(0x80000001)}};
  start({true, CFG_LANG_ZQ});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.proc);
    ASSERT_EQ(rtlCallPrintUsing(rtlIntConst(0), astNewConstInt(1, r.item, nullptr), r.follows, 0, 0), -1);
    EXPECT_EQ(linkName(body().back()), r.proc);
    // The mask is converted to the parameter's LONG.
    EXPECT_EQ(uint32_t(astConstGetInt(callArgs(body().back()).back())), uint32_t(r.mask));
  }
  // With neither a file nor an expression there is nothing to build, and the builder answers 0
  // where success is -1.
  EXPECT_EQ(rtlCallPrintUsing(nullptr, nullptr, 0, 0, 0), 0);
}

// ---- the error check ------------------------------------------------------

void flatten(const AstNode* n, std::string& out) {
  // Writes the node kinds in order, left side before right, so the text reads in the order in
  // which the code will run. Links themselves leave no word, and a class other than call, label or
  // branch counts as TEST.
  if (!n) return;
  if (n->cls == AST_NODECLASS_LINK) {
    flatten(n->left, out);
    flatten(n->right, out);
    return;
  }
  const char* name = n->cls == AST_NODECLASS_CALL    ? "CALL"
                     : n->cls == AST_NODECLASS_LABEL ? "LABEL"
                     : n->cls == AST_NODECLASS_BRANCH ? "JUMP"
                                                      : "TEST";
  if (!out.empty()) out += ' ';
  out += name;
}

TEST_F(RtlTest, ErrorCheckShapes) {
  struct Row {
    int check, resume;
    const char* shape;
  };
  // With checks off the call stays as it is. With checks on, it becomes an operand of the
  // comparison, so the shape has TEST in place of CALL, followed by the jump and the label it
  // skips to. RESUME support adds a label in front in both cases.
  const Row rows[] = {{0, 0, "CALL"}, {0, 1, "LABEL CALL"}, {1, 0, "TEST JUMP LABEL"}, {1, 1, "LABEL TEST JUMP LABEL"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shape);
    // Static so that the captureless lambda below can read them; they are set again for each row
    // before start() runs it.
    static int check, resume;
    check = r.check;
    resume = r.resume;
    start({true, CFG_LANG_ZQ}, [] {
      cfgSetOption(CFG_OPT_ERRORCHECK, check);
      cfgSetOption(CFG_OPT_RESUMEERROR, resume);
    });
    AstNode* call = rtlNewCall("zq_ArrayErase", RTL_PROC_ARRAYERASE);
    ASSERT_NE(call, nullptr);
    AstNode* checked = rtlErrorCheck(call);
    std::string shape;
    flatten(checked, shape);
    EXPECT_EQ(shape, r.shape);
    if (!r.check) continue;
    // The jump goes to what zq_ErrorThrowAt answers; without RESUME support
    // both of its addresses are 0.
    std::vector<const AstNode*> work = {checked};
    const AstNode* throwAt = nullptr;
    while (!work.empty()) {
      const AstNode* n = work.back();
      work.pop_back();
      if (!n) continue;
      if (n->cls == AST_NODECLASS_BRANCH) throwAt = n->left;
      if (n->cls == AST_NODECLASS_LINK) {
        work.push_back(n->left);
        work.push_back(n->right);
      }
    }
    ASSERT_NE(throwAt, nullptr);
    EXPECT_EQ(linkName(throwAt), "zq_ErrorThrowAt");
    std::vector<AstNode*> args = callArgs(throwAt);
    ASSERT_EQ(args.size(), 4u);
    // With RESUME support the last two arguments are label addresses and not constants. They give
    // the runtime the places for RESUME and RESUME NEXT.
    EXPECT_EQ(args[2]->cls == AST_NODECLASS_CONST, !r.resume);
    EXPECT_EQ(args[3]->cls == AST_NODECLASS_CONST, !r.resume);
  }
}

// ---- start-up ---------------------------------------------------------------

std::string statementText(const AstNode* s) {
  // Reduces a statement to one word so that a whole start-up sequence can be compared as a string.
  // What is neither a call nor a label, such as a compare-and-jump, reads as "branch".
  switch (s->cls) {
    case AST_NODECLASS_CALL: return linkName(s);
    case AST_NODECLASS_LABEL: return "label";
    default: return "branch";
  }
}

struct InitRow {
  const char* what;
  bool is64;
  int32_t target, backend, outType, errorCheck, profile, fpu, cpu;
  // The appended statements in order, separated by spaces.
  const char* sequence;
};

// zq_Init is present in every row, and the options decide what surrounds it. Error checks add
// zq_InitSignals, but not in a DLL. On 32-bit x86 they also bring the processor test, which is a
// branch over a message and zq_End; the fpu option appends a second group of the same form. Only
// the assembly back end gets the profiling and __main calls.
const InitRow initRows[] = {
    {"C back end, 64-bit", true, CFG_SYS_LINUX, CFG_BACKEND_GCC, CFG_OUT_EXE, 0, 0, 0, CFG_CPU_X86_64, "zq_Init"},
    {"error checks on 64-bit", true, CFG_SYS_LINUX, CFG_BACKEND_GCC, CFG_OUT_EXE, 1, 0, 0, CFG_CPU_X86_64,
     "zq_Init zq_InitSignals"},
    {"DLL", false, CFG_SYS_LINUX, CFG_BACKEND_GCC, CFG_OUT_DYNAMICLIB, 1, 0, 0, CFG_CPU_686, "zq_Init"},
    {"-e on 32-bit x86", false, CFG_SYS_LINUX, CFG_BACKEND_GCC, CFG_OUT_EXE, 1, 0, 0, CFG_CPU_686,
     "zq_Init zq_InitSignals branch zq_PrintString zq_End label"},
    {"SSE adds its own test", false, CFG_SYS_LINUX, CFG_BACKEND_GCC, CFG_OUT_EXE, 1, 0, 1, CFG_CPU_686,
     "zq_Init zq_InitSignals branch zq_PrintString zq_End label branch zq_PrintString zq_End label"},
    {"assembly, win32, profiling", false, CFG_SYS_WIN32, CFG_BACKEND_GAS, CFG_OUT_EXE, 0, 1, 0, CFG_CPU_686,
     "_monstartup __main zq_Init"},
    {"C back end never calls __main", false, CFG_SYS_WIN32, CFG_BACKEND_GCC, CFG_OUT_EXE, 0, 1, 0, CFG_CPU_686,
     "zq_Init"},
};

TEST_F(RtlTest, StartUpOrderPerOptionSet) {
  for (const InitRow& r : initRows) {
    SCOPED_TRACE(r.what);
    static const InitRow* row;
    // Must be set before start(), which runs the lambda that reads it.
    row = &r;
    start({r.is64, CFG_LANG_ZQ, r.target, r.backend}, [] {
      cfgSetOption(CFG_OPT_OUTTYPE, row->outType);
      cfgSetOption(CFG_OPT_ERRORCHECK, row->errorCheck);
      cfgSetOption(CFG_OPT_PROFILE, row->profile);
      cfgSetOption(CFG_OPT_FPU, row->fpu);
      // Replaces the processor that start() derived from is64.
      cfgSetOption(CFG_OPT_CPU, row->cpu);
    });
    // Marks where the start-up statements begin, so that anything already in the body stays out of
    // the sequence.
    size_t before = body().size();
    AstNode* init = rtlCallInit(astNewConstInt(0, DT_LONG, nullptr), astNewConstInt(0, rtlPtr(rtlPtr(DT_ZSTRING)), nullptr));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(linkName(init), "zq_Init");
    std::vector<AstNode*> stmts = body();
    std::string seq;
    // The separator is added only when seq already has text, which avoids a leading space.
    for (size_t i = before; i < stmts.size(); i++) seq += (seq.empty() ? "" : " ") + statementText(stmts[i]);
    EXPECT_EQ(seq, r.sequence);
    EXPECT_EQ(astConstGetInt(callArgs(init).back()), CFG_LANG_ZQ);
  }
}

TEST_F(RtlTest, CpuCheckNamesTheRequiredLevel) {
  struct Row {
    int32_t cpu;
    int64_t level;
    const char* text;
  };
  // The level is the processor family number, so a Pentium 4 counts as 6 and its message names the
  // 686.
  const Row rows[] = {{CFG_CPU_386, 3, "This program requires at least a 386 to run."},
                      {CFG_CPU_586, 5, "This program requires at least a 586 to run."},
                      {CFG_CPU_PENTIUM4, 6, "This program requires at least a 686 to run."}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    static int32_t cpu;
    cpu = r.cpu;
    start({false, CFG_LANG_ZQ}, [] { cfgSetOption(CFG_OPT_CPU, cpu); });
    // Only the statements added by the check are examined: the comparison with its jump, the
    // print, zq_End and the label the jump leads to.
    size_t before = body().size();
    ASSERT_EQ(rtlCallCpuCheck(), -1);
    std::vector<AstNode*> all = body();
    std::vector<AstNode*> stmts(all.begin() + std::ptrdiff_t(before), all.end());
    ASSERT_EQ(stmts.size(), 4u);
    // Past the required level the check jumps over the message.
    const AstNode* test = stmts[0];
    ASSERT_EQ(test->cls, AST_NODECLASS_BOP);
    EXPECT_EQ(astConstGetInt(test->right), r.level);
    // A runtime procedure's BYREF STRING parameter receives a temporary
    // descriptor over the literal.
    AstNode* text = callArgs(stmts[1])[1];
    // The message can be wrapped in several layers, taken off from the outside in: the call that
    // makes the descriptor, conversions without effect, and the offset node around the literal.
    if (text->cls == AST_NODECLASS_CALL) text = astSkipNoopConv(callArgs(text)[0]);
    if (text->cls == AST_NODECLASS_OFFSET) text = text->left;  // the literal's characters
    Symbol* lit = astGetLiteralSymbol(text);
    ASSERT_NE(lit, nullptr);
    // A literal's length counts its NUL, hence the 1 added to the size of the text.
    EXPECT_EQ(lit->length, int64_t(std::string(r.text).size() + 1));
    EXPECT_EQ(astConstGetInt(callArgs(stmts[2])[0]), 1);  // zq_End(1)
  }
}

TEST_F(RtlTest, EndPassesZeroWithoutAnExpression) {
  start({true, CFG_LANG_ZQ});
  ASSERT_EQ(rtlCallEnd(nullptr), -1);
  EXPECT_EQ(linkName(body().back()), "zq_End");
  // The table's procedure needs an exit code, so a missing expression is passed as 0.
  EXPECT_EQ(astConstGetInt(callArgs(body().back())[0]), 0);
}

// ---- strings ----------------------------------------------------------------

TEST_F(RtlTest, StringAssignmentAndConcatenation) {
  start({true, CFG_LANG_ZQ});
  Symbol* s = symAddVariable("S", nullptr, DT_STRING, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* f = symAddVariable("F", nullptr, DT_FIXSTR, nullptr, 20, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  struct Row {
    Symbol* dst;
    int64_t dstSize, fixed;
  };
  // A STRING destination has size -1, which marks a descriptor, and needs no fill. The
  // fixed-length one passes its 20 characters and the flag -1, which has the runtime fill the rest
  // of the field.
  for (const Row& r : {Row{s, -1, 0}, Row{f, 20, -1}}) {
    SCOPED_TRACE(r.dst->name);
    AstNode* call = rtlCallStrAssign(astNewVar(r.dst, 0, r.dst->dtype, nullptr), astNewStrLiteral("abc"), 0);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(linkName(call), "zq_StrAssign");
    EXPECT_EQ(call->dtype, 0u);  // its result is never a temporary to free
    std::vector<AstNode*> args = callArgs(call);
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(astConstGetInt(args[1]), r.dstSize);
    EXPECT_EQ(astConstGetInt(args[3]), 4);  // the literal's buffer
    EXPECT_EQ(astConstGetInt(args[4]), r.fixed);
  }
  // Arguments are the destination and then each operand with its size: -1 for the STRING variable
  // and 2 for the literal, its one letter and the NUL.
  AstNode* cat = rtlCallStrConcat(astNewVar(s, 0, DT_STRING, nullptr), DT_STRING, astNewStrLiteral("x"),
                                  dtypeBase(astNewStrLiteral("x")->dtype));
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(linkName(cat), "zq_StrConcat");
  std::vector<AstNode*> args = callArgs(cat);
  ASSERT_EQ(args.size(), 5u);
  // A cleared temporary of its own, passed by address.
  ASSERT_EQ(args[0]->cls, AST_NODECLASS_ADDROF);
  // The link joins the statement that clears the temporary with the variable itself, so it is
  // cleared before its address is used.
  EXPECT_EQ(args[0]->left->cls, AST_NODECLASS_LINK);
  EXPECT_EQ(astConstGetInt(args[2]), -1);
  EXPECT_EQ(astConstGetInt(args[4]), 2);
}

TEST_F(RtlTest, NumberToTextChoosesByTypeAndTarget) {
  struct Row {
    bool is64;
    int32_t lang;
    Dtype type;
    int qb;
    const char* proc;
  };
  // INTEGER picks the 64-bit or 32-bit procedure by target. BYTE has no procedure of its own and
  // goes through the Int one, and the qb flag selects the variant with the QB suffix.
  const Row rows[] = {
      {true, CFG_LANG_ZQ, DT_INTEGER, 0, "zq_LongintToStr"}, {false, CFG_LANG_ZQ, DT_INTEGER, 0, "zq_IntToStr"},
      {true, CFG_LANG_ZQ, DT_UINTEGER, 0, "zq_ULongintToStr"}, {false, CFG_LANG_ZQ, DT_UINTEGER, 0, "zq_UIntToStr"},
      {true, CFG_LANG_ZQ, DT_BYTE, 0, "zq_IntToStr"},        {true, CFG_LANG_QB, DT_DOUBLE, 1, "zq_DoubleToStrQB"},
      {true, CFG_LANG_ZQ, DT_SINGLE, 0, "zq_FloatToStr"},    {true, CFG_LANG_ZQ, DT_BOOLEAN, 0, "zq_BoolToStr"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.proc);
    start({r.is64, r.lang});
    Symbol* v = symAddVariable("V", nullptr, r.type, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    AstNode* call = rtlCallToStr(astNewVar(v, 0, r.type, nullptr), r.qb);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->cls, AST_NODECLASS_CALL);
    EXPECT_EQ(linkName(call), r.proc);
  }
  // The qb to-text forms exist only in qb: error 8 elsewhere.
  start({true, CFG_LANG_ZQ});
  Symbol* v = symAddVariable("V", nullptr, DT_DOUBLE, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  // The lookup reports the missing procedure and the builder passes the failure on as null,
  // without a second error.
  EXPECT_EQ(rtlCallToStr(astNewVar(v, 0, DT_DOUBLE, nullptr), 1), nullptr);
  EXPECT_EQ(diagGetErrorCount(), 1);
}

TEST_F(RtlTest, ConstantsBecomeTextAtCompileTime) {
  struct Row {
    int64_t value;
    Dtype type;
    int qb;
    int64_t length;  // of the literal, NUL included
  };
  // The qb form puts a blank where a minus sign would stand: 5 becomes " 5", two characters and
  // the NUL, as long as "-5". Without the flag 5 is "5" and its NUL, so 2.
  const Row rows[] = {{5, DT_LONG, 1, 3}, {-5, DT_LONG, 1, 3}, {5, DT_ULONG, 1, 3}, {5, DT_LONG, 0, 2}};
  start({true, CFG_LANG_QB});
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.value));
    AstNode* text = rtlCallToStr(astNewConstInt(r.value, r.type, nullptr), r.qb);
    Symbol* lit = astGetLiteralSymbol(text);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->length, r.length);
  }
}

TEST_F(RtlTest, CaseConversionFoldsOnlyPlainLiteralsWithModeOne) {
  start({true, CFG_LANG_ZQ});
  AstNode* folded = rtlCallCaseConv(astNewStrLiteral("abc"), astNewConstInt(1, DT_LONG, nullptr), 0);
  Symbol* lit = astGetLiteralSymbol(folded);
  ASSERT_NE(lit, nullptr);
  // Equal texts share one literal symbol, so finding the same symbol proves that the folded text
  // is "ABC".
  EXPECT_EQ(astGetLiteralSymbol(astNewStrLiteral("ABC")), lit);
  // Mode 0 is left to the runtime even though the operand is a literal. A missing mode, as in the
  // lower-case call below, is also not folded.
  AstNode* call = rtlCallCaseConv(astNewStrLiteral("abc"), astNewConstInt(0, DT_LONG, nullptr), 0);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->cls, AST_NODECLASS_CALL);
  EXPECT_EQ(linkName(call), "zq_StrUcase2");
  AstNode* lower = rtlCallCaseConv(astNewStrLiteral("abc"), nullptr, 1);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(linkName(lower), "zq_StrLcase2");
}

TEST_F(RtlTest, ChrRejectsTextOperandsByPosition) {
  start({true, CFG_LANG_ZQ});
  // Two valid numbers come before the text, so the refusal has to come from checking each operand
  // and not only the first.
  AstNode* ops[] = {astNewConstInt(65, DT_BYTE, nullptr), astNewConstInt(66, DT_LONG, nullptr),
                    astNewStrLiteral("x")};
  EXPECT_EQ(rtlCallChr(3, ops, 0), nullptr);
  EXPECT_EQ(diagGetErrorCount(), 1);
  AstNode* good[] = {astNewConstInt(65, DT_BYTE, nullptr)};
  AstNode* call = rtlCallChr(1, good, 0);
  ASSERT_NE(call, nullptr);
  std::vector<AstNode*> args = callArgs(call);
  // The call carries the number of codes first and then the codes, each widened to INTEGER, as the
  // BYTE operand shows. Variadic arguments have no declared type to convert to, so the builder has
  // to do it.
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(dtypeBase(args[1]->dtype), DT_INTEGER);
}

// ---- math and memory --------------------------------------------------------

TEST_F(RtlTest, IntrinsicOverloadsFollowTheOperandType) {
  start({true, CFG_LANG_ZQ});
  struct Row {
    int64_t op;
    Dtype type;
    const char* proc;  // null: no runtime form
  };
  // ABS and SGN have one procedure per operand type. SIN and COS have no runtime procedure here,
  // so null tells the caller that there is no call to make.
  const Row rows[] = {{AST_OP_ABS, DT_LONGINT, "llabs"}, {AST_OP_ABS, DT_SINGLE, "fabsf"},
                      {AST_OP_ABS, DT_DOUBLE, "fabs"},   {AST_OP_SGN, DT_LONG, "zq_SGNi"},
                      {AST_OP_SIN, DT_DOUBLE, nullptr},  {AST_OP_COS, DT_SINGLE, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(AstOpTable[r.op].text);
    AstNode* call = rtlCallMathFn(r.op, astNewConstInt(1, r.type, nullptr));
    if (!r.proc) {
      EXPECT_EQ(call, nullptr);
      continue;
    }
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(linkName(call), r.proc);
  }
}

TEST_F(RtlTest, DivisionHelpersFollowTheResultType) {
  // The 32-bit target is the one where 64-bit division needs a helper. The signed types go to
  // __divdi3, the unsigned ones to the "u" variants.
  start({false, CFG_LANG_ZQ});
  AstNode* l = astNewConstInt(7, DT_LONGINT, nullptr);
  AstNode* r = astNewConstInt(2, DT_LONGINT, nullptr);
  EXPECT_EQ(linkName(rtlCallInt64Div(DT_LONGINT, l, DT_LONGINT, r, DT_LONGINT)), "__divdi3");
  // New operand nodes are built for the second call because the first call has taken the others
  // into its tree.
  l = astNewConstInt(7, DT_ULONGINT, nullptr);
  r = astNewConstInt(2, DT_ULONGINT, nullptr);
  EXPECT_EQ(linkName(rtlCallInt64Mod(DT_ULONGINT, l, DT_ULONGINT, r, DT_ULONGINT)), "__umoddi3");
  AstNode* pow = rtlCallPow(astNewConstFloat(2, DT_DOUBLE), astNewConstFloat(3, DT_DOUBLE));
  ASSERT_NE(pow, nullptr);
  EXPECT_EQ(linkName(pow), "pow");
  // Only the two-operand operator is accepted; with AST_OP_ATAN the builder returns null. SINGLE
  // operands pick the float variant of atan2.
  EXPECT_EQ(rtlCallAtan2(AST_OP_ATAN, astNewConstFloat(1, DT_DOUBLE), astNewConstFloat(1, DT_DOUBLE)), nullptr);
  AstNode* at = rtlCallAtan2(AST_OP_ATAN2, astNewConstFloat(1, DT_SINGLE), astNewConstFloat(1, DT_SINGLE));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(linkName(at), "atan2f");
}

TEST_F(RtlTest, SwapPassesTheOperandLength) {
  start({true, CFG_LANG_ZQ});
  Symbol* a = symAddVariable("A", nullptr, DT_ZSTRING, nullptr, 10, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* d = symAddVariable("D", nullptr, DT_DOUBLE, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  for (Symbol* v : {a, d}) {
    SCOPED_TRACE(v->name);
    ASSERT_EQ(rtlCallMemSwap(astNewVar(v, 0, v->dtype, nullptr), astNewVar(v, 0, v->dtype, nullptr)), -1);
    // The third argument is the byte count to exchange: the declared 10 for the ZSTRING and the
    // type's own 8 for the DOUBLE.
    EXPECT_EQ(astConstGetInt(callArgs(body().back())[2]), v == a ? 10 : 8);
  }
}

// ---- arrays -----------------------------------------------------------------

TEST_F(RtlTest, RedimOfPlainAndStringElements) {
  start({true, CFG_LANG_ZQ});
  struct Row {
    Dtype type;
    int preserve;
    const char* proc;
    // Only the STRING row has -1, because the runtime must treat those elements as descriptors
    // that own text and not as plain bytes.
    int64_t isString;
  };
  const Row rows[] = {{DT_STRING, 0, "zq_ArrayRedimEx", -1}, {DT_LONG, 1, "zq_ArrayRedimPresvEx", 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.proc);
    ArrayDimension dim{0, 9};
    // Both rows share one module, so the arrays need different names. The dynamic attribute makes
    // the array one that can be resized.
    Symbol* arr = symAddVariable(r.preserve ? "P" : "Q", nullptr, r.type, nullptr, 0, 1, &dim,
                                 SYM_ATTRIB_SHARED | SYM_ATTRIB_DYNAMIC, 0);
    // The lower bound is a LONG on purpose: the bounds follow the dimension count as variadic
    // arguments and must arrive as INTEGER, which the last check confirms for args[5].
    AstNode* bounds[] = {astNewConstInt(1, DT_LONG, nullptr), astNewConstInt(5, DT_INTEGER, nullptr)};
    AstNode* tree = rtlCallArrayRedim(astNewVar(arr, 0, r.type, nullptr), 1, bounds, r.preserve, 0);
    ASSERT_NE(tree, nullptr);
    // The tree may hold helper nodes linked around the call, so the links are stepped over to
    // reach it.
    const AstNode* call = astSkipLinks(tree);
    ASSERT_EQ(call->cls, AST_NODECLASS_CALL);
    EXPECT_EQ(linkName(call), r.proc);
    std::vector<AstNode*> args = callArgs(call);
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(astConstGetInt(args[3]), r.isString);
    EXPECT_EQ(astConstGetInt(args[4]), 1);  // dimensions
    EXPECT_EQ(dtypeBase(args[5]->dtype), DT_INTEGER);
  }
}

}  // namespace

namespace {

// Tools run here keep standard error apart and create private files.
ToolOptions ownFiles(const std::string& errFile = "") {
  ToolOptions options;
  // Kept out of the output file, because callers parse or compare what the tool wrote to standard
  // output.
  options.mergeErr = false;
  options.errFile = errFile;
  options.mode = 0600;
  return options;
}

// Every link name the tables declare is a runtime export or the C library's.
std::vector<std::string>* declaredLinks;
void collectLink(Symbol* sym) {
  // symForEachGlobal passes only the symbol, so the list is reached through a global pointer that
  // must be set beforehand. Symbols without the runtime flag or without an alias are passed over.
  if ((sym->stats & SYM_STATS_RTLPROC) && sym->alias) declaredLinks->push_back(sym->alias);
}

TEST_F(RtlTest, LinkNamesExistInTheRuntimeLibrary) {
  // Graphics procedures live in the graphics library beside the runtime.
  std::set<std::string> exports;
  for (const char* name : {"libzq.a", "libzqgfx.a"}) {
    std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/linux-x86_64/" + name;
    std::string out = testTempPath("zqc_rtl_nm", name);
    // Any nonzero exit, also for an archive that has not been built, skips the test instead of
    // failing it.
    if (runTool({"nm", "-g", "--defined-only", lib}, out, ownFiles()) != 0) ZQC_SKIP_WITHOUT("nm");
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      // A symbol line of nm ends with the name, as in an address, a type letter and then the name,
      // so the text after the last blank is taken. Lines without a blank, such as member headings,
      // are ignored.
      size_t at = line.rfind(' ');
      if (at != std::string::npos) exports.insert(line.substr(at + 1));
    }
    std::remove(out.c_str());
  }
  // Not in the library yet; each is a runtime procedure still to be written.
  const std::set<std::string> pending = {};
  std::vector<std::string> links;
  declaredLinks = &links;
  for (int32_t lang : {CFG_LANG_ZQ, CFG_LANG_QB}) {
    // The 32-bit setup also declares the procedures that exist only there, such as zq_CpuDetect.
    // Names shared by both dialects are collected twice, which costs only a repeated check.
    start({false, lang});
    symForEachGlobal(SYM_PROC, collectLink);
  }
  // Guards against an empty or nearly empty list, with which the loop below would pass without
  // checking much.
  ASSERT_GT(links.size(), 300u);
  for (const std::string& name : links) {
    // A name passes if the archives export it, if the C library provides it, or if it is listed as
    // pending. ADD_FAILURE lets the loop go on and report each remaining name.
    if (exports.count(name) || rtlIsCLibraryName(name) || pending.count(name)) continue;
    ADD_FAILURE() << name << " is not exported by libzq.a or libzqgfx.a";
  }
}

}  // namespace

namespace {

// ---- callbacks --------------------------------------------------------------

std::vector<std::string> libraryNames() {
  std::vector<std::string> out;
  // The set's texts carry their own length, so both pointer and length are used to copy them.
  for (NameSetItem* i = nameSetFirst(cfgEnv.moduleLibraries); i; i = nameSetNext(i)) out.emplace_back(i->text.data, size_t(i->text.len));
  return out;
}

TEST_F(RtlTest, PrinterLibrariesOncePerRestartOnWindowsOnly) {
  struct Row {
    int32_t target;
    std::vector<std::string> first;
  };
  const Row rows[] = {{CFG_SYS_WIN32, {"winspool", "gdi32"}}, {CFG_SYS_LINUX, {}}};
  // Each pass gets a number that has not occurred before, also across rows. With a repeated number
  // the libraries would count as already added.
  int32_t count = 1000;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.target);
    start({false, CFG_LANG_ZQ, r.target});
    NameSet libs;
    nameSetInit(&libs, 8);
    // The global points at a local set, which is why it is cleared again before the row ends.
    cfgEnv.moduleLibraries = &libs;
    cfgEnv.restartCount = count++;  // a pass of its own
    ASSERT_EQ(rtlCallPrint(rtlIntConst(0), 0, 0, nullptr, 1), -1);
    EXPECT_EQ(libraryNames(), r.first);
    nameSetEnd(&libs);
    // Starting again with an empty set shows that the second print of the pass adds nothing; with
    // the old contents, a repeated name would go unnoticed.
    nameSetInit(&libs, 8);
    ASSERT_EQ(rtlCallPrintSpcTab(rtlIntConst(0), rtlIntConst(3), 1, 1), -1);
    EXPECT_TRUE(libraryNames().empty());  // the same pass adds nothing more
    cfgEnv.restartCount = count++;        // after a restart: again at the first use
    ASSERT_EQ(rtlCallPrint(rtlIntConst(0), 1, 0, astNewConstInt(1, DT_LONG, nullptr), 1), -1);
    // The raised restart count makes the first printer use add the libraries again, so the list
    // equals that of the first pass.
    EXPECT_EQ(libraryNames(), r.first);
    nameSetEnd(&libs);
    cfgEnv.moduleLibraries = nullptr;
  }
}

TEST_F(RtlTest, ThreadsRequestOneRestart) {
  start({true, CFG_LANG_ZQ});
  cfgEnv.restartPending = 0;
  EXPECT_EQ(rtlCbThreadsUsed(nullptr), -1);
  EXPECT_TRUE(cfgEnv.restartPending & CFG_RESTART_THREADS);
  EXPECT_EQ(cfgGetOption(CFG_OPT_MULTITHREADED), -1);
  // Clearing the flag while the option stays on separates the two. The second call finds
  // multithreading already set and asks for no further restart.
  cfgEnv.restartPending = 0;
  rtlCbThreadsUsed(nullptr);
  EXPECT_EQ(cfgEnv.restartPending, 0);
}

// ---- error handling ---------------------------------------------------------

TEST_F(RtlTest, OnlyTheFirstLocalHandlerSavesThePrevious) {
  start({true, CFG_LANG_ZQ});
  Symbol* sub = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "WORK", "WORK", 0, nullptr, 0, 0);
  // Makes WORK the current procedure for the symbol side only. The AST still has MODMAIN open, so
  // the statements land in the body that the test reads.
  symCtx().currentProc = sub;
  rtlCallErrorSetHandler(rtlUintConst(0), 1);
  rtlCallErrorSetHandler(rtlUintConst(0), 1);
  std::vector<AstNode*> stmts = body();
  ASSERT_GE(stmts.size(), 2u);
  // The first call returns the old handler, and the assignment stores it in a hidden variable of
  // the procedure. The second is a bare call, because saving again would replace the caller's
  // handler with the procedure's own.
  EXPECT_EQ(stmts[stmts.size() - 2]->cls, AST_NODECLASS_ASSIGN);
  EXPECT_EQ(stmts.back()->cls, AST_NODECLASS_CALL);
  EXPECT_NE(sub->proc.procExt->savedErrHandler, nullptr);
  // At module level there is nothing to restore.
  symCtx().currentProc = mainProc;
  rtlCallErrorSetHandler(rtlUintConst(0), 1);
  EXPECT_EQ(body().back()->cls, AST_NODECLASS_CALL);
}

// ---- strings: argument orders ---------------------------------------------

TEST_F(RtlTest, StringBuildersArgumentOrder) {
  start({true, CFG_LANG_ZQ});
  Symbol* s = symAddVariable("S", nullptr, DT_STRING, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  // The length is in bytes, 20 characters times the target's character size. The Mid assignment
  // further down must pass it on as 20 characters again.
  Symbol* w = symAddVariable("W", nullptr, DT_WSTRING, nullptr, 20 * symWcharSize(), 0, nullptr, SYM_ATTRIB_SHARED, 0);
  // Each use builds a new node, so no node ends up in two trees.
  auto sv = [&] { return astNewVar(s, 0, DT_STRING, nullptr); };
  auto wv = [&] { return astNewVar(w, 0, DT_WSTRING, nullptr); };

  // The builder takes the start first for both directions. The reverse search passes it last to
  // the runtime, the forward one first, so the position of the 9 tells the orders apart.
  AstNode* rev = rtlCallInstrRev(rtlIntConst(9), sv(), sv(), 0);
  ASSERT_NE(rev, nullptr);
  EXPECT_EQ(linkName(rev), "zq_StrInstrRev");
  EXPECT_EQ(astConstGetInt(callArgs(rev)[2]), 9);  // the start goes last
  AstNode* fwd = rtlCallInstr(rtlIntConst(9), sv(), sv(), 1);
  EXPECT_EQ(linkName(fwd), "zq_StrInstrAny");
  EXPECT_EQ(astConstGetInt(callArgs(fwd)[0]), 9);

  AstNode* asc = rtlCallAsc(sv(), nullptr);
  EXPECT_EQ(astConstGetInt(callArgs(asc)[1]), 1);  // not the table's default 0

  AstNode* mid = rtlCallStrAssignMid(wv(), rtlIntConst(1), rtlIntConst(2), wv());
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(linkName(mid), "zq_WstrAssignMid");
  EXPECT_EQ(astConstGetInt(callArgs(mid)[1]), 20);  // the destination's size in characters
  // The narrow form has no size argument: the descriptor already knows its length.
  EXPECT_EQ(callArgs(rtlCallStrAssignMid(sv(), rtlIntConst(1), rtlIntConst(2), sv())).size(), 4u);

  struct Concat {
    Dtype a, b;
    const char* proc;
  };
  // The order of the letters follows the operands: WA is wide then narrow, AW the reverse. With
  // two wide operands the plain form is used.
  const Concat concats[] = {{DT_WSTRING, DT_ZSTRING, "zq_WstrConcatWA"},
                            {DT_ZSTRING, DT_WSTRING, "zq_WstrConcatAW"},
                            {DT_WSTRING, DT_WSTRING, "zq_WstrConcat"}};
  for (const Concat& c : concats) {
    SCOPED_TRACE(c.proc);
    AstNode* a = c.a == DT_WSTRING ? wv() : astNewStrLiteral("x");
    AstNode* b = c.b == DT_WSTRING ? wv() : astNewStrLiteral("y");
    AstNode* call = rtlCallWstrConcat(a, c.a, b, c.b);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(linkName(call), c.proc);
  }

  struct Trim {
    AstNode* (*build)(AstNode*, AstNode*, int);
    bool wide, pattern;
    int any;
    const char* proc;
  };
  // The name is made up of three choices: the wide prefix by operand, Ex when a pattern is given,
  // and Any in place of Ex when the flag is set. The pattern adds a second argument in either
  // case.
  const Trim trims[] = {{rtlCallTrim, false, false, 0, "zq_TRIM"},   {rtlCallTrim, false, true, 0, "zq_TrimEx"},
                        {rtlCallRTrim, true, false, 0, "zq_WstrRTrim"}, {rtlCallLTrim, true, true, 1, "zq_WstrLTrimAny"},
                        {rtlCallLTrim, false, true, 1, "zq_LTrimAny"}};
  for (const Trim& t : trims) {
    SCOPED_TRACE(t.proc);
    AstNode* text = t.wide ? wv() : sv();
    AstNode* pattern = t.pattern ? (t.wide ? wv() : sv()) : nullptr;
    AstNode* call = t.build(text, pattern, t.any);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(linkName(call), t.proc);
    EXPECT_EQ(callArgs(call).size(), t.pattern ? 2u : 1u);
  }
}

// ---- arrays of objects ------------------------------------------------------

TEST_F(RtlTest, RedimOfObjectsPassesConstructorAndDestructor) {
  struct Row {
    int32_t ctorConv;  // 0: no constructor
    int32_t dtorConv;
    int preserve;
    const char* proc;
    int errors;
  };
  // A missing constructor does not keep the array from being treated as one of objects, since a
  // destructor is enough. The stdcall row still yields a call, but also one error.
  const Row rows[] = {{0, CALLCONV_CDECL, 1, "zq_ArrayRedimPresvObj", 0},
                      {CALLCONV_CDECL, CALLCONV_CDECL, 0, "zq_ArrayRedimObj", 0},
                      {CALLCONV_STDCALL, 0, 0, "zq_ArrayRedimObj", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.ctorConv) + "/" + std::to_string(r.dtorConv));
    start({true, CFG_LANG_ZQ});
    Symbol* udt = symUdtBegin(nullptr, nullptr, nullptr, "T", nullptr, false, 0, false, 0, 0);
    ASSERT_NE(udt, nullptr);
    symUdtAddField(udt, "X", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
    symUdtEnd(udt, false);
    // A type without methods may have no extension. calloc leaves every pointer in it null, so
    // members that are not set below read as absent.
    if (!udt->udt.udtExt) udt->udt.udtExt = static_cast<UdtExtension*>(std::calloc(1, sizeof(UdtExtension)));
    UdtExtension* ext = udt->udt.udtExt;
    auto special = [](const char* name, int32_t conv) {
      // A bare procedure symbol is enough, because the builder only takes its address and looks at
      // its calling convention. The one parameter is the object.
      Symbol* p = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, name, name, 0, nullptr, 0, 0);
      p->proc.callConv = conv;
      p->proc.paramCount = 1;
      return p;
    };
    // The same symbol is entered both as the default constructor and as head of the constructor
    // list, the two places through which a type shows that it has one.
    if (r.ctorConv) ext->defaultCtor = ext->ctorHead = special("T_CTOR", r.ctorConv);
    if (r.dtorConv) ext->dtorComplete = special("T_DTOR", r.dtorConv);
    ArrayDimension dim{0, 3};
    Symbol* arr = symAddVariable("A", nullptr, DT_STRUCT, udt, 0, 1, &dim, SYM_ATTRIB_SHARED | SYM_ATTRIB_DYNAMIC, 0);
    AstNode* bounds[] = {rtlIntConst(0), rtlIntConst(7)};
    AstNode* tree = rtlCallArrayRedim(astNewVar(arr, 0, DT_STRUCT, udt), 1, bounds, r.preserve, 0);
    ASSERT_NE(tree, nullptr);
    const AstNode* call = astSkipLinks(tree);
    EXPECT_EQ(linkName(call), r.proc);
    std::vector<AstNode*> args = callArgs(call);
    ASSERT_EQ(args.size(), 7u);
    // An absent procedure is passed as a constant, a present one by address, so the node class
    // alone tells which was built.
    EXPECT_EQ(args[2]->cls == AST_NODECLASS_CONST, r.ctorConv == 0);
    EXPECT_EQ(args[3]->cls == AST_NODECLASS_CONST, r.dtorConv == 0);
    EXPECT_EQ(diagGetErrorCount(), r.errors);  // 171 for a stdcall constructor
  }
}

}  // namespace

namespace {

TEST_F(RtlTest, RowsDeclaredTwiceAreDuplicates) {
  start({true, CFG_LANG_ZQ});
  Symbol* before = rtlLookupProc("zq_PrintInt", RTL_PROC_PRINTINT);
  // start() has already declared this table through rtlInit. Repeating it must report errors and
  // leave the first symbol in place, as the last check shows.
  rtlPrintModInit();
  EXPECT_GT(diagGetErrorCount(), 0);  // error 4, row by row up to the error limit
  EXPECT_EQ(symLookupAt(symGlobalNamespace(), "ZQ_PRINTINT", false, false)->sym, before);
}

}  // namespace

namespace {

TEST_F(RtlTest, StringSizeArgumentByOperand) {
  struct Row {
    int32_t target;
    Dtype type;
    int64_t length;  // of the variable; 0 for a dereferenced pointer
    int64_t size;
  };
  // -1 marks a descriptor and 0 an unknown size, as for text behind a pointer or a BYTE. Wide
  // sizes are in characters: 40 bytes at 2 on win32 and 80 bytes at 4 on Linux both give 20.
  const Row rows[] = {{CFG_SYS_LINUX, DT_ZSTRING, 20, 20},      {CFG_SYS_LINUX, DT_STRING, 0, -1},
                      {CFG_SYS_LINUX, DT_ZSTRING, 0, 0},        {CFG_SYS_WIN32, DT_WSTRING, 40, 20},
                      {CFG_SYS_LINUX, DT_WSTRING, 80, 20},      {CFG_SYS_LINUX, DT_BYTE, 0, 0},
                      {CFG_SYS_LINUX, rtlPtr(DT_ZSTRING), 0, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + " on " + std::to_string(r.target));
    start({false, CFG_LANG_ZQ, r.target});
    AstNode* operand;
    // STRING has no declared length but is still a variable. The other rows of length 0 are built
    // as a dereferenced pointer, which carries no size.
    if (r.length || r.type == DT_STRING) {
      Symbol* v = symAddVariable("V", nullptr, r.type, nullptr, r.length, 0, nullptr, SYM_ATTRIB_SHARED, 0);
      operand = astNewVar(v, 0, r.type, nullptr);
    } else {
      Symbol* p = symAddVariable("P", nullptr, rtlPtr(r.type), nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
      operand = astNewDeref(astNewVar(p, 0, p->dtype, nullptr), r.type, nullptr, 0);
    }
    EXPECT_EQ(rtlCalcStrLen(operand, r.type), r.size);
  }
}

}  // namespace

namespace {

// runModule replaces it only after a successful link, so it is meaningful only when that call
// reported no failure.
std::string lastErrorText;  // standard error of the last program run

// Builds MODMAIN through `body` (after the start-up calls, before the end
// call), writes it with the C back end, links it with the runtime library
// and runs it; the program's standard output, or "" with a failure recorded.
std::string runModule(void (*body)(Symbol* s), int exitCode = 0, void (*options)() = nullptr) {
  // Common stem of all files of the run; the bare stem is the executable.
  std::string base = testTempPath("zqc_rtl", "");
  cfgSetDefaults();
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
  cfgSetOption(CFG_OPT_CPU, CFG_CPU_X86_64);
  cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
  if (options) options();
  cfgRefreshTarget();
  cfgRefreshDialect();
  diagInit();
  symInit(true);
  EXPECT_TRUE(irSelectBackend());
  astModuleInit();
  rtlInit();
  // The emitted C goes to this path, so it is set before irEmitBegin. The same path is later read
  // back and given to gcc.
  cfgEnv.backendOutputName = base + ".c";
  EXPECT_TRUE(irActive().irEmitBegin());

  auto shared = [](const char* text, Dtype dtype) {
    // Public, so that the separately compiled harness can reach the variables.
    return symAddVariable(text, nullptr, dtype, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
  };
  Symbol* argc = shared("ARGC", DT_LONG);
  Symbol* argv = shared("ARGV", rtlPtr(rtlPtr(DT_ZSTRING)));
  Symbol* s = shared("S", DT_STRING);
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "MODMAIN", "MODMAIN", 0, nullptr,
                            SYM_ATTRIB_PUBLIC, 0);
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  // From here on statements are collected in MODMAIN. astProcEnd closes it before irEmitEnd
  // finishes the file, and only then can the text be read.
  astProcBegin(mainProc, -1);
  EXPECT_NE(rtlCallInit(astNewVar(argc, 0, DT_LONG, nullptr), astNewVar(argv, 0, argv->dtype, nullptr)), nullptr);
  body(s);
  EXPECT_EQ(rtlCallEnd(nullptr), -1);
  EXPECT_EQ(astProcEnd(0), -1);
  irActive().irEmitEnd();
  EXPECT_EQ(diagGetErrorCount(), 0);
  std::string text = readFile(base + ".c");

  std::ofstream harness(base + "_main.c");
  // The assembler labels tie the C names to the emitted ones, which end in "$". If MODMAIN came
  // back without having ended the program, main's 3 would show up as a wrong exit code.
  harness << "extern int ARGC __asm__(\"ARGC$\"); extern char** ARGV __asm__(\"ARGV$\");\n"
             "void MODMAIN(void);\n"
             "int main(int argc, char** argv) { ARGC = argc; ARGV = argv; MODMAIN(); return 3; }\n";
  harness.close();
  std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/linux-x86_64";
  std::string log = base + ".log";
  std::string out;
  // The sources stand before the libraries, since a linker takes from an archive only what is
  // still unresolved at that point.
  int rc = runTool({"gcc", "-w", "-o", base, base + ".c", base + "_main.c", "-L" + lib, "-lzq", "-lm", "-lpthread"},
                     log, ownFiles());
  // Both the compiler's log and the generated C are shown on failure, because the files are
  // removed below.
  EXPECT_EQ(rc, 0) << readFile(log) << "\n" << text;
  if (rc == 0) {
    rc = runTool({base}, base + ".out", ownFiles(base + ".err"));
    EXPECT_EQ(rc, exitCode) << text;  // zq_End's code, not main's return
    out = readFile(base + ".out");
    lastErrorText = readFile(base + ".err");
  }
  // The last, empty suffix removes the executable itself.
  for (const char* ext : {".c", "_main.c", ".log", ".out", ".err", ""}) std::remove((base + ext).c_str());
  rtlEnd();
  endCModule();
  return out;
}

AstNode* sVar(Symbol* s) { return astNewVar(s, 0, DT_STRING, nullptr); }
AstNode* lit(const char* text) { return astNewStrLiteral(text); }
// INTEGER is 64 bits wide in the modules built here, which run on x86-64.
AstNode* num(int64_t v) { return astNewConstInt(v, DT_INTEGER, nullptr); }
void print(AstNode* item) { EXPECT_EQ(rtlCallPrint(nullptr, 0, 0, item, 0), -1); }

TEST_F(RtlTest, TemporariesAndBoundChecksChooseTheirForm) {
  start({true, CFG_LANG_ZQ});
  Symbol* s = symAddVariable("S", nullptr, DT_STRING, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* w = symAddVariable("W", nullptr, rtlPtr(DT_WSTRING), nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* f = symAddVariable("F", nullptr, DT_FIXSTR, nullptr, 8, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* z = symAddVariable("Z", nullptr, DT_ZSTRING, nullptr, 8, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  // The call's result is a pool temporary, so deleting it must pick zq_hStrDelTemp, while the
  // STRING variable S goes to zq_StrDelete.
  AstNode* toStr = rtlCallToStr(astNewVar(symAddVariable("N", nullptr, DT_LONG, nullptr, 0, 0, nullptr,
                                                         SYM_ATTRIB_SHARED, 0),
                                          0, DT_LONG, nullptr),
                                0);
  struct Row {
    AstNode* built;
    const char* proc;
  };
  // All trees are built in this one module before the first check. The two bound checks differ
  // only in the lower bound: without one the shorter form with six arguments is chosen, otherwise
  // the one with seven.
  const Row rows[] = {
      {rtlCallStrDelete(astNewVar(s, 0, DT_STRING, nullptr)), "zq_StrDelete"},
      {rtlCallStrDelete(astNewVar(w, 0, w->dtype, nullptr)), "zq_WstrDelete"},
      {rtlCallStrDelete(toStr), "zq_hStrDelTemp"},
      {rtlCallStrAllocTempDesc(astNewStrLiteral("abc")), "zq_StrAllocTempDescZEx"},
      {rtlCallStrAllocTempDesc(astNewVar(z, 0, DT_ZSTRING, nullptr)), "zq_StrAllocTempDescZ"},
      {rtlCallStrAllocTempDesc(astNewVar(f, 0, DT_FIXSTR, nullptr)), "zq_StrAllocTempDescF"},
      {rtlCallArrayBoundChk(astNewConstInt(3, DT_BYTE, nullptr), nullptr, rtlIntConst(9), 4, "m.bas"),
       "zq_ArraySngBoundChk"},
      {rtlCallArrayBoundChk(rtlIntConst(3), rtlIntConst(1), rtlIntConst(9), 4, "m.bas"), "zq_ArrayBoundChk"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.proc);
    ASSERT_NE(r.built, nullptr);
    EXPECT_EQ(linkName(r.built), r.proc);
  }
  EXPECT_EQ(callArgs(rows[3].built).size(), 2u);
  // Only the literal's length is known when the call is built, so only its form carries one.
  EXPECT_EQ(astConstGetInt(callArgs(rows[3].built)[1]), 3);  // the literal's length without its NUL
  EXPECT_EQ(callArgs(rows[6].built).size(), 6u);
  EXPECT_EQ(callArgs(rows[7].built).size(), 7u);
}

// PRINT "Hello", PRINT 1 + 2 and S = "a" + "b": PRINT S.
TEST(RtlCBackEnd, PrintAndStringsRunThroughTheRuntime) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  std::string out = runModule([](Symbol* s) {
    print(lit("Hello"));
    // Both operands are constants; the result must print as a number, with a blank where a minus
    // sign would stand, hence " 3".
    print(astNewBop(AST_OP_ADD, num(1), num(2), nullptr, AST_OPOPT_ALLOCRES));
    AstNode* a = lit("a");
    AstNode* b = lit("b");
    AstNode* assign = rtlCallStrAssign(sVar(s), rtlCallStrConcat(a, a->dtype, b, b->dtype), 0);
    // ASSERT returns only from the lambda. runModule goes on, ends the module and reports what
    // follows.
    ASSERT_NE(assign, nullptr);
    astAppendStatement(assign);
    print(sVar(s));
  });
  EXPECT_EQ(out, "Hello\n 3\nab\n");
}

// The string functions' declarations agree with the runtime's procedures.
TEST(RtlCBackEnd, StringFunctionsRunThroughTheRuntime) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  std::string out = runModule([](Symbol* s) {
    AstNode* assign = rtlCallStrAssign(sVar(s), lit("abc"), 0);
    ASSERT_NE(assign, nullptr);
    astAppendStatement(assign);
    // Three characters from position 2 of "abcdef" are "bcd". The searches below give 3 for "ll"
    // and 4 for the last "l" in "hello".
    print(rtlCallStrMid(lit("abcdef"), num(2), num(3)));
    print(rtlCallInstr(num(1), lit("hello"), lit("ll"), 0));
    print(rtlCallInstrRev(num(-1), lit("hello"), lit("l"), 0));
    print(rtlCallCaseConv(sVar(s), nullptr, 0));
    print(rtlCallStrLen(sVar(s)));
    AstNode* codes[] = {num(65), num(66)};
    print(rtlCallChr(2, codes, 0));
    print(rtlCallAsc(lit("A"), nullptr));
    print(rtlCallTrim(lit("  x  "), nullptr, 0));
    print(rtlCallStrFill(num(3), lit("*")));
    print(rtlCallVal(lit("12.5"), DT_DOUBLE));
    // The number is converted once as a constant and once, below, from a variable, which covers
    // both inputs of the conversion. The results are text, so they print without the leading blank
    // that Val's 12.5 gets.
    print(rtlCallToStr(astNewConstFloat(1.5, DT_DOUBLE), 0));
    Symbol* d = symAddVariable("D", nullptr, DT_DOUBLE, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    astAppendStatement(astNewAssign(astNewVar(d, 0, DT_DOUBLE, nullptr), astNewConstFloat(2.25, DT_DOUBLE), 0));
    print(rtlCallToStr(astNewVar(d, 0, DT_DOUBLE, nullptr), 0));
  });
  EXPECT_EQ(out, "bcd\n 3\n 4\nABC\n 3\nAB\n 65\nx\n***\n 12.5\n1.5\n2.25\n");
}

// ERROR 5 without a handler reports the error and ends the program.
TEST(RtlCBackEnd, ErrorWithoutHandlerEndsTheProgram) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  std::string out = runModule([](Symbol*) {
    print(lit("before"));
    rtlCallErrorThrow(num(5), 7, "m.bas");
    print(lit("after"));
  }, 5);
  // The missing "after" shows that control did not come back from the error; the exit code 5 is
  // checked in runModule.
  EXPECT_EQ(out, "before\n");
  EXPECT_NE(lastErrorText.find("runtime error 5"), std::string::npos) << lastErrorText;
  EXPECT_NE(lastErrorText.find("line 7 of m.bas"), std::string::npos) << lastErrorText;
}

// ON ERROR GOTO h: ERROR 5: PRINT "after": END   h: PRINT "handler": RESUME NEXT
TEST(RtlCBackEnd, HandlerResumesAfterTheError) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  std::string out = runModule(
      [](Symbol*) {
        Symbol* handler = symLookupOrAddLabel({}, 0);
        Symbol* done = symLookupOrAddLabel({}, 0);
        // The handler is passed as the address of its label, which is placed only further down,
        // after the code that raises the error.
        rtlCallErrorSetHandler(astNewAddrOf(astNewVar(handler, 0, DT_ANY, nullptr), AST_OP_ADDROF), 0);
        rtlCallErrorThrow(num(5), 3, "m.bas");
        print(lit("after"));
        // Keeps the normal path from running into the handler, where it would meet RESUME with no
        // error to resume from.
        astAppendStatement(astNewBranch(AST_OP_JMP, done, nullptr));
        astAppendStatement(astNewLabel(handler, 1));
        print(lit("handler"));
        // The 1 selects RESUME NEXT: control goes back behind the error, "after" is printed and
        // the jump to done leaves the body.
        rtlCallErrorResume(1);
        astAppendStatement(astNewLabel(done, 1));
      },
      0,
      [] {
        // Both options are needed. The error check provides the jump to the handler, and RESUME
        // support passes real addresses to the runtime in place of 0.
        cfgSetOption(CFG_OPT_ERRORCHECK, 1);
        cfgSetOption(CFG_OPT_RESUMEERROR, 1);
      });
  EXPECT_EQ(out, "handler\nafter\n");
}

}  // namespace
