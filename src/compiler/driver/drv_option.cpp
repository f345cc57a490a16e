// The command-line options: their words, which take a value, which a
// #cmdline directive may carry and what it then restarts, and the handler
// that applies one option to the driver context or the option store.
#include <array>
#include <cctype>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/drv.h"
#include "zq.h"

namespace {

// Maps an option word to an id, tells how that option may be used, and applies it. drvLookupOption
// returns a row's position in kOptions as the id, drvOptionAttributes gives that row's rules, and
// drvHandleOption carries out the effect for the command line or, with fromSource set, for a
// #cmdline directive. Settings of the compiler proper go to the option store, while the driver's
// own choices stay in drvCtx. The -gen, -arch and -asm choices are merely recorded here. A value
// rejected through drvBadArgument ends the run.
struct OptionRow {
  const char* word;
  DrvOptionAttributes attr;
};

// The four fields say, in order: takes a value, may stand in #cmdline, restarts the module,
// restarts the run.
constexpr DrvOptionAttributes V{1, 1, 0, 0};      // value
constexpr DrvOptionAttributes VM{1, 1, 1, 0};     // value, restarts the module
constexpr DrvOptionAttributes VR{1, 1, 0, -1};    // value, restarts the run
constexpr DrvOptionAttributes VMR{1, 1, 1, -1};
constexpr DrvOptionAttributes F{0, 1, 0, 0};      // flag
constexpr DrvOptionAttributes FM{0, 1, 1, 0};
constexpr DrvOptionAttributes FR{0, 1, 0, -1};
constexpr DrvOptionAttributes FMR{0, 1, 1, -1};
constexpr DrvOptionAttributes FNS{0, 0, 0, 0};    // not in #cmdline
constexpr DrvOptionAttributes VNS{1, 0, 0, 0};

// A row's position is the option's id, so the rows must stand in the order of the DRV_OPT_ ids.
// Case matters: c and C are two options.
constexpr std::array<OptionRow, DRV_OPTIONS> kOptions = {{
    {"a", V},           {"arch", VMR},        {"asm", VR},        {"b", V},
    {"buildprefix", VR}, {"c", FM},           {"C", F},           {"d", VR},
    {"dll", FMR},       {"dylib", FMR},       {"e", FM},          {"earray", FM},
    {"eassert", FM},    {"edebug", FM},       {"edebuginfo", FM}, {"elocation", FM},
    {"enullptr", FM},   {"eunwind", FM},      {"entry", VMR},     {"ex", FM},
    {"exx", FM},        {"export", FM},       {"forcelang", VM},  {"fpmode", VMR},
    {"fpu", VMR},       {"g", FM},            {"gen", VMR},       {"help", FNS},
    {"i", VMR},         {"include", VMR},     {"l", V},           {"lang", VM},
    {"lib", FMR},       {"m", VMR},           {"map", V},         {"maxerr", V},
    {"mt", FM},         {"nodeflibs", F},     {"noerrline", F},   {"nolib", V},
    {"noobjinfo", F},   {"nostrip", F},       {"o", VMR},         {"O", V},
    {"p", V},           {"pic", FR},          {"pp", FR},         {"prefix", VR},
    {"print", VNS},     {"profile", FMR},     {"r", FM},          {"R", FM},
    {"rr", FM},         {"RR", FM},           {"s", V},           {"showincludes", FR},
    {"static", F},      {"strip", F},         {"t", V},           {"target", VMR},
    {"title", V},       {"v", F},             {"vec", VMR},       {"version", F},
    {"w", V},           {"Wa", V},            {"Wc", V},          {"Wl", V},
    {"x", V},           {"z", VMR},
}};

// drvLookupOption stops at the first match, so a repeated word would leave the later row out of
// reach. The check runs at compile time.
consteval bool wordsAreDistinct() {
  for (size_t i = 0; i < kOptions.size(); ++i)
    for (size_t j = i + 1; j < kOptions.size(); ++j)
      if (std::string_view(kOptions[i].word) == kOptions[j].word) return false;
  return true;
}
static_assert(wordsAreDistinct());
// These anchors catch a row added or lost before them; the order of the rows in between has to be
// kept by hand.
static_assert(std::string_view(kOptions[DRV_OPT_HELP].word) == "help");
static_assert(std::string_view(kOptions[DRV_OPT_VERSION].word) == "version");
static_assert(std::string_view(kOptions[DRV_OPT_Z].word) == "z");

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast is needed because toupper is undefined for negative char values other than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int64_t valInt(std::string_view text) {
  // A string_view need not end in a zero byte, hence the copy before c_str().
  std::string copy(text);
  return zq_VALINT(zq_StrAllocTempDescZ(copy.c_str()));
}

void setOn(std::initializer_list<CfgOption> ids) {
  for (CfgOption id : ids) cfgSetOption(id, -1);
}

// " a b c " from "a,b,c": each -W option adds its own blank-framed text.
void appendToolOptions(std::string& options, std::string_view value) {
  options += ' ';
  for (char c : value) options += c == ',' ? ' ' : c;
  options += ' ';
}

std::string withoutTrailingSep(std::string_view path) {
  return std::string(utilStripTrailingSep(path));
}

void handleDialect(int32_t id, std::string_view value, bool fromSource) {
  int32_t lang = cfgFindDialect(value);
  if (lang < 0) {
    std::string names;
    for (int32_t i = 0; i < CFG_LANGS; ++i)
      names += std::string(i == 0 ? "" : i + 1 == CFG_LANGS ? " or " : ", ") + cfgGetDialectName(i);
    // Does not return, so a negative lang never reaches the option store.
    drvBadArgument(value, fromSource, "-" + std::string(drvOptionWord(id)) + " takes " + names);
  }
  if (id == DRV_OPT_LANG) {
    // A forced dialect beats -lang in either order: a later -lang is dropped here, an earlier one
    // is overwritten by -forcelang.
    if (cfgGetOption(CFG_OPT_FORCELANG)) return;
  } else {
    // On the command line a second -forcelang replaces the first; a directive cannot override an
    // earlier force and only draws a warning.
    if (fromSource && cfgGetOption(CFG_OPT_FORCELANG)) {
      diagWarning(WARN_OPTION_OVERRIDES_DIRECTIVE);
      return;
    }
    cfgSetOption(CFG_OPT_FORCELANG, -1);
  }
  cfgSetOption(CFG_OPT_LANG, lang);
  drvCtx.cmdLineDialect = lang;
  // drvCompileModule puts this value back before each module, so a dialect set by a directive
  // survives a restart.
  if (fromSource) cfgSetOption(CFG_OPT_CMDLINELANG, lang);
}

void handleObjectName(std::string_view value) {
  // Reports a name that is still waiting for an input, so a second -o ahead of any input does not
  // silently replace the first.
  drvCheckPendingOutputName();
  // "a.bas -o x.o" renames the object of the input already read; with no such input the name waits
  // for drvInitModuleEntry.
  if (ModuleEntry* entry = drvCtx.lastDefaultedInput) {
    *entry->objectItem = value;
    entry->explicitObjectName = -1;
  } else {
    drvCtx.pendingObjectName = value;
  }
}

void handleWarning(std::string_view value) {
  struct Keyword {
    const char* word;
    int64_t addFlags;
    int64_t level;  // -1 unchanged
  };
  static constexpr Keyword kKeywords[] = {
      {"all", 0, 0},           {"none", 0, 4},
      {"param", CFG_WARN_PARAM, -1},       {"escape", CFG_WARN_ESCAPE, -1},
      {"next", CFG_WARN_NEXT, -1},         {"signedness", CFG_WARN_SIGNEDNESS, -1},
      {"constness", CFG_WARN_CONSTNESS, 0}, {"funcptr", CFG_WARN_FUNCPTR, 0},
      {"suffix", CFG_WARN_SUFFIX, -1},     {"error", CFG_WARN_ERROR, -1},
      {"upcast", CFG_WARN_UPCAST, -1},
  };
  if (value == "pedantic") {
    // Assigns the whole flag set, dropping earlier flags outside it, while the keywords below add
    // to what is there.
    cfgSetOption(CFG_OPT_WARNFLAGS, CFG_WARN_PEDANTIC);
    return;
  }
  for (const Keyword& k : kKeywords) {
    if (value != k.word) continue;
    // all and none add no flags and change just the level; constness and funcptr add a flag and
    // also set the level to 0.
    cfgSetOption(CFG_OPT_WARNFLAGS, cfgGetOption(CFG_OPT_WARNFLAGS) | k.addFlags);
    if (k.level >= 0) cfgSetOption(CFG_OPT_WARNLEVEL, k.level);
    return;
  }
  int64_t level = valInt(value);
  // A negative number is ignored without an error.
  if (level >= 0) cfgSetOption(CFG_OPT_WARNLEVEL, level);
}

void handleZ(std::string_view value, bool fromSource) {
  static constexpr std::pair<const char*, CfgOption> kWords[] = {
      {"gosub-setjmp", CFG_OPT_GOSUBSETJMP}, {"valist-as-ptr", CFG_OPT_VALISTASPTR},
      {"no-thiscall", CFG_OPT_NOTHISCALL},   {"no-fastcall", CFG_OPT_NOFASTCALL},
      {"zqrt", CFG_OPT_ZQRT},                {"nocmdline", CFG_OPT_NOCMDLINE},
      {"retinflts", CFG_OPT_RETINFLTS},
  };
  // The value is folded to lower case, so the words in the table must be written in lower case to
  // match.
  std::string word = lower(value);
  for (auto [text, id] : kWords) {
    if (word == text) {
      cfgSetOption(id, -1);
      return;
    }
  }
  drvBadArgument(value, fromSource);
}

}  // namespace

