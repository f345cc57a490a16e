// System procedures: program start-up and end, the run-time CPU check,
// command line, time, environment, directories, threads and dynamic
// libraries. Start-up order depends on the back end and the target; the
// thread callbacks switch a module to multithreaded compilation.
#include <array>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {

// Each row gives a source-level name, the runtime symbol behind it or null, a result type, a
// calling convention, an optional callback, flags, a parameter count and that many parameters.
// Rows may share a symbol: "system" and "stop" both reach zq_End. Rows may also share a name, as
// "sleep", "dir" and "dylibsymbol" do, with parameter lists that tell them apart; all of those
// carry flag bit 0 and no other row does. The helpers below look up rows by the zq_ names, so
// renaming one means changing its caller too.
constexpr std::array<RtlProcDef, 54> systemTable = {{
    {"zq_CpuDetect", nullptr, DT_ULONG, CALLCONV_CDECL, nullptr, 0x4000, 0, {}},
    {"zq_Init", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(DT_LONG), rtlByval(rtlPtr(rtlPtr(DT_ZSTRING))), rtlByval(DT_LONG)}},
    {"zq_InitSignals", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"zq___main", "__main", 0, CALLCONV_CDECL, nullptr, 0, 0, {}},
    {"zq_End", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_atexit", "atexit", DT_LONG, CALLCONV_CDECL, nullptr, 0, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"command", "zq_Command", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x40, 1, {rtlByvalOpt(rtlConst(DT_LONG), -1)}},
    {"curdir", "zq_CurDir", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x80, 0, {}},
    {"exepath", "zq_ExePath", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x80, 0, {}},
    {"timer", "zq_Timer", DT_DOUBLE, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"time", "zq_Time", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x40, 0, {}},
    {"date", "zq_Date", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x40, 0, {}},
    {"shell", "zq_Shell", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByrefOpt(rtlConst(DT_STRING), 0)}},
    {"system", "zq_End", 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByvalOpt(rtlConst(DT_LONG), 0)}},
    {"stop", "zq_End", 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByvalOpt(rtlConst(DT_LONG), 0)}},
    {"run", "zq_Run", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByrefOpt(rtlConst(DT_STRING), 0)}},
    {"chain", "zq_Chain", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"exec", "zq_Exec", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x80, 2, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"environ", "zq_GetEnviron", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x40, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"setenviron", "zq_SetEnviron", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"sleep", "zq_Sleep", 0, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByvalOpt(rtlConst(DT_LONG), -1)}},
    {"sleep", "zq_SleepQB", 0, CALLCONV_DEFAULT, nullptr, 0x101, 1, {rtlByvalOpt(rtlConst(DT_LONG), -1)}},
    {"sleep", "zq_SleepEx", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x3, 2, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONG))}},
    {"dir", "zq_DirNext", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByvalOpt(rtlPtr(DT_LONG), 0)}},
    {"dir", "zq_DirNext64", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlPtr(DT_LONGINT))}},
    {"dir", "zq_DirNext", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(DT_LONG)}},
    {"dir", "zq_DirNext64", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(DT_LONGINT)}},
    {"dir", "zq_Dir", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 3, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(rtlConst(DT_LONG), 33), rtlByvalOpt(rtlPtr(DT_LONG), 0)}},
    {"dir", "zq_Dir64", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 3, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(rtlConst(DT_LONG), 33), rtlByval(rtlPtr(DT_LONGINT))}},
    {"dir", "zq_Dir", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 3, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(rtlConst(DT_LONG), 33), rtlByref(DT_LONG)}},
    {"dir", "zq_Dir64", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 3, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(rtlConst(DT_LONG), 33), rtlByref(DT_LONGINT)}},
    {"settime", "zq_SetTime", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"setdate", "zq_SetDate", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"threadcreate", "zq_ThreadCreate", rtlPtr(DT_ANY), CALLCONV_DEFAULT, rtlCbThreadsUsed, 0x84, 5, {rtlProcPtr(1), rtlByval(rtlPtr(DT_ANY)), rtlProtoResult(0), rtlByvalOpt(rtlPtr(DT_ANY), 0), rtlByvalOpt(rtlConst(DT_INTEGER), 0)}},
    {"threadwait", "zq_ThreadWait", 0, CALLCONV_DEFAULT, rtlCbThreadsUsed, 0x84, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"zq_ThreadCall", nullptr, rtlPtr(DT_ANY), CALLCONV_CDECL, rtlCbThreadCallLibs, 0x84, 5, {rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG)), rtlVararg(DT_NOTYPE)}},
    {"mutexcreate", "zq_MutexCreate", rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x84, 0, {}},
    {"mutexdestroy", "zq_MutexDestroy", 0, CALLCONV_DEFAULT, nullptr, 0x84, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"mutexlock", "zq_MutexLock", 0, CALLCONV_DEFAULT, nullptr, 0x84, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"mutexunlock", "zq_MutexUnlock", 0, CALLCONV_DEFAULT, nullptr, 0x84, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"condcreate", "zq_CondCreate", rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x84, 0, {}},
    {"conddestroy", "zq_CondDestroy", 0, CALLCONV_DEFAULT, nullptr, 0x84, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"condsignal", "zq_CondSignal", 0, CALLCONV_DEFAULT, nullptr, 0x84, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"condbroadcast", "zq_CondBroadcast", 0, CALLCONV_DEFAULT, nullptr, 0x84, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"condwait", "zq_CondWait", 0, CALLCONV_DEFAULT, nullptr, 0x84, 2, {rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlPtr(DT_ANY))}},
    {"dylibload", "zq_DylibLoad", rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"dylibsymbol", "zq_DylibSymbol", rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlPtr(DT_ANY)), rtlByref(rtlConst(DT_STRING))}},
    {"dylibsymbol", "zq_DylibSymbolByOrd", rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlConst(DT_SHORT))}},
    {"dylibfree", "zq_DylibFree", 0, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"beep", "zq_Beep", 0, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"mkdir", "zq_MkDir", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"rmdir", "zq_RmDir", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"chdir", "zq_ChDir", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {},
}};
// The extra one is the empty last row. A new row goes before it, and both the array size and this
// sum must grow with it.
static_assert(systemTable.size() == 53 + 1);

