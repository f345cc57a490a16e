// Program entry and the main sequence: initialise, read the arguments,
// settle the option combination, answer -version, -help and -print, set up
// the installation directories, then compile. Every stop goes through
// drvExit, which deletes the registered temporary files first.
#include "base/cfg.h"
#include "base/diag.h"
#include "driver/drv.h"
#include "zq.h"

// Carries one run from the command line to an exit code, with drvCtx as the record that the steps
// share. drvMain prepares the record and reads the arguments, runModules repeats until a pass asks
// for no restart, and runToolchain turns the generated files into the final output. drvInit has to
// follow drvCtxInit, which overwrites the whole record, and temporary files can be registered only
// once drvInit has set up their list.
DriverContext drvCtx;

namespace {

// Releases the driver's record when the process ends.
struct DrvModule {
  // drvModule is defined after drvCtx in this file, so it is destroyed first and drvCtxDestroy
  // still finds a live record.
  ~DrvModule() { drvCtxDestroy(); }
} drvModule;

bool haveInputs() {
  const DriverContext& d = drvCtx;
  return !d.modules.empty() || !d.objectFiles.empty() || nameSetFirst(&d.libraries) != nullptr ||
         !d.libraryFiles.empty();
}

void answerPrintQuery() {
  switch (drvCtx.printQuery) {
  case DRV_PRINT_HOST: drvPrintLine(cfgGetHostTargetName()); break;
  case DRV_PRINT_TARGET: drvPrintLine(cfgGetTargetName()); break;
  case DRV_PRINT_X:
    // With no inputs and no -m the main name stays empty, so a win32 executable answers just
    // ".exe".
    if (haveInputs()) drvSetDefaultOutputName();
    drvFinishOutputName();
    drvPrintLine(drvCtx.outputName);
    break;
  case DRV_PRINT_ZQLIBDIR: drvPrintLine(drvCtx.libDir); break;
  default: drvPrintLine(""); break;
  }
  drvExit(0);
}

// Directories, inputs and the module compiles, again from the first module
// after each whole-run restart.
void runModules() {
  DriverContext& d = drvCtx;
  while (true) {
    drvResolvePrefix();
    drvSetupDirs();
    if (d.verbose) drvPrintTargetInfo();
    cfgAddIncludeDir(d.incDir);

    // Waits for drvSetupDirs because the zqlibdir answer needs libDir, yet precedes the input
    // check so that a query works without sources.
    if (d.printQuery != -1) answerPrintQuery();

    drvSetDefaultOutputName();
    if (!haveInputs()) {
      drvPrintUsage(d.verbose != 0);
      drvExit(1);
    }
    if (!drvCheckOutputNotIntermediate()) drvExit(1);
    drvCompileModules();
    if (!cfgCheckRestart()) return;
    cfgCommitRestart(CFG_RESTART_RUN);
    diagClearAbort();
    drvCheckOptions();
    if (d.verbose) drvPrintLine("Restarting zqc ...");
  }
}

[[noreturn]] void runToolchain() {
  DriverContext& d = drvCtx;
  if (!drvCompileXpm()) drvExit(1);
  if (d.stopAfterModules) drvExit(0);
  int64_t backend = cfgGetOption(CFG_OPT_BACKEND);
  if (backend == CFG_BACKEND_GCC || backend == CFG_BACKEND_LLVM) drvCompileAllGenerated();
  if (d.stopAfterFinalAsm) drvExit(0);
  drvAssembleModules();
  drvCompileResources();
  drvBuildXpmModule();
  if (cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_OBJ) drvExit(0);

  drvAddDefaultLibPaths();
  // Only win32 objects carry compile-time information.
  if (cfgGetOption(CFG_OPT_OBJINFO) && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32) drvReadCtInfo();
  if (cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_STATICLIB) drvExit(drvArchive() ? 0 : 1);
  if (!d.noDefaultLibs) drvAddDefaultLibs();
  // Follows the default libraries so that -nolib can drop those too.
  drvApplyNoLib();
  drvExit(drvLink() ? 0 : 1);
}

}  // namespace

void drvCtxInit() {
  drvCtx = DriverContext{};
  drvResetIntermediates();
}

void drvCtxDestroy() {
  DriverContext& d = drvCtx;
  for (NameSet* set : {&d.tempFiles, &d.libraries, &d.libraryPaths, &d.excludedLibraries,
                       &d.finalLibraries, &d.finalLibraryPaths}) {
    // Sets that drvInit never reached have no buckets and are skipped; the reset below clears the
    // others, so a second call ends nothing twice.
    if (set->index.buckets) nameSetEnd(set);
  }
  d = DriverContext{};
}

void drvInit() {
  DriverContext& d = drvCtx;
  // -1 stands for not given, since 0 is a real choice, such as gas for backendChoice.
  d.pendingOption = -1;
  d.backendChoice = -1;
  d.cpuChoice = -1;
  d.asmSyntaxChoice = -1;
  nameSetInit(&d.tempFiles, 16);
  nameSetInit(&d.libraries, 16);
  nameSetInit(&d.libraryPaths, 16);
  nameSetInit(&d.excludedLibraries, 16);
  nameSetInit(&d.finalLibraries, 32);
  nameSetInit(&d.finalLibraryPaths, 32);
  cfgSetDefaults();
  d.strip = -1;
  d.cmdLineDialect = cfgGetOption(CFG_OPT_LANG);
  d.printQuery = -1;
}

void drvExit(int32_t code) {
  for (NameSetItem* item = nameSetFirst(&drvCtx.tempFiles); item; item = nameSetNext(item))
    zq_FileKill(zq_StrAllocTempDescZ(item->text.data));
  drvRemoveTempDir();
  zq_End(code);
}

void drvAddTempFile(std::string_view name) {
  nameSetAdd(&drvCtx.tempFiles, name, 0);
  drvStopTrackFile(name, true);
}

// Unregisters the name so that drvExit leaves the file on disk; nothing is deleted here.
void drvRemoveTempFile(std::string_view name) {
  nameSetRemove(&drvCtx.tempFiles, name);
  drvStopTrackFile(name, false);
}

std::string* drvAddObjectFile(std::string_view name) {
  // ModuleEntry::objectItem keeps this pointer, so objectFiles must not move its elements when
  // more are added.
  return &drvCtx.objectFiles.emplace_back(name);
}

void drvPrintLine(std::string_view text) {
  std::string line(text);
  zq_PrintString(0, zq_StrAllocTempDescZ(line.c_str()), 1);
}

std::string drvPadToZone(std::string_view text) {
  std::string padded(text);
  // Rounds up to the next multiple of 14: 11 characters give 14 and a full 14 give 28, so at least
  // one blank follows.
  size_t next = (text.size() / 14 + 1) * 14;
  padded.append(next - text.size(), ' ');
  return padded;
}

int drvMain(int argc, char** argv) {
  DriverContext& d = drvCtx;
  zq_Init(argc, argv, 0);
  drvStopInstall();
  drvCtxInit();
  drvInit();

  if (argc <= 1) {
    drvPrintUsage(false);
    drvExit(1);
  }

  drvParseArgs(argc, argv);
  drvCheckOptions();

  if (d.showVersion) {
    drvPrintVersion(d.verbose != 0);
    drvExit(0);
  }
  if (d.verbose) {
    // Marks the version as printed, so a later -version in a #cmdline does not print it again.
    d.showVersion = -1;
    drvPrintVersion(false);
  }
  if (d.showHelp) {
    drvPrintUsage(d.verbose != 0);
    drvExit(1);
  }

  runModules();
  runToolchain();
}
