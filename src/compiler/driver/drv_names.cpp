// Where the compiler finds its own files (prefix, bin, inc and lib per
// target) and how it names what it makes: object names are fixed as the
// inputs are read; the main name and the output name are settled from them.
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/drv.h"
#include "zq.h"

namespace {

// Turns the prefix, the target and the input names into directories and file names.
// drvResolvePrefix must run before drvSetupDirs, which appends to a prefix that ends in a slash,
// and drvSetDefaultOutputName before drvFinishOutputName, which builds on the main name. Module
// file names are computed on each request from the entry and the current options, so an answer can
// change once a #cmdline directive has changed an option.
std::string takeString(ZQSTRING* str) {
  std::string text(str->data ? str->data : "", static_cast<size_t>(zq_StrLen(str, -1)));
  zq_StrDelete(str);
  return text;
}

std::string withoutExt(std::string_view name) { return std::string(utilStripExt(name)); }

}  // namespace

void drvResolvePrefix() {
  std::string& prefix = drvCtx.prefixDir;
  if (prefix.empty()) {
    ZQSTRING* exe = zq_ExePath();
    ZQSTRING copy{};
    // takeString deletes the descriptor it is given, so it gets a private copy of the path.
    zq_StrAssign(&copy, -1, exe, -1, 0);
    prefix = takeString(&copy);
  }
  // Stripping before adding the slash keeps repeated calls, one per restart, from piling up
  // separators.
  prefix = std::string(utilStripTrailingSep(prefix)) + "/";
}

void drvSetupDirs() {
  std::string target = cfgGetTargetName();
  drvCtx.binDir = drvCtx.prefixDir + "bin/" + target + "/";
  drvCtx.incDir = drvCtx.prefixDir + "inc";
  drvCtx.libDir = drvCtx.prefixDir + "lib/" + target;
}

std::string drvLibDirPath(std::string_view name) { return drvCtx.libDir + "/" + std::string(name); }

std::string drvFindInLibDir(std::string_view name) {
  std::string path = drvLibDirPath(name);
  return utilFileExists(path) ? path : std::string();
}

void drvAddLibPath(std::string_view dir) { nameSetAdd(&drvCtx.finalLibraryPaths, dir, -1); }

void drvAddModule(std::string_view name) {
  // The entry is created in place first, because drvInitModuleEntry may store its address in
  // lastDefaultedInput.
  drvCtx.modules.emplace_back();
  drvInitModuleEntry(&drvCtx.modules.back(), name, false);
}

void drvInitModuleEntry(ModuleEntry* entry, std::string_view name, bool isResource) {
  entry->sourceName = name;
  std::string object;
  // An -o ahead of its input is waiting here: "-o x.o a.bas" gives x.o, while a lone a.bas gives
  // a.o.
  if (!drvCtx.pendingObjectName.empty()) {
    object = drvCtx.pendingObjectName;
    entry->explicitObjectName = -1;
  } else {
    entry->explicitObjectName = 0;
    object = withoutExt(name) + (isResource ? ".obj" : ".o");
    // Lets an -o that comes after the input replace the derived name.
    drvCtx.lastDefaultedInput = entry;
  }
  entry->objectItem = drvAddObjectFile(object);
  drvCtx.pendingObjectName.clear();
}

void drvCheckPendingOutputName() {
  if (drvCtx.pendingObjectName.empty()) return;
  std::string arg = "-o " + drvCtx.pendingObjectName;
  diagErrorEx(ERR_OUTPUT_WITHOUT_INPUT, arg.c_str(), -1, 0, nullptr);
  drvCtx.pendingObjectName.clear();
}

void drvSetDefaultOutputName() {
  DriverContext& d = drvCtx;
  // A name from -m, or from the pass before a restart, is kept as it is; otherwise a first module
  // src/a.bas yields src/a.
  if (!d.mainName.empty()) return;
  if (!d.modules.empty()) d.mainName = d.modules.front().sourceName;
  else if (!d.objectFiles.empty()) d.mainName = d.objectFiles.front();
  else d.mainName = "unnamed";
  d.mainName = withoutExt(d.mainName);
}

