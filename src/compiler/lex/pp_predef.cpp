// Predefined macros: fixed texts, and callbacks that give the current state
// (file, line, procedure, options) at every use. The date macros follow
// SOURCE_DATE_EPOCH, decided once per process so every module agrees.
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "lex/pp.h"

namespace {

// Registers a module's predefined macros and computes those whose text depends on the place of
// use. ppDefinesInit walks kIntrinsics, giving ppAddDefine a fixed text or a callback per row,
// then adds the names that depend on target, CPU and options. Many callbacks return a pointer into
// the single string declared here, so a result must be used or copied before another callback
// runs. The date macros and ppSourceDate share one DateState, filled at the first request and kept
// until ppResetSourceDate.
std::string value;  // the last callback's text

const char* number(int64_t n) {
  value = std::to_string(n);
  return value.c_str();
}
// Truth is spelled -1 here. The literals do not touch the shared string, so these results outlive
// later callbacks.
const char* truth(bool b) { return b ? "-1" : "0"; }

struct DateState {
  bool read;        // SOURCE_DATE_EPOCH was looked at
  bool useEpoch;    // it held a valid value
  bool malformed;   // invalid: reported at the first use
  int64_t seconds;  // the valid value
};
DateState date{};

// Broken-down build time: the epoch value as UTC, else the local clock.
struct tm buildTime() {
  (void)ppSourceDate();
  struct tm out {};
  if (date.useEpoch) {
    // Read as UTC, so a given epoch value yields the same text in every time zone.
    time_t t = static_cast<time_t>(date.seconds);
    gmtime_r(&t, &out);
  } else {
    time_t now = time(nullptr);
    localtime_r(&now, &out);
  }
  return out;
}

// Builds the text anew at each use, so without an epoch value the clock is read every time. The
// longest pattern gives 10 characters for a four-digit year, well inside the buffer.
const char* formatTime(const char* pattern) {
  if (date.malformed) {
    date.malformed = false;
    diagErrorEx(ERR_BAD_SOURCE_DATE_EPOCH, nullptr, 0, 0, nullptr);
  }
  struct tm t = buildTime();
  char buf[32];
  strftime(buf, sizeof buf, pattern, &t);
  value = buf;
  return value.c_str();
}

const char* defMt() { return number(cfgGetOption(CFG_OPT_MULTITHREADED)); }
const char* defFileName() {
  value = cfgEnv.sourceName;
  return value.c_str();
}
// Outside any procedure the main procedure's name is given. The two special names are returned as
// they stand, and a procedure without a full name gives an empty text.
const char* defFunction() {
  Symbol* proc = symCtx().currentProc;
  if (!proc) return "__ZQ_MAINPROC__";
  if (proc->stats & SYM_STATS_MAINPROC) return "__ZQ_MAINPROC__";
  if (proc->stats & SYM_STATS_MODLEVELPROC) return "__ZQ_MODLEVELPROC__";
  const char* name = symProcGetFullName(proc);
  value = name ? name : "";
  return value.c_str();
}
const char* defLine() { return number(lexContext() ? lexContext()->lineNum : 0); }
const char* defDate() { return formatTime("%m-%d-%Y"); }
const char* defDateIso() { return formatTime("%Y-%m-%d"); }
const char* defTime() { return formatTime("%H:%M:%S"); }
const char* defPath() {
  value = ppSourceDir();
  return value.c_str();
}
const char* defByval() { return truth(cfgEnv.paramModeDefault == 1); }
const char* defDynamic() { return truth(cfgEnv.optionDynamic == -1); }
const char* defEscape() { return truth(cfgEnv.optionEscape == -1); }
const char* defExplicit() { return truth(cfgEnv.optionExplicit == -1); }
const char* defPrivate() { return truth(cfgEnv.procsPublic == 0); }
const char* defGosub() { return truth(cfgEnv.optionGosub == -1); }
const char* defOutExe() { return truth(cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_EXE); }
const char* defOutLib() { return truth(cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_STATICLIB); }
const char* defOutDll() { return truth(cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_DYNAMICLIB); }
const char* defOutObj() { return truth(cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_OBJ); }
const char* defDebug() { return number(cfgGetOption(CFG_OPT_DEBUG)); }
// Packs ten options into one number, bit i standing for kOpts[i]. With just CFG_OPT_ERRORCHECK
// (bit 0) and CFG_OPT_ARRAYBOUNDCHECK (bit 3) on, the result is 1 + 8 = 9. The order of the array
// is therefore the meaning of the bits, and reordering it changes what source code sees.
const char* defErr() {
  static constexpr int32_t kOpts[10] = {CFG_OPT_ERRORCHECK,   CFG_OPT_RESUMEERROR, CFG_OPT_EXTRAERRCHECK,
                                        CFG_OPT_ARRAYBOUNDCHECK, CFG_OPT_NULLPTRCHECK, CFG_OPT_ASSERTIONS,
                                        CFG_OPT_DEBUGINFO,    CFG_OPT_DEBUG,       CFG_OPT_ERRLOCATION,
                                        CFG_OPT_UNWINDINFO};
  int64_t sum = 0;
  for (int i = 0; i < 10; ++i)
    if (cfgGetOption(kOpts[i])) sum += int64_t{1} << i;
  return number(sum);
}
const char* defLang() { return cfgGetDialectName(static_cast<int32_t>(cfgGetOption(CFG_OPT_LANG))); }
const char* defBackend() { return cfgGetBackendName(); }
const char* defFpu() {
  int64_t fpu = cfgGetOption(CFG_OPT_FPU);
  return fpu == 0 ? "x87" : fpu == 1 ? "sse" : "";
}
const char* defFpmode() {
  int64_t mode = cfgGetOption(CFG_OPT_FPMODE);
  return mode == 0 ? "precise" : mode == 1 ? "fast" : "";
}
const char* defGcc() { return truth(cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC); }
const char* defGui() { return truth(cfgGetOption(CFG_OPT_GUI) == 1); }
const char* defOptimize() { return number(cfgGetOption(CFG_OPT_OPTLEVEL)); }
const char* defAsm() {
  int64_t syntax = cfgGetOption(CFG_OPT_ASMSYNTAX);
  return syntax == 0 ? "intel" : syntax == 1 ? "att" : "";
}

struct IntrinsicDefine {
  const char* name;
  const char* text;  // null: the callback gives the value
  int64_t flags;
  PpTextFn callback;
};

// These strings must stay above kIntrinsics, which stores their c_str() pointers: within a file,
// objects are initialised in order of declaration. They must not change afterwards, or the
// pointers would dangle.
const std::string kVersionText = CFG_VERSION_TEXT;
const std::string kBuildDateIso = CFG_BUILD_DATE_ISO;
// Rearranges yyyy-mm-dd into mm-dd-yyyy, taking the month at offset 5, the day at 8 and the year
// at 0.
const std::string kBuildDate = kBuildDateIso.substr(5, 2) + "-" + kBuildDateIso.substr(8, 2) + "-" +
                               kBuildDateIso.substr(0, 4);
const std::string kSignature = "Zorquil " + kVersionText;
const std::string kMajor = std::to_string(CFG_VERSION_MAJOR);
const std::string kMinor = std::to_string(CFG_VERSION_MINOR);
const std::string kPatch = std::to_string(CFG_VERSION_PATCH);

// The size must equal the number of rows. A larger one still compiles, but the extra rows have a
// null name that ppDefinesInit would pass on. The _NQ_ names share a callback with their quoted
// partners and differ only in DEFINE_QUOTED.
const std::array<IntrinsicDefine, 37> kIntrinsics = {{
    {"__ZQ_VERSION__", kVersionText.c_str(), DEFINE_QUOTED, nullptr},
    {"__ZQ_BUILD_DATE__", kBuildDate.c_str(), DEFINE_QUOTED, nullptr},
    {"__ZQ_BUILD_DATE_ISO__", kBuildDateIso.c_str(), DEFINE_QUOTED, nullptr},
    {"__ZQ_VER_MAJOR__", kMajor.c_str(), 0, nullptr},
    {"__ZQ_VER_MINOR__", kMinor.c_str(), 0, nullptr},
    {"__ZQ_VER_PATCH__", kPatch.c_str(), 0, nullptr},
    {"__ZQ_SIGNATURE__", kSignature.c_str(), DEFINE_QUOTED, nullptr},
    {"__ZQ_BUILD_SHA1__", "", DEFINE_QUOTED, nullptr},
    {"__ZQ_MT__", nullptr, 0, defMt},
    {"__FILE__", nullptr, DEFINE_QUOTED, defFileName},
    {"__FILE_NQ__", nullptr, 0, defFileName},
    {"__FUNCTION__", nullptr, DEFINE_QUOTED, defFunction},
    {"__FUNCTION_NQ__", nullptr, 0, defFunction},
    {"__LINE__", nullptr, 0, defLine},
    {"__DATE__", nullptr, DEFINE_QUOTED, defDate},
    {"__DATE_ISO__", nullptr, DEFINE_QUOTED, defDateIso},
    {"__TIME__", nullptr, DEFINE_QUOTED, defTime},
    {"__PATH__", nullptr, DEFINE_QUOTED, defPath},
    {"__ZQ_OPTION_BYVAL__", nullptr, 0, defByval},
    {"__ZQ_OPTION_DYNAMIC__", nullptr, 0, defDynamic},
    {"__ZQ_OPTION_ESCAPE__", nullptr, 0, defEscape},
    {"__ZQ_OPTION_EXPLICIT__", nullptr, 0, defExplicit},
    {"__ZQ_OPTION_PRIVATE__", nullptr, 0, defPrivate},
    {"__ZQ_OPTION_GOSUB__", nullptr, 0, defGosub},
    {"__ZQ_OUT_EXE__", nullptr, 0, defOutExe},
    {"__ZQ_OUT_LIB__", nullptr, 0, defOutLib},
    {"__ZQ_OUT_DLL__", nullptr, 0, defOutDll},
    {"__ZQ_OUT_OBJ__", nullptr, 0, defOutObj},
    {"__ZQ_DEBUG__", nullptr, 0, defDebug},
    {"__ZQ_ERR__", nullptr, 0, defErr},
    {"__ZQ_LANG__", nullptr, DEFINE_QUOTED, defLang},
    {"__ZQ_BACKEND__", nullptr, DEFINE_QUOTED, defBackend},
    {"__ZQ_FPU__", nullptr, DEFINE_QUOTED, defFpu},
    {"__ZQ_FPMODE__", nullptr, DEFINE_QUOTED, defFpmode},
    {"__ZQ_GCC__", nullptr, 0, defGcc},
    {"__ZQ_GUI__", nullptr, 0, defGui},
    {"__ZQ_OPTIMIZE__", nullptr, 0, defOptimize},
}};

void addEmpty(const std::string& name) { (void)ppAddDefine(name, "", 0, 0, nullptr, 0); }

}  // namespace

