// -target values (the compiler's own names, system-family pairs and GNU
// triplets) and the check that settles processor, back end, assembler
// syntax, position-independent code and stack size once the arguments are in.
#include <cctype>

#include "base/cfg.h"
#include "base/diag.h"
#include "driver/drv.h"

namespace {

// One fixed name with the system and processor it selects. Both columns are filled in each row, so
// a match settles the whole target.
struct AliasRow {
  const char* name;
  int32_t system;
  int32_t cpu;
};

// Compared whole with the lower-cased value, so the order of rows is free. "win32" and "win64"
// give the same system and differ only in processor.
constexpr AliasRow kAliases[] = {
    {"win32", CFG_SYS_WIN32, CFG_CPU_686},        {"win64", CFG_SYS_WIN32, CFG_CPU_X86_64},
    {"dragonfly", CFG_SYS_DRAGONFLY, CFG_CPU_X86_64}, {"solaris", CFG_SYS_SOLARIS, CFG_CPU_X86_64},
    {"dos", CFG_SYS_DOS, CFG_CPU_686},            {"xbox", CFG_SYS_XBOX, CFG_CPU_686},
    {"cygwin", CFG_SYS_CYGWIN, CFG_CPU_X86_64},   {"darwin", CFG_SYS_DARWIN, CFG_CPU_X86_64},
    {"freebsd", CFG_SYS_FREEBSD, CFG_CPU_X86_64}, {"linux", CFG_SYS_LINUX, CFG_CPU_X86_64},
    {"netbsd", CFG_SYS_NETBSD, CFG_CPU_X86_64},   {"openbsd", CFG_SYS_OPENBSD, CFG_CPU_X86_64},
};

// Searched anywhere in a triplet, in this order: the first found wins.
constexpr std::pair<const char*, int32_t> kTripletSystems[] = {
    {"linux", CFG_SYS_LINUX},         {"mingw", CFG_SYS_WIN32},
    {"djgpp", CFG_SYS_DOS},           {"msdosdjgpp", CFG_SYS_DOS},
    {"cygwin", CFG_SYS_CYGWIN},       {"darwin", CFG_SYS_DARWIN},
    {"freebsd", CFG_SYS_FREEBSD},     {"dragonfly", CFG_SYS_DRAGONFLY},
    {"solaris", CFG_SYS_SOLARIS},     {"netbsd", CFG_SYS_NETBSD},
    {"openbsd", CFG_SYS_OPENBSD},     {"xbox", CFG_SYS_XBOX},
};

// Matched whole, unlike the system words, so "x86" cannot catch "x86_64" and the order of rows
// does not matter.
constexpr std::pair<const char*, int32_t> kTripletCpus[] = {
    {"i386", CFG_CPU_386},       {"i486", CFG_CPU_486},
    {"i586", CFG_CPU_586},       {"i686", CFG_CPU_686},
    {"x86", CFG_CPU_686},        {"x86_64", CFG_CPU_X86_64},
    {"amd64", CFG_CPU_X86_64},   {"armv6", CFG_CPU_ARMV6},
    {"armv7a", CFG_CPU_ARMV7A},  {"arm", CFG_CPU_ARMV7A},
    {"aarch64", CFG_CPU_AARCH64}, {"ppc", CFG_CPU_POWERPC},
    {"powerpc", CFG_CPU_POWERPC}, {"ppc64", CFG_CPU_POWERPC64},
    {"powerpc64", CFG_CPU_POWERPC64}, {"ppc64le", CFG_CPU_POWERPC64LE},
    {"powerpc64le", CFG_CPU_POWERPC64LE},
};

int32_t targetSystem() { return static_cast<int32_t>(cfgGetOption(CFG_OPT_TARGET)); }

// drvCheckOptions also uses this to decide where an .xpm icon is accepted, so a system added here
// gains both. Darwin is absent and gets its own test there.
bool isUnixWithPic(int32_t system) {
  switch (system) {
  case CFG_SYS_LINUX:
  case CFG_SYS_FREEBSD:
  case CFG_SYS_DRAGONFLY:
  case CFG_SYS_SOLARIS:
  case CFG_SYS_OPENBSD:
  case CFG_SYS_NETBSD:
    return true;
  default:
    return false;
  }
}

// Ends the run with exit code 1, so the checks after a call can rely on the tested condition being
// false.
[[noreturn]] void fatal(int32_t number, const std::string& arg) {
  diagErrorEx(number, arg.empty() ? nullptr : arg.c_str(), -1, 0, nullptr);
  drvExit(1);
}

// Unlike fatal, this returns, so drvCheckOptions goes on and can report further problems in the
// same run.
void report(int32_t number, const std::string& arg) {
  diagErrorEx(number, arg.empty() ? nullptr : arg.c_str(), -1, 0, nullptr);
}

}  // namespace

int32_t drvLookupTripletCpu(std::string_view word) {
  for (auto [text, cpu] : kTripletCpus)
    if (word == text) return cpu;
  return -1;
}

// System and processor are found independently; -1 means not found. Of dashPosition only zero or
// not matters: zero says there is no processor part. "i686-w64-mingw32" gives CFG_SYS_WIN32
// through "mingw" and CFG_CPU_686 from the text before the first dash.
DrvTarget drvSplitTriplet(std::string_view value, size_t dashPosition) {
  DrvTarget result{-1, -1};
  for (auto [word, system] : kTripletSystems) {
    if (value.find(word) != std::string_view::npos) {
      result.system = system;
      break;
    }
  }
  if (dashPosition == 0) return result;
  result.cpu = drvLookupTripletCpu(value.substr(0, value.find('-')));
  return result;
}