void drvFinishOutputName() {
  DriverContext& d = drvCtx;
  if (!d.outputName.empty()) return;
  std::string dir(utilGetPath(d.mainName));
  std::string file(utilStripPath(d.mainName));
  int64_t system = cfgGetOption(CFG_OPT_TARGET);
  bool windowsLike = system == CFG_SYS_WIN32 || system == CFG_SYS_CYGWIN;
  switch (cfgGetOption(CFG_OPT_OUTTYPE)) {
  case CFG_OUT_STATICLIB:
    // Main name src/game becomes src/libgame.a, the prefix going between folder and file.
    d.outputName = dir + "lib" + file + ".a";
    break;
  case CFG_OUT_EXE:
    if (windowsLike || system == CFG_SYS_DOS || system == CFG_SYS_XBOX)
      d.outputName = d.mainName + ".exe";
    else if (system == CFG_SYS_JS)
      d.outputName = d.mainName + ".html";
    else
      d.outputName = d.mainName;
    break;
  case CFG_OUT_DYNAMICLIB:
    if (windowsLike)
      d.outputName = d.mainName + ".dll";
    else if (system == CFG_SYS_DOS)
      d.outputName = d.mainName + ".dxe";
    else if (system == CFG_SYS_XBOX || system == CFG_SYS_JS)
      d.outputName = d.mainName;
    else
      d.outputName = dir + "lib" + file + ".so";
    break;
  default:
    d.outputName = d.mainName;
    break;
  }
}

std::string drvGetModuleOutputName(const ModuleEntry& entry, int32_t kind) {
  const DriverContext& d = drvCtx;
  std::string base = entry.besideBase.empty() ? withoutExt(*entry.objectItem) : entry.besideBase;
  int64_t backend = cfgGetOption(CFG_OPT_BACKEND);
  bool gas = backend == CFG_BACKEND_GAS || backend == CFG_BACKEND_GAS64;
  bool js = cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_JS;
  // Kind 1 asks for what the compiler itself writes, so a.o gives a.c for gcc; other kinds fall
  // through to the name built at the end.
  if (kind == 1 && backend == CFG_BACKEND_GCC)
    return drvIntermediateName(base + ".c", d.keepIntermediates != 0, entry.sourceName);
  if (kind == 1 && backend == CFG_BACKEND_LLVM)
    return drvIntermediateName(base + ".ll", d.keepIntermediates != 0, entry.sourceName);
  // With gas the assembly is both the intermediate and the final assembly, so either keep option
  // holds on to it.
  bool kept = gas ? d.keepIntermediates || d.keepFinalAsm : d.keepFinalAsm || (js && d.keepObjects);
  return drvIntermediateName(base + (js ? ".o" : ".asm"), kept, entry.sourceName);
}

std::string drvGetModuleWorkName(const ModuleEntry& entry) {
  std::string base = entry.besideBase.empty() ? withoutExt(*entry.objectItem) : entry.besideBase;
  int64_t backend = cfgGetOption(CFG_OPT_BACKEND);
  const char* ext = backend == CFG_BACKEND_GCC    ? ".c"
                    : backend == CFG_BACKEND_LLVM ? ".ll"
                    : cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_JS ? ".o"
                                                                 : ".asm";
  // Never marked as kept: the compile writes to the intermediate name, and drvCompileModule places
  // the file under a differing kept name only after the module succeeds.
  return drvIntermediateName(base + ext, false, entry.sourceName);
}

std::string drvGetModuleObjectName(const ModuleEntry& entry) {
  bool kept = drvCtx.keepObjects || entry.explicitObjectName || cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_OBJ;
  return drvIntermediateName(*entry.objectItem, kept, entry.sourceName);
}

std::string drvGetPreprocessedName(const ModuleEntry& entry) {
  // An -o name is taken whole for the preprocessed text; a default a.o becomes a.pp.bas, which
  // does not collide with a.bas.
  if (entry.explicitObjectName) return *entry.objectItem;
  return withoutExt(*entry.objectItem) + ".pp.bas";
}
