// The option store: one word per CfgOption, the defaults of this host build,
// and the command-line lists. Setting the target, the dialect or the stack
// size goes through cfgSetOption so that the derived fields follow.
#include "base/cfg.h"

#include "base/diag.h"
#include "base/hash.h"
#include "base/util.h"

// Static storage starts every option word, counter and pointer at zero or null. cfgSetDefaults
// later fills the options but leaves pointers such as moduleLibraries untouched.
CompilerEnv cfgEnv;

namespace {

constexpr bool kHost64 = sizeof(void*) == 8;

// A negative value asks for the default, which is stored only while the word is still 0, so an
// explicit size survives. Other values are raised to the minimum: 1000 becomes 65536 on a 64-bit
// CPU and 32768 otherwise. The width is the one selected at the call, so a later CPU change does
// not adjust the stored size.
void setStackSize(int64_t value) {
  int64_t& stored = cfgEnv.options[CFG_OPT_STACKSIZE];
  bool is64 = cfgIs64Bit() != 0;
  if (value < 0) {
    if (stored == 0) stored = is64 ? 2097152 : 1048576;
    return;
  }
  int64_t least = is64 ? 65536 : 32768;
  stored = value < least ? least : value;
}

}  // namespace

void cfgSetDefaults() {
  cfgEnv.cmdLineDefines.clear();
  cfgEnv.preIncludes.clear();
  cfgEnv.includeDirs.clear();
  cfgEnv.cmdLineDefines.reserve(256);
  cfgEnv.preIncludes.reserve(256);
  cfgEnv.includeDirs.reserve(256);

  // Written directly rather than through cfgSetOption, so the derived fields are refreshed once,
  // at the end, from a complete set of options.
  int64_t* opt = cfgEnv.options;
  opt[CFG_OPT_OUTTYPE] = CFG_OUT_EXE;
  opt[CFG_OPT_PPONLY] = 0;
  opt[CFG_OPT_BACKEND] = kHost64 ? CFG_BACKEND_GCC : CFG_BACKEND_GAS;
  // A Unix build compiles for its own host by default.
  opt[CFG_OPT_TARGET] = CFG_SYS_LINUX;
  opt[CFG_OPT_CPU] = kHost64 ? CFG_CPU_X86_64 : CFG_CPU_686;
  opt[CFG_OPT_FPU] = 0;
  opt[CFG_OPT_FPMODE] = 0;
  opt[CFG_OPT_VECTORIZE] = 0;
  opt[CFG_OPT_OPTLEVEL] = 0;
  opt[CFG_OPT_ASMSYNTAX] = 0;
  opt[CFG_OPT_LANG] = CFG_LANG_ZQ;
  opt[CFG_OPT_FORCELANG] = 0;
  opt[CFG_OPT_DEBUG] = 0;
  opt[CFG_OPT_DEBUGINFO] = 0;
  opt[CFG_OPT_ASSERTIONS] = 0;
  opt[CFG_OPT_ERRORCHECK] = 0;
  opt[CFG_OPT_RESUMEERROR] = 0;
  opt[CFG_OPT_EXTRAERRCHECK] = 0;
  opt[CFG_OPT_ERRLOCATION] = 0;
  opt[CFG_OPT_NULLPTRCHECK] = 0;
  opt[CFG_OPT_UNWINDINFO] = 0;
  opt[CFG_OPT_ARRAYBOUNDCHECK] = 0;
  opt[CFG_OPT_PROFILE] = 0;
  opt[CFG_OPT_WARNLEVEL] = 1;
  opt[CFG_OPT_SHOWERRLINE] = -1;
  opt[CFG_OPT_MAXERRORS] = 10;
  opt[CFG_OPT_WARNFLAGS] = 0;
  opt[CFG_OPT_GOSUBSETJMP] = 0;
  opt[CFG_OPT_VALISTASPTR] = 0;
  opt[CFG_OPT_NOTHISCALL] = 0;
  opt[CFG_OPT_NOFASTCALL] = 0;
  opt[CFG_OPT_ZQRT] = 0;
  opt[CFG_OPT_EXPORT] = 0;
  opt[CFG_OPT_MSBITFIELDS] = 0;
  opt[CFG_OPT_MULTITHREADED] = 0;
  opt[CFG_OPT_GFX] = 0;
  opt[CFG_OPT_PIC] = 0;
  // 0 means no size chosen yet; cfgSetOption would turn it into the minimum.
  opt[CFG_OPT_STACKSIZE] = 0;
  opt[CFG_OPT_OBJINFO] = -1;
  opt[CFG_OPT_SHOWINCLUDES] = 0;
  opt[CFG_OPT_GUI] = 0;
  opt[CFG_OPT_NOCMDLINE] = 0;
  opt[CFG_OPT_RETINFLTS] = 0;

  cfgEnv.restartPending = 0;
  cfgEnv.restartRequested = 0;
  cfgEnv.restartDone = 0;
  cfgEnv.restartCount = 0;
  cfgEnv.moduleOrdinal = 0;
  // 0 would name a real dialect, CFG_LANG_ZQ.
  opt[CFG_OPT_CMDLINELANG] = -1;

  cfgRefreshDialect();
  cfgRefreshTarget();
}

