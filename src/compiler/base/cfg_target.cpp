// The dialect, target-system, processor-family and processor tables, their
// lookups by name, and the queries on the selected rows. The store holds only
// indexes; cfgRefreshDialect and cfgRefreshTarget copy the rows it needs.
#include "base/cfg.h"

#include <array>
#include <cctype>

#include "zq.h"

namespace {

// Constant tables, indexed by the CFG_* numbers, translate between names and the option values
// kept in cfgEnv. The cfgFind functions turn a name into a row number, or -1 when nothing matches.
// The queries go the other way: CPU, backend and target-name queries read cfgEnv.options afresh at
// the call, so they follow a changed option at once. The dialect mask, target name, wide-character
// type, calling conventions and target flags are copies in cfgEnv, which stay as they were until
// cfgRefreshDialect or cfgRefreshTarget runs again. Position alone links a row to its number, so
// rows and enumerators must be reordered together.
constexpr std::array<DialectRow, CFG_LANGS> kDialects = {{
    {"zq", 0x200009FF},
    {"deprecated", 0x2BFE009F},
    {"zqlite", 0x2BFF009D},
    {"qb", 0x2BFF0000},
}};

// Wide-character DataType numbers: 3 ubyte, 6 ushort, 12 ulong.
constexpr std::array<TargetSystemRow, CFG_SYSTEMS> kSystems = {{
    {"win32", 6, 1, 1, 0x114},
    {"cygwin", 6, 1, 1, 0x115},
    {"linux", 12, 3, 2, 0xC9},
    {"dos", 3, 3, 2, 0x108},
    {"xbox", 12, 1, 1, 0x110},
    {"freebsd", 12, 3, 2, 0xB9},
    {"dragonfly", 12, 3, 2, 0x99},
    {"solaris", 12, 3, 2, 0x99},
    {"openbsd", 12, 3, 2, 0xB9},
    {"darwin", 12, 3, 2, 0x259},
    {"netbsd", 12, 3, 2, 0xB9},
    {"js", 6, 3, 2, 0x19},
}};

// The second column is the kCpus row taken when just a family is named. That row must belong to
// the same family, which the static_assert below checks.
constexpr std::array<CpuFamilyRow, CFG_FAMILIES> kFamilies = {{
    {"x86", CFG_CPU_686},
    {"x86_64", CFG_CPU_X86_64},
    {"arm", CFG_CPU_ARMV7A},
    {"aarch64", CFG_CPU_AARCH64},
    {"powerpc", CFG_CPU_POWERPC},
    {"powerpc64", CFG_CPU_POWERPC64},
    {"powerpc64le", CFG_CPU_POWERPC64LE},
    {"asmjs", CFG_CPU_ASMJS},
}};

// The first column is the -march spelling, null where it equals the option name beside it. The
// last is the big-endian flag, already in the 0 or -1 form that cfgIsCpuBigEndian returns.
constexpr std::array<CpuRow, CFG_CPUS> kCpus = {{
    {"i386", "386", CFG_FAMILY_X86, 32, 0},
    {"i486", "486", CFG_FAMILY_X86, 32, 0},
    {"i586", "586", CFG_FAMILY_X86, 32, 0},
    {"i686", "686", CFG_FAMILY_X86, 32, 0},
    {nullptr, "athlon", CFG_FAMILY_X86, 32, 0},
    {nullptr, "athlon-xp", CFG_FAMILY_X86, 32, 0},
    {nullptr, "athlon-fx", CFG_FAMILY_X86, 32, 0},
    {nullptr, "k8-sse3", CFG_FAMILY_X86, 32, 0},
    {nullptr, "pentium-mmx", CFG_FAMILY_X86, 32, 0},
    {nullptr, "pentium2", CFG_FAMILY_X86, 32, 0},
    {nullptr, "pentium3", CFG_FAMILY_X86, 32, 0},
    {nullptr, "pentium4", CFG_FAMILY_X86, 32, 0},
    {"prescott", "pentium4-sse3", CFG_FAMILY_X86, 32, 0},
    {nullptr, "x86-64", CFG_FAMILY_X86_64, 64, 0},
    {nullptr, "armv6", CFG_FAMILY_ARM, 32, 0},
    {nullptr, "armv7-a", CFG_FAMILY_ARM, 32, 0},
    {"armv8-a", "aarch64", CFG_FAMILY_AARCH64, 64, 0},
    {nullptr, "powerpc", CFG_FAMILY_POWERPC, 32, -1},
    {nullptr, "powerpc64", CFG_FAMILY_POWERPC64, 64, -1},
    {nullptr, "powerpc64le", CFG_FAMILY_POWERPC64LE, 64, 0},
    {nullptr, "asmjs", CFG_FAMILY_ASMJS, 32, 0},
}};

// Follows each family to its default CPU and back at compile time. A row inserted into kCpus
// without its enumerator would shift later rows, and a default landing in another family then
// stops the build.
consteval bool familiesPointAtTheirCpus() {
  for (int32_t f = 0; f < CFG_FAMILIES; ++f)
    if (kCpus[kFamilies[f].defaultCpu].family != f) return false;
  return true;
}
static_assert(familiesPointAtTheirCpus());

// Indexed by the backend option; the bound 4 in cfgGetBackendName has to grow with this list.
constexpr const char* kBackendNames[] = {"gas", "gcc", "llvm", "gas64"};

constexpr bool kHost64 = sizeof(void*) == 8;

// A 64-bit build settles the answer at compile time. A 32-bit build takes the top four bits of the
// detection word, so 0x5 there gives the 586 row.
int32_t hostCpu() {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return CFG_CPU_X86_64;
#else
  // The 32-bit build asks the processor which x86 family it is.
  switch ((zq_CpuDetect() >> 28) & 0xF) {
  case 3: return CFG_CPU_386;
  case 4: return CFG_CPU_486;
  case 5: return CFG_CPU_586;
  // Family numbers without a case of their own, such as 6, count as a 686.
  default: return CFG_CPU_686;
  }
#endif
}

// An option outside the table falls back to the 686 row, so callers index kCpus without a check of
// their own.
int32_t selectedCpu() {
  int64_t cpu = cfgEnv.options[CFG_OPT_CPU];
  return cpu >= 0 && cpu < CFG_CPUS ? static_cast<int32_t>(cpu) : CFG_CPU_686;
}

int32_t selectedSystem() {
  int64_t sys = cfgEnv.options[CFG_OPT_TARGET];
  return sys >= 0 && sys < CFG_SYSTEMS ? static_cast<int32_t>(sys) : CFG_SYS_WIN32;
}

// True is -1, all bits set, so a caller can invert the result with a bitwise not.
int truth(bool b) { return b ? -1 : 0; }

}  // namespace