// at() throws for an id outside the table, such as the -1 of a failed lookup.
const DrvOptionAttributes& drvOptionAttributes(int32_t id) { return kOptions.at(id).attr; }

const char* drvOptionWord(int32_t id) { return kOptions.at(id).word; }

int32_t drvLookupOption(std::string_view text) {
  if (text.empty()) return -1;
  // The text comes without its first dash, so "--help" arrives as "-help".
  if (text[0] == '-') {
    // Only these two have a double-dash spelling.
    if (text == "-version") return DRV_OPT_VERSION;
    if (text == "-help") return DRV_OPT_HELP;
    return -1;
  }
  // Quick rejection before the search: a new word must start with a character from '-' to 'z'.
  if (text[0] < '-' || text[0] > 'z') return -1;
  for (int32_t i = 0; i < DRV_OPTIONS; ++i)
    if (text == kOptions[i].word) return i;
  return -1;
}

void drvBadArgument(std::string_view text, bool fromSource, std::string_view note) {
  std::string arg = "\"" + std::string(text) + "\"";
  if (!note.empty()) arg += " (" + std::string(note) + ")";
  diagErrorEx(ERR_INVALID_OPTION, arg.c_str(), fromSource ? 0 : -1, 0, nullptr);
  // Callers have no return after this call, so carrying on would let them store the rejected
  // value.
  drvExit(1);
}