void cfgSetOption(int32_t id, int64_t value) {
  if (id < 0 || id >= CFG_OPTIONS) return;
  if (id == CFG_OPT_STACKSIZE) {
    setStackSize(value);
    return;
  }
  cfgEnv.options[id] = value;
  // Derived fields are copies, so a direct write to these options would leave them stale.
  // RETINFLTS counts because it alters targetFlags.
  switch (id) {
  case CFG_OPT_TARGET:
  case CFG_OPT_RETINFLTS:
    cfgRefreshTarget();
    break;
  case CFG_OPT_LANG:
    cfgRefreshDialect();
    break;
  default:
    break;
  }
}

void cfgAddDefine(std::string_view text) { cfgEnv.cmdLineDefines.emplace_back(text); }
void cfgAddPreInclude(std::string_view text) { cfgEnv.preIncludes.emplace_back(text); }
void cfgAddIncludeDir(std::string_view text) { cfgEnv.includeDirs.emplace_back(text); }

void cfgSetOptionFromSource(int32_t id, int64_t value) {
  if (id == CFG_OPT_MSBITFIELDS) {
    cfgSetOption(id, value);
    return;
  }
  if (id != CFG_OPT_LANG) {
    diagError(ERR_INTERNAL);
    return;
  }
  // Tested first, so the pass repeated after a dialect change meets the same directive again and
  // goes straight through.
  if (value == cfgEnv.options[CFG_OPT_LANG]) return;
  if (int32_t error = cfgModuleHooks.outsideModuleLevelError ? cfgModuleHooks.outsideModuleLevelError() : 0) {
    diagError(error);
    return;
  }
  if (cfgEnv.options[CFG_OPT_FORCELANG]) {
    diagWarning(WARN_OPTION_OVERRIDES_DIRECTIVE);
    return;
  }
  // One dialect restart is allowed; otherwise two directives naming different dialects could
  // restart each other endlessly.
  if (cfgEnv.restartDone & CFG_RESTART_LANG) {
    diagWarning(WARN_DIRECTIVE_AFTER_FIRST_PASS);
    return;
  }
  // The dialect is stored before the abort so that the repeated pass starts with it. The reason
  // must be taken here, since cfgCheckRestart takes only the #cmdline reasons from the pending
  // set.
  cfgSetOption(CFG_OPT_LANG, value);
  cfgRequestRestart(CFG_RESTART_LANG);
  cfgTakeRestartReasons(CFG_RESTART_LANG);
  diagAbort();
}

CfgModuleHooks cfgModuleHooks;

void cfgAddLibrary(std::string_view name) {
  if (name == "zqgfx?") {
    cfgSetOption(CFG_OPT_GFX, -1);
    return;
  }
  nameSetAdd(cfgEnv.moduleLibraries, name, 0);
}

// Stripping the separator lets "lib/" and "lib" share one entry.
void cfgAddLibraryDir(std::string_view path) {
  nameSetAdd(cfgEnv.moduleLibraryPaths, utilStripTrailingSep(path), 0);
}
