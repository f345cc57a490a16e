// Start-up wiring: the subsystems that were built after the driver join the
// module compile through hook slots; this fills every slot once, before the
// first module begins. It also declares the implicit entry procedures, which
// need the symbol table's procedure services.
#include "ast/ast.h"
#include "base/cfg.h"
#include "driver/cfg_module.h"
#include "driver/drv.h"
#include "lex/pp.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"

namespace {

// The expression parser's type reader slot over the declaration parser's.
bool readDataType(Dtype* dtype, Symbol** subtype, int64_t* length, uint64_t* attrib, int64_t options) {
  bool lengthGiven = false;
  if (!parseDataType(dtype, subtype, length, &lengthGiven, options)) return false;
  *attrib = 0;
  return true;
}

Symbol* addEntryProc(const CfgEntryProc& plan, Symbol* header, Dtype result) {
  uint64_t attrib = plan.isPublic ? SYM_ATTRIB_PUBLIC : SYM_ATTRIB_PRIVATE;
  Symbol* proc = symAddProcDecl(header, plan.name, plan.alias.c_str(), result, nullptr, attrib, 0, plan.callConv,
                                SYM_PROC_KEEPCASE);
  if (!proc) {
    symDelete(header, false);
    return nullptr;
  }
  proc->stats |= plan.stats;
  if (plan.onCtorList) symQueueModuleCtor(proc);
  return proc;
}

// A call of the body-holding procedure with a zero count and a null vector,
// its result dropped.
void appendEntryCall(Symbol* entryProc) {
  AstNode* call =
      astBuildCall(entryProc, astNewConstInt(0, DT_INTEGER, nullptr), astNewConstInt(0, dtypeAddrOf(DT_ANY), nullptr));
  if (call) astAppendStatement(astCallAsStatement(call));
}

// DllMain and the library constructor are opened, filled and closed while
// main's body stays open; the tree layer's current procedure is put back.
template <typename Fill>
void fillInnerProc(Symbol* proc, Fill fill) {
  AstNode* outerProc = ast.curProc;
  AstNode* outerScope = ast.curScope;
  SymContext& ctx = symCtx();
  int32_t scopeLevel = ctx.scopeLevel;
  Symbol* currentProc = ctx.currentProc;
  Symbol* currentScopeSym = ctx.currentScopeSym;
  astProcBegin(proc, 0);
  fill();
  astProcEnd(0);
  ast.curProc = outerProc;
  ast.curScope = outerScope;
  ctx.scopeLevel = scopeLevel;
  ctx.currentProc = currentProc;
  ctx.currentScopeSym = currentScopeSym;
}

Symbol* declareEntryProc(const CfgEntryProc& plan, Symbol* entryProc) {
  Symbol* header = symNewProcHeader({});
  switch (plan.kind) {
    case CFG_ENTRY_MAIN: {
      symAddParameter(header, "__ZQ_ARGC__", DT_LONG, nullptr, 0, PARAM_BYVAL, 0);
      Symbol* argv = symAddParameter(header, "__ZQ_ARGV__", dtypeAddrOf(dtypeAddrOf(DT_ZSTRING)), nullptr, 0,
                                     PARAM_BYVAL, 0);
      if (argv && plan.markArgv) argv->stats |= SYM_STATS_ARGV;
      return symCtx().moduleProc = addEntryProc(plan, header, DT_LONG);
    }
    case CFG_ENTRY_MODLEVEL: return symCtx().moduleProc = addEntryProc(plan, header, 0);
    case CFG_ENTRY_DLLMAIN: {
      symAddParameter(header, "__ZQ_DLLINSTANCE__", dtypeAddrOf(DT_ANY), nullptr, 0, PARAM_BYVAL, 0);
      Symbol* reason = symAddParameter(header, "__ZQ_DLLREASON__", DT_UINTEGER, nullptr, 0, PARAM_BYVAL, 0);
      symAddParameter(header, "__ZQ_DLLRESERVED__", dtypeAddrOf(DT_ANY), nullptr, 0, PARAM_BYVAL, 0);
      Symbol* proc = addEntryProc(plan, header, DT_INTEGER);
      if (!proc) return nullptr;
      fillInnerProc(proc, [&] {
        if (Symbol* result = symProcGetResultVar(proc))
          astAppendStatement(astNewAssign(astNewVar(result, 0, DT_INTEGER, nullptr),
                                          astNewConstInt(1, DT_INTEGER, nullptr), 0));
        Symbol* skip = symAddLabelAnon();
        Symbol* reasonVar = reason ? reason->param.paramVar : nullptr;
        if (reasonVar)
          astAppendStatement(astNewBop(AST_OP_NE, astNewVar(reasonVar, 0, DT_UINTEGER, nullptr),
                                       astNewConstInt(1, DT_UINTEGER, nullptr), skip, 0));
        appendEntryCall(entryProc);
        astAppendStatement(astNewLabel(skip, -1));
      });
      return proc;
    }
    case CFG_ENTRY_DLLMAIN_CTOR: {
      Symbol* proc = addEntryProc(plan, header, 0);
      if (proc) fillInnerProc(proc, [&] { appendEntryCall(entryProc); });
      return proc;
    }
  }
  symDelete(header, false);
  return nullptr;
}

}  // namespace

void drvInstallSubsystems() {
  parseInstallHooks();
  parseDeclInstall();
  parseProcInstall();
  parseFlowInstallHandlers();
  parseBuiltinInstall();
  parseFileInstall();
  parseTypeInstall();
  parseAsmInstall();
  parseVaListInstall();
  parseBlockInstall();
  parseThreadInstall();
  parseExprHandlers.dataType = readDataType;
  rtlInstallHooks();
  ppInstallHooks();
  symHooks.resolveFwdRefInTree = astResolveFwdRefInTree;
  symHooks.buildImplicitBody = astBuildImplicitBody;
  // An integer argument matches a pointer parameter (with the lowest score)
  // where an assignment would take it without a diagnostic: 0, or an integer
  // of pointer size.
  symHooks.intAsPointerOk = [](Dtype param, const Symbol*, const AstNode* arg) {
    return astConvPtrDiagnostic(param, arg->dtype, const_cast<AstNode*>(arg), 0) == 0;
  };
  astInstallVtableBuilders();
  cfgEntryHooks.declare = declareEntryProc;
}
