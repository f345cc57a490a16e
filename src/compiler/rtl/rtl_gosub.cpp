// GOSUB through the runtime: the per-procedure stack of jump buffers and the
// C library's setjmp that fills them. Declared only in dialects with GOSUB,
// so a builder called elsewhere fails through the lookup.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {


// Builds the runtime calls behind GOSUB and the setjmp call that goes with them. rtlGosubModInit
// has to declare the prototypes first, because each builder finds its procedure by name and slot.
// The builders attach their arguments and return the call node for the caller to place, or null
// when a step fails. rtlCallGosubReturn differs: it appends the call itself and answers -1 for
// done or 0 for failed.
constexpr std::array<RtlProcDef, 6> gosubTable = {{
    {"zq_GosubPush", nullptr, rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlPtr(DT_ANY)))}},
    {"zq_GosubPop", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlPtr(DT_ANY)))}},
    {"zq_GosubReturn", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlPtr(DT_ANY)))}},
    {"zq_GosubExit", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlPtr(DT_ANY)))}},
    {"zq_GosubReturnAddr", nullptr, rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlPtr(DT_ANY)))}},
    {},
}};

// The three setjmp tables share one name, and a target declares just one of them, so rtlCallSetJmp
// can look up zq_SetJmp everywhere.
constexpr std::array<RtlProcDef, 2> setjmpTable = {{
    {"zq_SetJmp", "setjmp", DT_LONG, CALLCONV_CDECL, nullptr, 0, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {},
}};
// This form takes a second pointer. The parameter count must stay in step with the extra argument
// that rtlCallSetJmp adds under the same target test.
constexpr std::array<RtlProcDef, 2> setjmpWin64Table = {{
    {"zq_SetJmp", "_setjmp", DT_LONG, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlPtr(DT_ANY))}},
    {},
}};
constexpr std::array<RtlProcDef, 2> setjmpWin32Table = {{
    {"zq_SetJmp", "_setjmp", DT_LONG, CALLCONV_CDECL, nullptr, 0, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {},
}};

bool onWin32() { return cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32; }

AstNode* oneArgCall(const char* name, int32_t slot, AstNode* arg) {
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, arg)) return nullptr;
  return call;
}

}  // namespace

void rtlGosubModInit() {
  if (!cfgDialectHas(DIALECT_GOSUB)) return;
  rtlDeclareTable(gosubTable.data());
  if (!onWin32()) rtlDeclareTable(setjmpTable.data());
  else if (cfgIs64Bit()) rtlDeclareTable(setjmpWin64Table.data());
  else rtlDeclareTable(setjmpWin32Table.data());
}

void rtlGosubModEnd() {}

AstNode* rtlCallGosubPush(AstNode* context) { return oneArgCall("zq_GosubPush", RTL_PROC_GOSUBPUSH, context); }
AstNode* rtlCallGosubPop(AstNode* context) { return oneArgCall("zq_GosubPop", RTL_PROC_GOSUBPOP, context); }
AstNode* rtlCallGosubExit(AstNode* context) { return oneArgCall("zq_GosubExit", RTL_PROC_GOSUBEXIT, context); }
AstNode* rtlCallGosubReturnAddr(AstNode* context) {
  return oneArgCall("zq_GosubReturnAddr", RTL_PROC_GOSUBRETURNADDR, context);
}

// The LONG result goes through rtlErrorCheck, which is why this builder emits a statement and
// returns no node.
int rtlCallGosubReturn(AstNode* context) {
  AstNode* call = oneArgCall("zq_GosubReturn", RTL_PROC_GOSUBRETURN, context);
  if (!call) return 0;
  astAppendStatement(rtlErrorCheck(call));
  return -1;
}

AstNode* rtlCallSetJmp(AstNode* buffer) {
  AstNode* call = rtlNewCall("zq_SetJmp", RTL_PROC_SETJMP);
  if (!call || !rtlArg(call, buffer)) return nullptr;
  // Repeats the condition that selected the two-parameter prototype; the second pointer is passed
  // as zero.
  if (onWin32() && cfgIs64Bit() && !rtlArg(call, rtlIntConst(0))) return nullptr;
  return call;
}
