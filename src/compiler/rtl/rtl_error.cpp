// Error handling: ERROR, ON [LOCAL] ERROR GOTO, ERR, RESUME, the module and
// procedure names of error messages, and the check that follows a runtime
// call whose result is an error code: zero goes on, anything else jumps to
// the address the runtime's error handling gives back.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "lex/lex.h"
#include "rtl/rtl.h"

namespace {

// The four CALLCONV_CDECL rows are those whose returned pointer is used as a jump target. The
// assert procedures come in pairs under one name, told apart by a last parameter of ZSTRING or
// WSTRING, and the wide form links to a name ending in W.
constexpr std::array<RtlProcDef, 18> errorTable = {{
    {"zq_ErrorThrowAt", nullptr, rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0, 4, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"zq_ErrorThrowEx", nullptr, rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0, 5, {rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"zq_ErrorSetHandler", nullptr, rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(DT_ANY))}},
    {"zq_ErrorGetNum", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"zq_ErrorSetNum", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_ErrorResume", nullptr, rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0, 0, {}},
    {"zq_ErrorResumeNext", nullptr, rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0, 0, {}},
    {"erl", "zq_ErrorGetLineNum", DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {"erfn", "zq_ErrorGetFuncName", rtlPtr(DT_ZSTRING), CALLCONV_DEFAULT, nullptr, 0x80, 0, {}},
    {"ermn", "zq_ErrorGetModName", rtlPtr(DT_ZSTRING), CALLCONV_DEFAULT, nullptr, 0x80, 0, {}},
    {"zq_ErrorSetModName", nullptr, rtlPtr(DT_ZSTRING), CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING)))}},
    {"zq_ErrorSetFuncName", nullptr, rtlPtr(DT_ZSTRING), CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING)))}},
    {"zq_Assert", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0x1, 4, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_ZSTRING)))}},
    {"zq_Assert", "zq_AssertW", 0, CALLCONV_DEFAULT, nullptr, 0x1, 4, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_AssertWarn", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0x1, 4, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_ZSTRING)))}},
    {"zq_AssertWarn", "zq_AssertWarnW", 0, CALLCONV_DEFAULT, nullptr, 0x1, 4, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_ErrorNoMemory", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 0, {}},
    {},
}};
static_assert(errorTable.size() == 17 + 1);

int64_t currentLine() { return lexContext() ? lexContext()->lineNum : 0; }

// A null label becomes the constant 0, so callers can pass on a label that was never created.
AstNode* labelAddress(Symbol* label) {
  if (!label) return rtlUintConst(0);
  return astNewAddrOf(astNewVar(label, 0, DT_ANY, nullptr), AST_OP_ADDROF);
}

// Builds the call that reports an error at the current source line and yields the address to jump
// to. The arguments go in the order of the table row: line, source name, then the two resume
// addresses.
AstNode* callErrorThrowAt(Symbol* resume, Symbol* resumeNext) {
  AstNode* call = rtlNewCall("zq_ErrorThrowAt", RTL_PROC_ERRORTHROWAT);
  if (!call) return nullptr;
  (void)rtlArg(call, rtlIntConst(currentLine()));
  (void)rtlArg(call, astNewStrLiteral(cfgEnv.sourceName.c_str()));
  (void)rtlArg(call, labelAddress(resume));
  (void)rtlArg(call, cfgGetOption(CFG_OPT_RESUMEERROR) ? labelAddress(resumeNext) : rtlUintConst(0));
  return call;
}

// Without a procedure, the bare call is returned and its result is dropped. With one, the pointer
// that the setter returns is assigned to a new temporary, which the procedure's extension
// remembers so that later code can find it.
AstNode* setName(const char* name, int32_t slot, Symbol* proc, AstNode* text, bool isModule) {
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, text)) return nullptr;
  if (!proc) return call;
  Symbol* saved = symAddTempVar(rtlPtr(DT_ZSTRING), nullptr);
  ProcExtension* ext = symProcGetExtension(proc);
  if (isModule) ext->savedModName = saved;
  else ext->savedFuncName = saved;
  return astNewAssign(astNewVar(saved, 0, saved->dtype, nullptr), call, 0);
}

}  // namespace

void rtlErrorModInit() { rtlDeclareTable(errorTable.data()); }

void rtlErrorModEnd() {}

// Wraps a call without arguments in the usual check, so the error code it returns takes the same
// path as that of a failed runtime call.
AstNode* rtlNoMemoryCheck() {
  AstNode* call = rtlNewCall("zq_ErrorNoMemory", RTL_PROC_ERRORNOMEMORY);
  return call ? rtlErrorCheck(call) : nullptr;
}

// Adds the current statement's two labels as the next arguments, retry first. The call must
// already hold the arguments that come before them in its row.
bool rtlArgResumePoints(AstNode* call) {
  Symbol* retry;
  Symbol* next;
  astStmtResumePoints(&retry, &next);
  return rtlArg(call, labelAddress(retry)) && rtlArg(call, labelAddress(next));
}