// These four accessors use at(), which throws std::out_of_range for a bad index; a negative one
// becomes a huge unsigned value and throws too.
const DialectRow& cfgDialectRow(int32_t index) { return kDialects.at(index); }
const TargetSystemRow& cfgTargetSystemRow(int32_t index) { return kSystems.at(index); }
const CpuFamilyRow& cfgCpuFamilyRow(int32_t family) { return kFamilies.at(family); }
const CpuRow& cfgCpuRow(int32_t cpu) { return kCpus.at(cpu); }

// Ignores case by lowering a copy, which works because the table names are lower case: "QB" finds
// row 3.
int32_t cfgFindDialect(std::string_view name) {
  std::string lower(name);
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // unsigned cast.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int32_t i = 0; i < CFG_LANGS; ++i)
    if (lower == kDialects[i].name) return i;
  return -1;
}

const char* cfgGetDialectName(int32_t index) {
  return index >= 0 && index < CFG_LANGS ? kDialects[index].name : "";
}

uint64_t cfgGetDialectMask(int32_t index) {
  return index >= 0 && index < CFG_LANGS ? kDialects[index].features : 0;
}

// Unlike dialect names, system and family names must match exactly, case included.
int32_t cfgFindTargetSystem(std::string_view name) {
  for (int32_t i = 0; i < CFG_SYSTEMS; ++i)
    if (name == kSystems[i].name) return i;
  return -1;
}

int32_t cfgFindCpuFamily(std::string_view name) {
  for (int32_t i = 0; i < CFG_FAMILIES; ++i)
    if (name == kFamilies[i].name) return i;
  return -1;
}

int32_t cfgDefaultCpuForFamily(std::string_view name) {
  int32_t family = cfgFindCpuFamily(name);
  return family < 0 ? -1 : kFamilies[family].defaultCpu;
}

// The aliases are tried before the table, and the table is searched by option name alone: "686" is
// found, while the -march spelling "i686" gives -1.
int32_t cfgFindCpu(std::string_view text) {
  if (text == "native") return hostCpu();
  if (text == "32") return CFG_CPU_686;
  if (text == "64") return CFG_CPU_X86_64;
  for (int32_t i = 0; i < CFG_CPUS; ++i)
    if (text == kCpus[i].optionName) return i;
  if (text == "x86_64" || text == "amd64") return CFG_CPU_X86_64;
  return -1;
}

const char* cfgGetBackendName() {
  int64_t id = cfgEnv.options[CFG_OPT_BACKEND];
  return id >= 0 && id < 4 ? kBackendNames[id] : "";
}

const char* cfgGetCpuName() { return kCpus[selectedCpu()].optionName; }

const char* cfgGetCpuMarchName() {
  const CpuRow& row = kCpus[selectedCpu()];
  return row.marchName ? row.marchName : row.optionName;
}

int32_t cfgGetCpuBits() { return kCpus[selectedCpu()].bits; }
int cfgIs64Bit() { return truth(cfgGetCpuBits() == 64); }
int32_t cfgGetCpuFamily() { return kCpus[selectedCpu()].family; }
int cfgIsCpuBigEndian() { return kCpus[selectedCpu()].bigEndian; }
int32_t cfgGetHostCpuBits() { return kHost64 ? 64 : 32; }