void drvHandleOption(int32_t id, std::string_view value, bool fromSource) {
  DriverContext& d = drvCtx;
  switch (id) {
  case DRV_OPT_A: drvAddObjectFile(value); break;
  case DRV_OPT_ARCH: {
    d.archNative = value == "native" ? -1 : 0;
    // native is looked up like any other cpu name and also sets archNative, which a later -arch
    // with another name clears.
    d.cpuChoice = cfgFindCpu(value);
    if (d.cpuChoice < 0) drvBadArgument("-arch " + std::string(value), fromSource);
    break;
  }
  case DRV_OPT_ASM:
    if (value == "att") d.asmSyntaxChoice = 1;
    else if (value == "intel") d.asmSyntaxChoice = 0;
    else drvBadArgument(value, fromSource);
    break;
  case DRV_OPT_B: drvAddModule(value); break;
  case DRV_OPT_BUILDPREFIX: d.buildPrefix = value; break;
  case DRV_OPT_C:
    cfgSetOption(CFG_OPT_OUTTYPE, CFG_OUT_OBJ);
    // Stays set when a later -lib or -dll changes the output type, so the objects are then still
    // kept.
    d.keepObjects = -1;
    break;
  case DRV_OPT_KEEPOBJ: d.keepObjects = -1; break;
  case DRV_OPT_D: cfgAddDefine(value); break;
  case DRV_OPT_DLL:
  case DRV_OPT_DYLIB: cfgSetOption(CFG_OPT_OUTTYPE, CFG_OUT_DYNAMICLIB); break;
  case DRV_OPT_E: setOn({CFG_OPT_ERRORCHECK, CFG_OPT_UNWINDINFO}); break;
  case DRV_OPT_EARRAY: setOn({CFG_OPT_ARRAYBOUNDCHECK}); break;
  case DRV_OPT_EASSERT: setOn({CFG_OPT_ASSERTIONS}); break;
  case DRV_OPT_EDEBUG: setOn({CFG_OPT_DEBUG}); break;
  case DRV_OPT_EDEBUGINFO: setOn({CFG_OPT_DEBUGINFO}); break;
  case DRV_OPT_ELOCATION: setOn({CFG_OPT_ERRLOCATION}); break;
  case DRV_OPT_ENULLPTR: setOn({CFG_OPT_NULLPTRCHECK}); break;
  case DRV_OPT_EUNWIND: setOn({CFG_OPT_UNWINDINFO}); break;
  case DRV_OPT_ENTRY: d.entryName = value; break;
  case DRV_OPT_EX: setOn({CFG_OPT_ERRORCHECK, CFG_OPT_RESUMEERROR, CFG_OPT_UNWINDINFO}); break;
  case DRV_OPT_EXX:
    setOn({CFG_OPT_ERRORCHECK, CFG_OPT_RESUMEERROR, CFG_OPT_EXTRAERRCHECK, CFG_OPT_ERRLOCATION,
           CFG_OPT_ARRAYBOUNDCHECK, CFG_OPT_NULLPTRCHECK, CFG_OPT_UNWINDINFO});
    break;
  case DRV_OPT_EXPORT: setOn({CFG_OPT_EXPORT}); break;
  case DRV_OPT_FORCELANG:
  case DRV_OPT_LANG: handleDialect(id, value, fromSource); break;
  case DRV_OPT_FPMODE: {
    std::string v = upper(value);
    if (v == "PRECISE") cfgSetOption(CFG_OPT_FPMODE, 0);
    else if (v == "FAST") cfgSetOption(CFG_OPT_FPMODE, 1);
    else drvBadArgument(value, fromSource);
    break;
  }
  case DRV_OPT_FPU: {
    std::string v = upper(value);
    if (v == "X87" || v == "FPU") cfgSetOption(CFG_OPT_FPU, 0);
    else if (v == "SSE") cfgSetOption(CFG_OPT_FPU, 1);
    else drvBadArgument(value, fromSource);
    break;
  }
  case DRV_OPT_G: setOn({CFG_OPT_DEBUG, CFG_OPT_DEBUGINFO, CFG_OPT_ASSERTIONS}); break;
  case DRV_OPT_GEN: {
    static constexpr const char* kNames[] = {"gas", "gcc", "llvm", "gas64"};
    std::string v = lower(value);
    // Cleared first so that a bad name is not hidden by an earlier valid -gen. The position in
    // kNames is the number stored.
    d.backendChoice = -1;
    for (int32_t i = 0; i < 4; ++i)
      if (v == kNames[i]) d.backendChoice = i;
    if (d.backendChoice < 0) drvBadArgument(value, fromSource);
    break;
  }
  case DRV_OPT_HELP: d.showHelp = -1; break;
  case DRV_OPT_I: cfgAddIncludeDir(withoutTrailingSep(value)); break;
  case DRV_OPT_INCLUDE: cfgAddPreInclude(value); break;
  case DRV_OPT_L: nameSetAdd(&d.libraries, value, 0); break;
  case DRV_OPT_LIB: cfgSetOption(CFG_OPT_OUTTYPE, CFG_OUT_STATICLIB); break;
  case DRV_OPT_M:
    d.mainName = value;
    // Makes drvCompileModules look for a main module even when the output is an object or a static
    // library.
    d.mainGiven = -1;
    break;
  case DRV_OPT_MAP: d.mapFile = value; break;
  case DRV_OPT_MAXERR: {
    // inf becomes the largest signed 32-bit number; 0 and below are refused.
    int64_t n = value == "inf" ? 2147483647 : valInt(value);
    if (n < 1) drvBadArgument(value, fromSource);
    cfgSetOption(CFG_OPT_MAXERRORS, n);
    break;
  }
  case DRV_OPT_MT:
    setOn({CFG_OPT_MULTITHREADED});
    d.mtGiven = -1;
    break;
  case DRV_OPT_NODEFLIBS: d.noDefaultLibs = -1; break;
  case DRV_OPT_NOERRLINE: cfgSetOption(CFG_OPT_SHOWERRLINE, 0); break;
  case DRV_OPT_NOLIB: {
    size_t start = 0;
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      // The last piece runs to the end of the text, and start then passes the size and stops the
      // loop. Empty pieces are skipped: "a,,b" adds a and b.
      if (comma == std::string_view::npos) comma = value.size();
      if (comma > start) nameSetAdd(&d.excludedLibraries, value.substr(start, comma - start), 0);
      start = comma + 1;
    }
    break;
  }
  case DRV_OPT_NOOBJINFO: cfgSetOption(CFG_OPT_OBJINFO, 0); break;
  case DRV_OPT_NOSTRIP: d.strip = 0; break;
  case DRV_OPT_O: handleObjectName(value); break;
  case DRV_OPT_OPTLEVEL: {
    int64_t level = value == "max" ? 3 : valInt(value);
    // Out-of-range levels are clamped, not refused: 7 becomes 3 and -1 becomes 0.
    cfgSetOption(CFG_OPT_OPTLEVEL, level < 0 ? 0 : level > 3 ? 3 : level);
    break;
  }
  case DRV_OPT_P: nameSetAdd(&d.libraryPaths, withoutTrailingSep(value), 0); break;
  case DRV_OPT_PIC: setOn({CFG_OPT_PIC}); break;
  case DRV_OPT_PP:
    setOn({CFG_OPT_PPONLY});
    // runToolchain then exits before anything is assembled or linked.
    d.stopAfterModules = -1;
    break;
  case DRV_OPT_PREFIX: {
    std::string dir = withoutTrailingSep(value);
    for (char& c : dir)
      if (c == '\\') c = '/';
    // Stored without a trailing slash; drvResolvePrefix adds one before use.
    d.prefixDir = dir;
    break;
  }
  case DRV_OPT_PRINT: {
    static constexpr const char* kQueries[] = {"host", "target", "x", "zqlibdir", "sha-1"};
    // The last -print wins, and the positions in kQueries must match the DRV_PRINT_ values that
    // answerPrintQuery switches on.
    d.printQuery = -1;
    for (int32_t i = 0; i < 5; ++i)
      if (value == kQueries[i]) d.printQuery = i;
    if (d.printQuery < 0) drvBadArgument(value, fromSource);
    break;
  }
  case DRV_OPT_PROFILE: setOn({CFG_OPT_PROFILE}); break;
  case DRV_OPT_R:
    cfgSetOption(CFG_OPT_OUTTYPE, CFG_OUT_OBJ);
    // -r ends with what the compiler itself wrote, so those files are the result and must outlive
    // the run; -rr goes on through the gcc or llvm step to the final assembly.
    d.stopAfterModules = -1;
    d.keepIntermediates = -1;
    break;
  case DRV_OPT_KEEPTEMP: d.keepIntermediates = -1; break;
  case DRV_OPT_RR:
    cfgSetOption(CFG_OPT_OUTTYPE, CFG_OUT_OBJ);
    d.stopAfterFinalAsm = -1;
    d.keepFinalAsm = -1;
    break;
  case DRV_OPT_KEEPASM: d.keepFinalAsm = -1; break;
  case DRV_OPT_S:
    d.subsystem = value;
    if (value == "gui") cfgSetOption(CFG_OPT_GUI, 1);
    break;
  case DRV_OPT_SHOWINCLUDES: setOn({CFG_OPT_SHOWINCLUDES}); break;
  case DRV_OPT_STATIC: d.preferStatic = -1; break;
  case DRV_OPT_STRIP: d.strip = -1; break;
  // The value counts units of 1024 bytes: 1024 stores 1048576.
  case DRV_OPT_T: cfgSetOption(CFG_OPT_STACKSIZE, valInt(value) * 1024); break;
  case DRV_OPT_TARGET: {
    DrvTarget target = drvParseTarget(value);
    // Both halves must be known before either is stored, so a rejected target leaves the old
    // system and cpu in place.
    if (target.system < 0 || target.cpu < 0) drvBadArgument(value, fromSource);
    cfgSetOption(CFG_OPT_TARGET, target.system);
    cfgSetOption(CFG_OPT_CPU, target.cpu);
    break;
  }
  case DRV_OPT_TITLE: d.xbeTitle = value; break;
  case DRV_OPT_V: d.verbose = -1; break;
  case DRV_OPT_VEC: {
    std::string v = upper(value);
    if (v == "NONE" || v == "0") cfgSetOption(CFG_OPT_VECTORIZE, 0);
    else if (v == "1") cfgSetOption(CFG_OPT_VECTORIZE, 1);
    else if (v == "2") cfgSetOption(CFG_OPT_VECTORIZE, 2);
    else drvBadArgument(value, fromSource);
    break;
  }
  case DRV_OPT_VERSION: {
    // drvMain prints the version after all arguments are read, so -v counts wherever it stands.
    // When a directive is handled that point has passed, so the text is printed here, and
    // showVersion keeps it to once per run.
    bool printed = d.showVersion != 0;
    d.showVersion = -1;
    if (fromSource && !printed) drvPrintVersion(d.verbose != 0);
    break;
  }
  case DRV_OPT_W: handleWarning(value); break;
  case DRV_OPT_WA: appendToolOptions(d.asOptions, value); break;
  case DRV_OPT_WC: appendToolOptions(d.ccOptions, value); break;
  case DRV_OPT_WL: appendToolOptions(d.ldOptions, value); break;
  case DRV_OPT_X: d.outputName = value; break;
  case DRV_OPT_Z: handleZ(value, fromSource); break;
  default: break;
  }
}
