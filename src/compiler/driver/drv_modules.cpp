// The module compile loop: every source module in command-line order, none
// moved, each carried through begin, compile and end; a module is compiled
// again when a directive invalidates its pass, and a whole-run restart is
// handed up to the main sequence. The dialect never leaks into the next
// module; libraries travel from the driver into each module and back.
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/cfg_module.h"
#include "driver/drv.h"

void drvCompileModules() {
  DriverContext& d = drvCtx;
  int64_t outType = cfgGetOption(CFG_OPT_OUTTYPE);
  bool detect = outType == CFG_OUT_EXE || outType == CFG_OUT_DYNAMICLIB || d.mainGiven;
  std::string mainFile(utilStripPath(d.mainName));

  if (d.modules.empty()) {
    nameSetAddAll(&d.finalLibraries, &d.libraries);
    nameSetAddAll(&d.finalLibraryPaths, &d.libraryPaths);
    return;
  }
  int32_t number = 1;
  bool mainFound = false;
  for (ModuleEntry& entry : d.modules) {
    // Of two modules with the main name in different folders, the first is the main one.
    bool isMain = detect && !mainFound && utilStripPath(utilStripExt(entry.sourceName)) == mainFile;
    mainFound |= isMain;
    drvCompileModule(entry, isMain, false, number++);
    if (cfgCheckRestart()) return;
  }
}

void drvCompileModule(ModuleEntry& entry, bool isMain, bool isCtInfo, int32_t number) {
  DriverContext& d = drvCtx;
  // Every intermediate is named after the object as the arguments left it.
  if (entry.besideBase.empty()) entry.besideBase = std::string(utilStripExt(*entry.objectItem));
  std::string output = drvGetModuleOutputName(entry, 1);
  std::string work = drvGetModuleWorkName(entry);
  std::string preprocessed;
  if (cfgGetOption(CFG_OPT_PPONLY)) preprocessed = drvGetPreprocessedName(entry);

  if (d.verbose) {
    std::string line = drvPadToZone("compiling: ") + entry.sourceName + " -o " + output;
    if (cfgGetOption(CFG_OPT_PPONLY)) line += " -pp " + preprocessed;
    if (isMain) line += " (main module)";
    else if (isCtInfo) line += " (ZQ compile-time info)";
    drvPrintLine(line);
  }
  if (!drvCheckNotInput(output) || (!preprocessed.empty() && !drvCheckNotInput(preprocessed)))
    drvExit(1);

  if (cfgGetOption(CFG_OPT_CMDLINELANG) != -1)
    cfgSetOption(CFG_OPT_LANG, cfgGetOption(CFG_OPT_CMDLINELANG));
  int64_t lang = cfgGetOption(CFG_OPT_LANG);
  int64_t outType = cfgGetOption(CFG_OPT_OUTTYPE);
  if (isCtInfo) cfgSetOption(CFG_OPT_OUTTYPE, CFG_OUT_OBJ);

  bool repeat = false;
  while (true) {
    drvAddTempFile(work);
    cfgBeginModule(isMain, d.entryName, number, repeat);
    if (isCtInfo) cfgAddLibsFromDriver(&d.finalLibraries, &d.finalLibraryPaths);
    else cfgAddLibsFromDriver(&d.libraries, &d.libraryPaths);
    cfgCompileModule(entry.sourceName, work, preprocessed, isMain);
    if (diagGetErrorCount() > 0) {
      // The module's state is released before the run ends.
      cfgEndModule();
      drvExit(1);
    }

    if (!cfgCheckRestart()) {
      if (!isCtInfo) cfgCopyLibsToDriver(&d.finalLibraries, &d.finalLibraryPaths);
      cfgEndModule();
      // Asked for again: a #cmdline of the module may have turned keeping on.
      std::string kept = drvGetModuleOutputName(entry, 1);
      if (!cfgGetOption(CFG_OPT_PPONLY) && kept != work) {
        if (!drvCheckNotInput(kept) || !drvPlaceKept(work, kept)) drvExit(1);
        drvRemoveTempFile(work);
      }
      if (isCtInfo) cfgSetOption(CFG_OPT_OUTTYPE, outType);
      cfgSetOption(CFG_OPT_LANG, lang);
      return;
    }
    cfgCommitRestart(CFG_RESTART_LANG | CFG_RESTART_MODULE | CFG_RESTART_THREADS);
    cfgEndModule();
    if (cfgCheckRestart()) {
      if (cfgGetOption(CFG_OPT_CMDLINELANG) == -1) cfgSetOption(CFG_OPT_LANG, lang);
      return;
    }
    repeat = true;
  }
}