// Gives the build time as a day number with the time of day as its fraction. The environment is
// read once, but without a valid epoch value the clock is read at each call. An unset or empty
// variable quietly selects the clock; a malformed one selects it too and is marked.
double ppSourceDate() {
  if (!date.read) {
    date.read = true;
    const char* env = getenv("SOURCE_DATE_EPOCH");
    if (env && *env) {
      std::string text = env;
      size_t end = text.find_last_not_of(' ');
      size_t start = text.find_first_not_of(' ');
      std::string trimmed = start == std::string::npos ? "" : text.substr(start, end - start + 1);
      // Digits from the very start, as many as the trimmed value has.
      bool valid = !trimmed.empty() && trimmed.size() <= 20;
      int64_t seconds = 0;
      for (size_t i = 0; valid && i < trimmed.size(); ++i) {
        // Indexes the untrimmed text, so trailing spaces are accepted but a leading one is not:
        // "12 " gives 12, while " 12" fails on its first character.
        char c = text[i];
        // Stops before another digit could pass the limit tested below by far. 25340230080 itself
        // may still take a digit, giving at least 253402300800, which that test refuses; the sum
        // thus never comes near overflowing 64 bits.
        if (c < '0' || c > '9' || seconds > 25340230080) {
          valid = false;
          break;
        }
        seconds = seconds * 10 + (c - '0');
      }
      // The limit is the first second of the year 10000 in UTC, which keeps the year at four
      // digits.
      if (valid && seconds < 253402300800) {
        date.useEpoch = true;
        date.seconds = seconds;
      } else {
        date.malformed = true;
      }
    }
  }
  // 25569 is the day number of 1 January 1970 when counting from 30 December 1899. An epoch value
  // of 129600 is a day and a half, so it gives 25570.5.
  if (date.useEpoch) return 25569.0 + static_cast<double>(date.seconds) / 86400.0;
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // timegm reads the local fields as if they were UTC, so the fraction follows the local wall
  // clock: noon gives .5 in any time zone.
  return 25569.0 + static_cast<double>(timegm(&local)) / 86400.0;
}