// Tries a fixed name first, then a pair split at the first dash, then a triplet. A field still -1
// in the result was not recognized.
DrvTarget drvParseTarget(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  for (const AliasRow& row : kAliases)
    if (lower == row.name) return {row.system, row.cpu};

  DrvTarget result{-1, -1};
  size_t dash = lower.find('-');
  if (dash != std::string::npos) {
    std::string_view before = std::string_view(lower).substr(0, dash);
    std::string_view after = std::string_view(lower).substr(dash + 1);
    result.system = cfgFindTargetSystem(before);
    result.cpu = cfgDefaultCpuForFamily(after);
    if (result.system == -1 && result.cpu == -1) result.cpu = drvLookupTripletCpu(after);
  }
  // The triplet reading is tried only if the pair gave nothing at all; a half-filled pair result
  // is kept.
  if (result.system == -1 && result.cpu == -1)
    result = drvSplitTriplet(value, dash == std::string::npos ? 0 : dash + 1);
  return result;
}

bool drvPicSupported() {
  return cfgGetCpuFamily() != CFG_FAMILY_X86 && isUnixWithPic(targetSystem());
}

void drvCheckOptions() {
  DriverContext& d = drvCtx;
  drvCheckPendingOutputName();

  if (cfgGetOption(CFG_OPT_FPU) == 0 &&
      (cfgGetOption(CFG_OPT_VECTORIZE) > 0 || cfgGetOption(CFG_OPT_FPMODE) == 1))
    fatal(ERR_NEEDS_SSE, "");

  // Has to precede the reading of the family, on which the back end, syntax and
  // position-independent code checks below depend.
  if (d.cpuChoice != -1) cfgSetOption(CFG_OPT_CPU, d.cpuChoice);

  int32_t family = cfgGetCpuFamily();
  int32_t system = targetSystem();
  if (system == CFG_SYS_DOS && family != CFG_FAMILY_X86) fatal(ERR_DOS_NON_X86_CPU, cfgGetCpuName());

  // Without an explicit choice, 32-bit x86 gets the gas back end except on Darwin, and the rest
  // gets gcc. An x86_64 Linux target thus defaults to gcc; gas64 has to be asked for.
  int64_t backend = family == CFG_FAMILY_X86 && system != CFG_SYS_DARWIN ? CFG_BACKEND_GAS
                                                                          : CFG_BACKEND_GCC;
  if (d.backendChoice != -1) backend = d.backendChoice;
  cfgSetOption(CFG_OPT_BACKEND, backend);

  // An explicit -gen can contradict the processor: each gas back end serves exactly one family.
  if ((backend == CFG_BACKEND_GAS && family != CFG_FAMILY_X86) ||
      (backend == CFG_BACKEND_GAS64 && family != CFG_FAMILY_X86_64)) {
    // The other x86 back end, or the 32-bit target of the same system.
    std::string text = cfgGetCpuName();
    if (backend == CFG_BACKEND_GAS && family == CFG_FAMILY_X86_64)
      text += "; use -target " + cfgMakeTargetName(system, CFG_CPU_686) + " for 32-bit code, or -gen gas64";
    else if (backend == CFG_BACKEND_GAS64 && family == CFG_FAMILY_X86)
      text += "; use -gen gas";
    fatal(ERR_GAS_CPU_MISMATCH, text);
  }

  if (!d.resources.empty() && system != CFG_SYS_WIN32 && system != CFG_SYS_CYGWIN &&
      system != CFG_SYS_XBOX)
    fatal(ERR_RESOURCE_UNSUPPORTED, d.resources.front().sourceName);

  if (!d.xpmEntry.sourceName.empty() && !isUnixWithPic(system) && system != CFG_SYS_DARWIN)
    fatal(ERR_RESOURCE_UNSUPPORTED, d.xpmEntry.sourceName);

  // Set before the user's -asm choice is looked at, so that an explicit choice overrides this
  // default.
  if (system == CFG_SYS_DARWIN && backend != CFG_BACKEND_GAS) cfgSetOption(CFG_OPT_ASMSYNTAX, 1);

  if (d.asmSyntaxChoice != -1) {
    if (family != CFG_FAMILY_X86 && family != CFG_FAMILY_X86_64) report(ERR_ASM_SYNTAX_UNSUPPORTED, cfgGetTargetName());
    if ((backend == CFG_BACKEND_GAS || backend == CFG_BACKEND_GAS64) && d.asmSyntaxChoice == 1)
      report(ERR_GAS_ASM_ATT, "");
    cfgSetOption(CFG_OPT_ASMSYNTAX, d.asmSyntaxChoice);
  }

  int64_t outType = cfgGetOption(CFG_OPT_OUTTYPE);
  // A shared library turns the option on by itself where supported, so an x86_64 Linux one needs
  // no -pic. On 32-bit x86 it stays as given, and an explicit request is reported below.
  if (outType == CFG_OUT_DYNAMICLIB && drvPicSupported()) cfgSetOption(CFG_OPT_PIC, -1);
  if (cfgGetOption(CFG_OPT_PIC)) {
    if (outType == CFG_OUT_EXE) report(ERR_PIC_EXECUTABLE, "");
    else if (!drvPicSupported()) report(ERR_PIC_UNSUPPORTED, "");
  }

  cfgSetOption(CFG_OPT_STACKSIZE, -1);
}