// Returns a linked tree and leaves it to the caller to append. With both options on, its order is:
// resume label, test of the call, jump through zq_ErrorThrowAt, next label. With both off, it
// holds just the call.
AstNode* rtlErrorCheck(AstNode* call) {
  AstNode* result = nullptr;
  Symbol* resume = nullptr;
  // The label has to stand before the call, so that resuming at it runs the call again.
  if (cfgGetOption(CFG_OPT_RESUMEERROR)) {
    resume = symLookupOrAddLabel({}, 0);
    result = astNewLabel(resume, 1);
  }
  AstNode* expr = call;
  if (cfgGetOption(CFG_OPT_ERRORCHECK)) {
    Symbol* next = symLookupOrAddLabel({}, 0);
    // A result of 0 branches to next and skips the jump; a result of 7, for example, falls through
    // into it.
    AstNode* test = astNewBop(AST_OP_EQ, call, rtlIntConst(0), next, 0);
    result = astNewLink(result, test, 0);
    AstNode* jump = astNewBranch(AST_OP_JUMPPTR, nullptr, callErrorThrowAt(resume, next));
    result = astNewLink(result, jump, 0);
    // The call now sits inside the test, so the label takes its place as the last element; linking
    // the call again would put it into the tree twice.
    expr = astNewLabel(next, 1);
  }
  return astNewLink(result, expr, 0);
}

// Raises an error without any test, so control always leaves through the computed jump. The code
// behind it is reached only through the next label.
void rtlCallErrorThrow(AstNode* number, int64_t line, const char* module) {
  AstNode* call = rtlNewCall("zq_ErrorThrowEx", RTL_PROC_ERRORTHROWEX);
  if (!call) return;
  Symbol* resume = symLookupOrAddLabel({}, 0);
  astAppendStatement(astNewLabel(resume, 1));
  Symbol* next = symLookupOrAddLabel({}, 0);
  // Both labels are created in either case, but their addresses are handed over only with the
  // resume option on; otherwise the runtime gets two zeros.
  bool resumable = cfgGetOption(CFG_OPT_RESUMEERROR) != 0;
  if (!rtlArg(call, number) || !rtlArg(call, rtlIntConst(line)) || !rtlArg(call, astNewStrLiteral(module)) ||
      !rtlArg(call, resumable ? labelAddress(resume) : rtlUintConst(0)) ||
      !rtlArg(call, resumable ? labelAddress(next) : rtlUintConst(0)))
    return;
  astAppendStatement(astNewBranch(AST_OP_JUMPPTR, nullptr, call));
  astAppendStatement(astNewLabel(next, 1));
}

void rtlCallErrorSetHandler(AstNode* address, int isLocal) {
  AstNode* call = rtlNewCall("zq_ErrorSetHandler", RTL_PROC_ERRORSETHANDLER);
  if (!call || !rtlArg(call, address)) return;
  const SymContext& ctx = symCtx();
  Symbol* proc = ctx.currentProc;
  // Only the first local handler in a procedure saves the pointer returned by zq_ErrorSetHandler.
  // A second one finds savedErrHandler set and makes the plain call, because saving again would
  // overwrite the handler from before the procedure with the procedure's own first one.
  // Module-level code saves nothing.
  if (isLocal && proc && proc != ctx.moduleProc && !symProcGetExtension(proc)->savedErrHandler) {
    Symbol* saved = symAddTempVar(rtlPtr(DT_ANY), nullptr);
    symProcGetExtension(proc)->savedErrHandler = saved;
    astAppendStatement(astNewAssign(astNewVar(saved, 0, saved->dtype, nullptr), call, 0));
    return;
  }
  astAppendStatement(call);
}

// The call is returned and not appended, since its value is meant for an expression.
AstNode* rtlCallErrorGetNum() { return rtlNewCall("zq_ErrorGetNum", RTL_PROC_ERRORGETNUM); }

void rtlCallErrorSetNum(AstNode* number) {
  AstNode* call = rtlNewCall("zq_ErrorSetNum", RTL_PROC_ERRORSETNUM);
  if (call && rtlArg(call, number)) astAppendStatement(call);
}

// The runtime call gives back an address, and the statement becomes a jump to it, so control does
// not go on to the statement after RESUME.
void rtlCallErrorResume(int isNext) {
  AstNode* call = isNext ? rtlNewCall("zq_ErrorResumeNext", RTL_PROC_ERRORRESUMENEXT)
                         : rtlNewCall("zq_ErrorResume", RTL_PROC_ERRORRESUME);
  if (call) astAppendStatement(astNewBranch(AST_OP_JUMPPTR, nullptr, call));
}

// The last argument selects savedModName in the extension; rtlCallErrorSetFuncName passes false
// and uses savedFuncName, so the two saved names don't overwrite each other.
AstNode* rtlCallErrorSetModName(Symbol* proc, AstNode* name) {
  return setName("zq_ErrorSetModName", RTL_PROC_ERRORSETMODNAME, proc, name, true);
}

AstNode* rtlCallErrorSetFuncName(Symbol* proc, AstNode* name) {
  return setName("zq_ErrorSetFuncName", RTL_PROC_ERRORSETFUNCNAME, proc, name, false);
}