void ppResetSourceDate() { date = DateState{}; }

void ppDefinesInit(bool isMain) {
  ppClearMacroParamNames();
  for (const IntrinsicDefine& row : kIntrinsics) {
    std::string text = row.text ? row.text : "";
    // Fixed texts get their quotes here and the length includes them, so abc is registered with
    // length 5. Callback rows go in with an empty text and keep DEFINE_QUOTED in their flags.
    if (row.text && (row.flags & DEFINE_QUOTED)) text = "\"" + text + "\"";
    (void)ppAddDefine(row.name, text.c_str(), static_cast<int64_t>(text.size()), 0, row.callback, row.flags);
  }
  std::string target = cfgEnv.targetName ? cfgEnv.targetName : "";
  // Only ASCII letters are raised, independent of the locale; a target named linux defines
  // __ZQ_LINUX__.
  for (char& c : target)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (!target.empty()) addEmpty("__ZQ_" + target + "__");
  // The JS target defines __ZQ_LINUX__ besides its own __ZQ_JS__.
  if (target == "JS") addEmpty("__ZQ_LINUX__");
  // Exactly one of the two names is defined, so source code can test either.
  addEmpty((cfgEnv.targetFlags & CFG_TFLAG_UNIX) ? "__ZQ_UNIX__" : "__ZQ_PCOS__");
  if (cfgGetCpuBits() == 64) addEmpty("__ZQ_64BIT__");
  switch (cfgGetCpuFamily()) {
    case CFG_FAMILY_ARM:
    case CFG_FAMILY_AARCH64: addEmpty("__ZQ_ARM__"); break;
    case CFG_FAMILY_X86:
    case CFG_FAMILY_X86_64:
      addEmpty("__ZQ_X86__");
      (void)ppAddDefine("__ZQ_ASM__", "", 0, 0, defAsm, DEFINE_QUOTED);
      break;
    case CFG_FAMILY_POWERPC:
    case CFG_FAMILY_POWERPC64:
    case CFG_FAMILY_POWERPC64LE: addEmpty("__ZQ_PPC__"); break;
    default: break;
  }
  if (cfgIsCpuBigEndian()) addEmpty("__ZQ_BIGENDIAN__");
  if (isMain) addEmpty("__ZQ_MAIN__");
  if (cfgGetOption(CFG_OPT_FPU) > 0) addEmpty("__ZQ_SSE__");
  // Converted once here, so unlike the callback macros it holds the option's value from the time
  // of this call.
  std::string vectorize = std::to_string(cfgGetOption(CFG_OPT_VECTORIZE));
  (void)ppAddDefine("__ZQ_VECTORIZE__", vectorize.c_str(), static_cast<int64_t>(vectorize.size()), 0, nullptr, 0);
  ppClearMacroParamNames();
  ppBuiltinsInit();
}

void ppDefinesEnd() { ppClearMacroParamNames(); }