// The three format tests read the copied flags, so cfgRefreshTarget must have run since the target
// last changed.
int cfgTargetIsElf() { return truth(cfgEnv.targetFlags & CFG_TFLAG_ELF); }
int cfgTargetIsCoff() { return truth(cfgEnv.targetFlags & CFG_TFLAG_COFF); }
int cfgTargetIsMachO() { return truth(cfgEnv.targetFlags & CFG_TFLAG_MACHO); }
int cfgTargetIsNotWin32() { return truth(cfgEnv.options[CFG_OPT_TARGET] != CFG_SYS_WIN32); }

// Gives "win32" for win32 with x86, "win64" for win32 with x86_64, and system plus family
// otherwise, as in "linux-x86" or "dos-x86_64".
std::string cfgMakeTargetName(int32_t system, int32_t cpu) {
  int32_t family = kCpus.at(cpu).family;
  const char* name = kSystems.at(system).name;
  bool plain = system == CFG_SYS_WIN32 || system == CFG_SYS_DOS || system == CFG_SYS_XBOX;
  if (plain && family == CFG_FAMILY_X86) return name;
  if (system == CFG_SYS_WIN32 && family == CFG_FAMILY_X86_64) return "win64";
  return std::string(name) + "-" + kFamilies[family].name;
}

std::string cfgGetTargetName() { return cfgMakeTargetName(selectedSystem(), selectedCpu()); }

std::string cfgGetHostTargetName() {
  return cfgMakeTargetName(CFG_SYS_LINUX, kHost64 ? CFG_CPU_X86_64 : CFG_CPU_686);
}

std::string cfgGetEntryName() {
  if (!cfgEnv.entryNameOverride.empty()) return cfgEnv.entryNameOverride;
  if (cfgEnv.options[CFG_OPT_TARGET] == CFG_SYS_XBOX) return "XBoxStartup";
  return "main";
}

// Reduces the output path to a valid identifier part: "src/my-mod.v2.c" loses its directory and
// last extension, and "my-mod.v2" becomes "zq_ctor__myzmodzv2".
std::string cfgGetModuleCtorName() {
  const std::string& path = cfgEnv.backendOutputName;
  size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = path.find_last_of('.');
  // A dot before the file name belongs to a directory, as in "out.d/main", and must not end the
  // name.
  size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
  std::string base = path.substr(start, end - start);
  for (char& c : base) {
    bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!keep) c = 'z';
  }
  return "zq_ctor__" + base;
}

// The backend is decided first, then the CPU family, then whether the system is win32: GCC on
// x86_64 gives 3 for linux and 2 for win32. Kind 2 may still be lowered to 1 at the end.
int32_t cfgGetVaListKind() {
  bool win32 = cfgEnv.options[CFG_OPT_TARGET] == CFG_SYS_WIN32;
  int32_t kind = 1;
  switch (cfgEnv.options[CFG_OPT_BACKEND]) {
  case CFG_BACKEND_GCC:
    switch (cfgGetCpuFamily()) {
    case CFG_FAMILY_X86_64: kind = win32 ? 2 : 3; break;
    case CFG_FAMILY_ARM: kind = 5; break;
    case CFG_FAMILY_AARCH64: kind = 4; break;
    default: kind = 2; break;
    }
    break;
  case CFG_BACKEND_GAS64:
    kind = win32 ? 2 : 3;
    break;
  case CFG_BACKEND_LLVM:
    // The ABI's own list, made and read by llvm.va_start and va_arg.
    switch (cfgGetCpuFamily()) {
    case CFG_FAMILY_X86_64: kind = win32 ? 2 : 3; break;
    case CFG_FAMILY_X86: kind = 2; break;
    case CFG_FAMILY_ARM: kind = 5; break;
    case CFG_FAMILY_AARCH64: kind = 4; break;
    default: kind = 1; break;
    }
    break;
  default:
    kind = 1;
    break;
  }
  // Under LLVM the named parameters are local copies: a list walked from
  // the last one's address would read the copy's neighbours.
  if (kind == 2 && cfgEnv.options[CFG_OPT_VALISTASPTR] && cfgEnv.options[CFG_OPT_BACKEND] != CFG_BACKEND_LLVM)
    kind = 1;
  return kind;
}

// An unknown dialect number yields a mask of 0, which leaves no feature enabled.
void cfgRefreshDialect() {
  cfgEnv.dialectFeatures = cfgGetDialectMask(static_cast<int32_t>(cfgEnv.options[CFG_OPT_LANG]));
}

void cfgRefreshTarget() {
  const TargetSystemRow& row = kSystems[selectedSystem()];
  cfgEnv.targetName = row.name;
  cfgEnv.wcharType = static_cast<uint64_t>(row.wcharType);
  cfgEnv.defaultCallConv = row.defaultCallConv;
  cfgEnv.stdcallConv = row.stdcallConv;
  cfgEnv.targetFlags = row.flags;
  // Must follow the plain assignment of the row's flags, which would otherwise wipe the added bit.
  if (cfgEnv.options[CFG_OPT_RETINFLTS]) cfgEnv.targetFlags |= CFG_TFLAG_UDTINFLTREGS;
}