RtlOnceMarker threadCallMarker;

// A statement that ends the program with the given exit code.
bool appendEnd(int64_t code) {
  // Nothing is appended unless both the call and its argument could be built, so a false result
  // leaves the statement list untouched.
  AstNode* call = rtlNewCall("zq_End", RTL_PROC_END);
  if (!call || !rtlArg(call, rtlIntConst(code))) return false;
  astAppendStatement(call);
  return true;
}

}  // namespace

// Only a pointer is passed, without a length, so the empty last row is what marks the end of the
// table.
void rtlSystemModInit() { rtlDeclareTable(systemTable.data()); }
void rtlSystemModEnd() {}

// Runs as the callback of "threadcreate" and "threadwait", and through rtlCbThreadCallLibs for
// zq_ThreadCall. The result is -1 in every case.
int rtlCbThreadsUsed(Symbol*) {
  // The test must come before the option is set, or no restart would ever be requested. For
  // example, a first threadcreate finds the option at 0 and requests the restart; a threadwait
  // after it finds -1 and requests nothing. The restartDone bit stops a second request if the
  // option is 0 again after the restart.
  if (cfgGetOption(CFG_OPT_MULTITHREADED) == 0 && !(cfgEnv.restartDone & CFG_RESTART_THREADS))
    cfgRequestRestart(CFG_RESTART_THREADS);
  cfgSetOption(CFG_OPT_MULTITHREADED, -1);
  return -1;
}

// The runtime builds THREADCALL's argument frame itself: no call library
// is linked, the marker only keeps the once-per-pass bookkeeping.
int rtlCbThreadCallLibs(Symbol* proc) {
  (void)rtlOnceDue(threadCallMarker);
  // The marker's result is dropped, so this call alone decides what the callback returns and
  // switches the module to multithreading.
  return rtlCbThreadsUsed(proc);
}

// Appends the start-up calls in the order they must run and returns the zq_Init node, which is
// already in the statement list. A null result means that zq_Init could not be built.
AstNode* rtlCallInit(AstNode* argc, AstNode* argv) {
  int64_t target = cfgGetOption(CFG_OPT_TARGET);
  if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS) {
    // Profiling start-up covers both Win32 and Cygwin, while the __main call below is for Win32
    // only. A profiled Cygwin build therefore gets the first and not the second.
    if ((target == CFG_SYS_WIN32 || target == CFG_SYS_CYGWIN) && cfgGetOption(CFG_OPT_PROFILE))
      rtlCallProfileMonstartup();
    if (target == CFG_SYS_WIN32) {
      AstNode* mainCall = rtlNewCall("zq___main", RTL_PROC_MAIN);
      // Failing to build this call is tolerated, whereas failing to build zq_Init ends the
      // function.
      if (mainCall) astAppendStatement(mainCall);
    }
  }
  AstNode* init = rtlNewCall("zq_Init", RTL_PROC_INIT);
  if (!init) return nullptr;
  (void)rtlArg(init, argc);
  (void)rtlArg(init, argv);
  (void)rtlArg(init, rtlIntConst(cfgGetOption(CFG_OPT_LANG)));
  astAppendStatement(init);
  // Dynamic libraries get neither the signal set-up nor the CPU check, and other outputs get them
  // only with error checking on.
  if (cfgGetOption(CFG_OPT_OUTTYPE) != CFG_OUT_DYNAMICLIB && cfgGetOption(CFG_OPT_ERRORCHECK)) {
    AstNode* signals = rtlNewCall("zq_InitSignals", RTL_PROC_INITSIGNALS);
    if (signals) astAppendStatement(signals);
    // The check reports through the runtime's print and zq_End, so it has to follow zq_Init. Its
    // result does not affect the value returned here.
    if (cfgGetCpuFamily() == CFG_FAMILY_X86) rtlCallCpuCheck();
  }
  return init;
}

