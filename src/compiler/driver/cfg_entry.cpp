// Implicit entry procedures: module-level statements land in main (or the
// -entry name) in the main module and in a private module constructor
// elsewhere; a shared library's main module also gets DllMain (win32) or a
// library constructor that runs the module-level code when it is loaded.
// None of them has a source-level name, so source code cannot name them.
#include "ast/ast.h"
#include "base/cfg.h"
#include "driver/cfg_module.h"
#include "symbols/sym.h"

CfgEntryHooks cfgEntryHooks;

namespace {

bool isSharedLibrary() { return cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_DYNAMICLIB; }

}  // namespace

std::vector<CfgEntryProc> cfgEntryProcPlan() {
  std::vector<CfgEntryProc> plan;
  bool shared = isSharedLibrary();
  if (cfgEnv.isMainModule) {
    CfgEntryProc main{CFG_ENTRY_MAIN, "", cfgGetEntryName(), !shared, false, !shared, CALLCONV_CDECL,
                      SYM_STATS_MAINPROC};
    plan.push_back(main);
    if (shared) {
      if (cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32)
        plan.push_back({CFG_ENTRY_DLLMAIN, "", "DllMain", true, false, false, cfgEnv.stdcallConv, 0});
      else
        plan.push_back({CFG_ENTRY_DLLMAIN_CTOR, "", "__zq_DllMain_ctor", false, true, false, CALLCONV_CDECL, 0});
    }
  } else {
    plan.push_back({CFG_ENTRY_MODLEVEL, "{modlevel}", cfgGetModuleCtorName(), false, true, false,
                    CALLCONV_CDECL, SYM_STATS_QUEUED | SYM_STATS_MODLEVELPROC});
  }
  return plan;
}

void cfgEntryProcBegin() {
  std::vector<CfgEntryProc> plan = cfgEntryProcPlan();
  // A shared library built through C keeps main out of the way of the
  // program that loads it: the name becomes a fresh temporary one.
  if (plan[0].kind == CFG_ENTRY_MAIN && isSharedLibrary() &&
      cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC)
    plan[0].alias = symNewTempName(0);
  cfgEnv.entryProc = nullptr;
  if (!cfgEntryHooks.declare) return;
  Symbol* proc = cfgEntryHooks.declare(plan[0], nullptr);
  if (!proc) return;
  cfgEnv.entryProc = proc;
  // The body's start records the start-up call that later statements follow.
  cfgEnv.entryProcStartNode = nullptr;
  astProcBegin(proc, -1);
  for (size_t i = 1; i < plan.size(); ++i) cfgEntryHooks.declare(plan[i], proc);
}

void cfgEntryProcEnd() {
  astDataStmtModuleEnd();
  if (!cfgEnv.entryProc) return;
  bool programEnd = false;
  if (cfgEnv.isMainModule) {
    // Code written out in part set the DATA pointer when it began.
    if (ast.dataFirstTable && !astModuleLevelBegun() && cfgModuleHooks.rtlCallDataRestore)
      cfgModuleHooks.rtlCallDataRestore();
    programEnd = !isSharedLibrary();
  }
  astProcEnd(programEnd ? -1 : 0);
}