int rtlCallEnd(AstNode* exitCode) {
  AstNode* call = rtlNewCall("zq_End", RTL_PROC_END);
  // A null exitCode becomes the constant 0, because the zq_End row has no default for its
  // parameter, unlike "system" and "stop".
  if (!call || !rtlArg(call, exitCode ? exitCode : rtlIntConst(0))) return 0;
  astAppendStatement(call);
  return -1;
}

// Unlike rtlCallInit and rtlCallEnd, this does not append the call; the caller receives the node
// and must place it.
AstNode* rtlCallAtExit(AstNode* address) {
  AstNode* call = rtlNewCall("zq_atexit", RTL_PROC_ATEXIT);
  if (!call || !rtlArg(call, address)) return nullptr;
  return call;
}

// Emits tests that run when the compiled program starts, not in the compiler. Returns -1 when all
// nodes were built and 0 when a call could not be.
int rtlCallCpuCheck() {
  int64_t cpu = cfgGetOption(CFG_OPT_CPU);
  static constexpr std::array<const char*, 4> names = {"386", "486", "586", "686"};
  // Values above 3 are held at 3 so that the index stays inside names. The level is the row plus
  // 3: option 1 gives row 1, level 4 and "486", while option 7 gives row 3, level 6 and "686".
  int64_t row = cpu < 3 ? cpu : 3;
  int64_t level = row + 3;

  AstNode* detect = rtlNewCall("zq_CpuDetect", RTL_PROC_CPUDETECT);
  if (!detect) return 0;
  // The shift drops the low 28 bits, leaving the processor level as a small number. A result of
  // 0x50000000 becomes 5, which passes a required level of 4 but not 6.
  AstNode* shifted = astNewBop(AST_OP_SHR, detect, rtlUintConst(28), nullptr, AST_OPOPT_ALLOCRES);
  Symbol* ok = symLookupOrAddLabel({}, 0);
  // A high enough level branches to the ok label; otherwise control falls through to the message
  // and the exit.
  astAppendStatement(astNewBop(AST_OP_GE, shifted, rtlUintConst(uint64_t(level)), ok, 0));
  std::string text = std::string("This program requires at least a ") + names[row] + " to run.";
  Symbol* lit = symAllocStrConst(text, -1);
  rtlCallPrint(rtlIntConst(0), 0, 0, astNewVar(lit, 0, lit->dtype, lit->subtype), 0);
  if (!appendEnd(1)) return 0;
  // The label must come after the zq_End call, so that a suitable processor skips both the message
  // and the exit.
  astAppendStatement(astNewLabel(ok, 1));

  if (cfgGetOption(CFG_OPT_FPU) == 1) {
    // The first detect node already belongs to the comparison above, so this test builds a call of
    // its own.
    AstNode* features = rtlNewCall("zq_CpuDetect", RTL_PROC_CPUDETECT);
    if (!features) return 0;
    AstNode* sse = astNewBop(AST_OP_AND, features, rtlUintConst(0x6000000), nullptr, AST_OPOPT_ALLOCRES);
    Symbol* sseOk = symLookupOrAddLabel({}, 0);
    // Comparing with the full mask demands both bits. A masked value of 0x2000000 is nonzero but
    // has only one of them, so the program still prints the message and ends with code 1.
    astAppendStatement(astNewBop(AST_OP_EQ, sse, rtlUintConst(0x6000000), sseOk, 0));
    Symbol* msg = symAllocStrConst("This program requires SSE and SSE2 instructions to run.", -1);
    rtlCallPrint(rtlIntConst(0), 0, 0, astNewVar(msg, 0, msg->dtype, msg->subtype), 0);
    if (!appendEnd(1)) return 0;
    astAppendStatement(astNewLabel(sseOk, 1));
  }
  return -1;
}
