// Compilation environment: the option store every subsystem reads, the
// dialect, target-system and processor tables, and the per-module record.
// There is one CompilerEnv (cfgEnv) per process; option words are set once
// to their defaults and then only by the driver, a few directives and the
// stages named with each option.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HashTable;
struct NameSet;
struct Symbol;
struct AstNode;
struct BackendTable;

// ---- cfg_option.cpp: option ids, values and the store ------------------

// The compiler's version and the date of that release (banner, predefines).
inline constexpr int32_t CFG_VERSION_MAJOR = 1;
inline constexpr int32_t CFG_VERSION_MINOR = 0;
inline constexpr int32_t CFG_VERSION_PATCH = 0;
inline constexpr const char* CFG_VERSION_TEXT = "1.0.0";
inline constexpr const char* CFG_BUILD_DATE_ISO = "2026-12-21";

// The 44 option ids; a value is a signed word, booleans are 0 or -1.
enum CfgOption : int32_t {
  CFG_OPT_OUTTYPE = 0,         // CfgOutType
  CFG_OPT_PPONLY = 1,          // -pp
  CFG_OPT_BACKEND = 2,         // CfgBackend
  CFG_OPT_TARGET = 3,          // CfgTargetSystem
  CFG_OPT_CPU = 4,             // row of the CPU table
  CFG_OPT_FPU = 5,             // 0 x87, 1 SSE
  CFG_OPT_FPMODE = 6,          // 0 precise, 1 fast
  CFG_OPT_VECTORIZE = 7,       // 0, 1, 2
  CFG_OPT_OPTLEVEL = 8,        // 0..3
  CFG_OPT_ASMSYNTAX = 9,       // 0 Intel, 1 AT&T
  CFG_OPT_LANG = 10,           // CfgLang
  CFG_OPT_FORCELANG = 11,      // -forcelang given
  CFG_OPT_CMDLINELANG = 12,    // dialect chosen by #cmdline, -1 none
  CFG_OPT_DEBUG = 13,
  CFG_OPT_DEBUGINFO = 14,
  CFG_OPT_ASSERTIONS = 15,
  CFG_OPT_ERRORCHECK = 16,
  CFG_OPT_RESUMEERROR = 17,
  CFG_OPT_EXTRAERRCHECK = 18,
  CFG_OPT_ERRLOCATION = 19,
  CFG_OPT_NULLPTRCHECK = 20,
  CFG_OPT_UNWINDINFO = 21,
  CFG_OPT_ARRAYBOUNDCHECK = 22,
  CFG_OPT_PROFILE = 23,
  CFG_OPT_WARNLEVEL = 24,      // warnings below this level are not shown
  CFG_OPT_SHOWERRLINE = 25,
  CFG_OPT_MAXERRORS = 26,
  CFG_OPT_WARNFLAGS = 27,      // CfgWarnFlag bits
  CFG_OPT_GOSUBSETJMP = 28,
  CFG_OPT_VALISTASPTR = 29,
  CFG_OPT_NOTHISCALL = 30,
  CFG_OPT_NOFASTCALL = 31,
  CFG_OPT_ZQRT = 32,
  CFG_OPT_EXPORT = 33,
  CFG_OPT_MSBITFIELDS = 34,
  CFG_OPT_MULTITHREADED = 35,
  CFG_OPT_GFX = 36,
  CFG_OPT_PIC = 37,
  CFG_OPT_STACKSIZE = 38,      // bytes
  CFG_OPT_OBJINFO = 39,
  CFG_OPT_SHOWINCLUDES = 40,
  CFG_OPT_GUI = 41,            // 0 console, 1 GUI
  CFG_OPT_NOCMDLINE = 42,
  CFG_OPT_RETINFLTS = 43,
  CFG_OPTIONS = 44,
};

enum CfgOutType : int32_t {
  CFG_OUT_EXE = 0,
  CFG_OUT_STATICLIB = 1,
  CFG_OUT_DYNAMICLIB = 2,
  CFG_OUT_OBJ = 3,
};

// BackendId: the values of CFG_OPT_BACKEND.
enum CfgBackend : int32_t {
  CFG_BACKEND_GAS = 0,    // 32-bit x86 assembly
  CFG_BACKEND_GCC = 1,    // C
  CFG_BACKEND_LLVM = 2,   // LLVM IR
  CFG_BACKEND_GAS64 = 3,  // 64-bit x86 assembly
};

// Bits of CFG_OPT_WARNFLAGS.
enum CfgWarnFlag : uint32_t {
  CFG_WARN_ESCAPE = 0x1,
  CFG_WARN_PARAM = 0x2,
  CFG_WARN_PEDANTIC4 = 0x4,
  CFG_WARN_NEXT = 0x8,
  CFG_WARN_PEDANTIC10 = 0x10,
  CFG_WARN_SIGNEDNESS = 0x20,
  CFG_WARN_FUNCPTR = 0x40,
  CFG_WARN_CONSTNESS = 0x80,
  CFG_WARN_SUFFIX = 0x100,
  CFG_WARN_ERROR = 0x200,
  CFG_WARN_UPCAST = 0x400,
  CFG_WARN_PEDANTIC = 0xFFFFF917u,  // the whole word "-w pedantic" stores
};

// RestartReason bits.
enum CfgRestartReason : int32_t {
  CFG_RESTART_LANG = 1,     // dialect changed by a directive
  CFG_RESTART_MODULE = 2,   // #cmdline option: compile the module again
  CFG_RESTART_THREADS = 4,  // thread procedures used (recorded only)
  CFG_RESTART_RUN = 8,      // #cmdline option: start the whole run again
};

struct CompilerEnv {
  std::vector<std::string> cmdLineDefines;  // -d values (NAME or NAME=VALUE)
  std::vector<std::string> preIncludes;     // -include files
  std::vector<std::string> includeDirs;     // -i dirs, then the installation's

  int64_t options[CFG_OPTIONS];             // CfgOption values, by id

  // Copied from the selected target row (cfgRefreshTarget).
  const char* targetName;
  uint64_t wcharType;       // Dtype of a wide character
  int32_t defaultCallConv;  // CallingConvention without a keyword
  int32_t stdcallConv;      // what STDCALL selects
  uint32_t targetFlags;     // CfgTargetFlag bits (+ 0x20 under RETINFLTS)
  int32_t wcharIs16Bit;     // set at module begin
  int32_t underscorePrefix; // external names get a leading "_"
  int32_t pointerSize;      // bytes; 0 until the data types are set up

  // Source state, saved and restored per include level.
  int32_t sourceFileNumber;        // runtime file number of the source
  std::string sourceName;          // path of the file being read
  const char* sourceNameInterned;  // the same, interned in fileNameTable
  int32_t sourceIsMain;
  int32_t sourceEncoding;          // SourceEncoding

  std::string backendOutputName;   // the module's back-end output file
  int32_t outFileNum;              // runtime file number of that output, 0 none
  int32_t isMainModule;
  int32_t ppFileNumber;            // -pp output file number, 0 none
  HashTable* fileNameTable;        // interned upper-cased paths
  HashTable* includedFiles;
  HashTable* onceFiles;
  int32_t includeLevel;            // 0 in the module's own file
  std::string entryNameOverride;   // -entry
  Symbol* entryProc;               // receives module-level code
  AstNode* entryProcStartNode;     // start-up code goes after it

  uint64_t dialectFeatures;        // mask of the selected dialect
  int32_t literalTypes[8];         // DataType of number literals

  // OPTION settings of the module.
  int32_t optionBase;
  int32_t paramModeDefault;
  int32_t optionExplicit;
  int32_t procsPublic;
  int32_t optionEscape;
  int32_t optionDynamic;
  int32_t optionGosub;

  int32_t moduleOpen;
  int32_t moduleOrdinal;   // 1 for the first module compiled
  int32_t restartPending;  // CfgRestartReason bits asked for
  int32_t restartRequested;
  int32_t restartDone;
  int32_t restartCount;    // never reset

  NameSet* moduleLibraries;
  NameSet* moduleLibraryPaths;
  int32_t ctInfoSectionOpen;

  BackendTable* activeBackend;  // the selected back end's table
};

extern CompilerEnv cfgEnv;

// Bits of a dialect's feature word (DialectRow::features, copied into
// cfgEnv.dialectFeatures); a missing feature is usually error 146 with the
// names of the dialects that have it.
enum DialectFeature : uint64_t {
  DIALECT_THREADS = 0x1,            // thread, mutex and condition procedures
  DIALECT_BLOCK_SCOPES = 0x2,       // SCOPE blocks; FOR, IF, SELECT, DO, WITH scope their DIMs
  DIALECT_NAMESPACES = 0x4,         // NAMESPACE, USING, qualified names
  DIALECT_EXTERN_BLOCKS = 0x8,
  DIALECT_OVERLOAD = 0x10,          // the OVERLOAD keyword
  DIALECT_OPERATORS = 0x20,         // OPERATOR procedures
  DIALECT_CLASSES = 0x40,           // member procedures and properties of types
  DIALECT_INITIALISERS = 0x80,      // variable and field initialisers
  DIALECT_ONELINE_ECHO = 0x100,     // diagnostics echo the source in one line
  DIALECT_AUTO_VARS = 0x800,        // VAR, typed by the initialiser
  DIALECT_GOSUB = 0x10000,          // GOSUB and OPTION GOSUB
  DIALECT_CALL = 0x20000,           // the CALL statement
  DIALECT_PLAIN_LET = 0x40000,      // LET before a plain assignment
  DIALECT_PERIOD_NAMES = 0x80000,   // periods inside identifiers
  DIALECT_NUMERIC_LABELS = 0x100000,
  DIALECT_CLASSIC = 0x200000,       // tested by nothing; named in -lang lists
  DIALECT_DEFTYPES = 0x400000,      // default types from DEF letters
  DIALECT_SUFFIXES = 0x800000,      // type suffixes on names
  DIALECT_METACOMMANDS = 0x1000000, // '$DYNAMIC, '$STATIC, '$INCLUDE, '$LANG
  DIALECT_CLASSIC_STMTS = 0x2000000,  // OPTION statements, LPRINT
  DIALECT_RESUME = 0x8000000,       // RESUME
  DIALECT_ANY = 0x20000000,         // set in every dialect
};

[[nodiscard]] inline bool cfgDialectHas(uint64_t feature) { return (cfgEnv.dialectFeatures & feature) != 0; }

// Sets every option to its default for this host build; once per process.
void cfgSetDefaults();
// Ids of 44 and above are ignored by the setter and read as 0.
void cfgSetOption(int32_t id, int64_t value);
// Read for nearly every node the compiler makes: inline.
inline int64_t cfgGetOption(int32_t id) {
  return id >= 0 && id < CFG_OPTIONS ? cfgEnv.options[id] : 0;
}
// The guarded setter of source directives (#lang, #pragma msbitfields).
void cfgSetOptionFromSource(int32_t id, int64_t value);
void cfgAddDefine(std::string_view text);
void cfgAddPreInclude(std::string_view text);
void cfgAddIncludeDir(std::string_view text);

// ---- cfg_target.cpp: dialect, target-system and processor tables -------

enum CfgLang : int32_t {
  CFG_LANG_ZQ = 0,
  CFG_LANG_DEPRECATED = 1,
  CFG_LANG_ZQLITE = 2,
  CFG_LANG_QB = 3,
  CFG_LANGS = 4,
};

// TargetSystem: rows of the target-system table.
enum CfgTargetSystem : int32_t {
  CFG_SYS_WIN32 = 0,
  CFG_SYS_CYGWIN = 1,
  CFG_SYS_LINUX = 2,
  CFG_SYS_DOS = 3,
  CFG_SYS_XBOX = 4,
  CFG_SYS_FREEBSD = 5,
  CFG_SYS_DRAGONFLY = 6,
  CFG_SYS_SOLARIS = 7,
  CFG_SYS_OPENBSD = 8,
  CFG_SYS_DARWIN = 9,
  CFG_SYS_NETBSD = 10,
  CFG_SYS_JS = 11,
  CFG_SYSTEMS = 12,
};

// TargetFlags: the flags column of the target-system table.
enum CfgTargetFlag : uint32_t {
  CFG_TFLAG_UNIX = 0x1,          // Unix-like system
  CFG_TFLAG_EXPORTDIRS = 0x4,    // export directives in .drectve
  CFG_TFLAG_CALLEEPOPHIDDEN = 0x8,  // callee pops the hidden result pointer
  CFG_TFLAG_UDTINREGS = 0x10,    // small UDT results in registers
  CFG_TFLAG_UDTINFLTREGS = 0x20, // float UDT results in FP registers
  CFG_TFLAG_STACKALIGN16 = 0x40, // 16-byte stack alignment at calls
  CFG_TFLAG_ELF = 0x80,
  CFG_TFLAG_COFF = 0x100,
  CFG_TFLAG_MACHO = 0x200,
};

// CpuFamily.
enum CfgCpuFamily : int32_t {
  CFG_FAMILY_X86 = 0,
  CFG_FAMILY_X86_64 = 1,
  CFG_FAMILY_ARM = 2,
  CFG_FAMILY_AARCH64 = 3,
  CFG_FAMILY_POWERPC = 4,
  CFG_FAMILY_POWERPC64 = 5,
  CFG_FAMILY_POWERPC64LE = 6,
  CFG_FAMILY_ASMJS = 7,
  CFG_FAMILIES = 8,
};

// Rows of the CPU table.
enum CfgCpu : int32_t {
  CFG_CPU_386 = 0,
  CFG_CPU_486 = 1,
  CFG_CPU_586 = 2,
  CFG_CPU_686 = 3,
  CFG_CPU_ATHLON = 4,
  CFG_CPU_ATHLONXP = 5,
  CFG_CPU_ATHLONFX = 6,
  CFG_CPU_K8SSE3 = 7,
  CFG_CPU_PENTIUMMMX = 8,
  CFG_CPU_PENTIUM2 = 9,
  CFG_CPU_PENTIUM3 = 10,
  CFG_CPU_PENTIUM4 = 11,
  CFG_CPU_PENTIUM4SSE3 = 12,
  CFG_CPU_X86_64 = 13,
  CFG_CPU_ARMV6 = 14,
  CFG_CPU_ARMV7A = 15,
  CFG_CPU_AARCH64 = 16,
  CFG_CPU_POWERPC = 17,
  CFG_CPU_POWERPC64 = 18,
  CFG_CPU_POWERPC64LE = 19,
  CFG_CPU_ASMJS = 20,
  CFG_CPUS = 21,
};

struct DialectRow {
  const char* name;
  uint64_t features;
};

struct TargetSystemRow {
  const char* name;
  int32_t wcharType;       // DataType
  int32_t defaultCallConv; // CallingConvention
  int32_t stdcallConv;
  uint32_t flags;          // CfgTargetFlag bits
};

struct CpuFamilyRow {
  const char* name;
  int32_t defaultCpu;
};

struct CpuRow {
  const char* marchName;   // for the C compiler's -march, or null
  const char* optionName;  // as -arch takes it
  int32_t family;
  int32_t bits;            // pointer bits
  int32_t bigEndian;       // -1 or 0
};

const DialectRow& cfgDialectRow(int32_t index);
const TargetSystemRow& cfgTargetSystemRow(int32_t index);
const CpuFamilyRow& cfgCpuFamilyRow(int32_t family);
const CpuRow& cfgCpuRow(int32_t cpu);

// Lookups give -1 for a name not in the table.
int32_t cfgFindDialect(std::string_view name);  // any case
const char* cfgGetDialectName(int32_t index);
uint64_t cfgGetDialectMask(int32_t index);
int32_t cfgFindTargetSystem(std::string_view name);
int32_t cfgFindCpuFamily(std::string_view name);
int32_t cfgDefaultCpuForFamily(std::string_view name);
int32_t cfgFindCpu(std::string_view text);  // -arch
const char* cfgGetBackendName();

// The selected CPU.
const char* cfgGetCpuName();
const char* cfgGetCpuMarchName();
int32_t cfgGetCpuBits();
int cfgIs64Bit();
int32_t cfgGetCpuFamily();
int cfgIsCpuBigEndian();
int32_t cfgGetHostCpuBits();

// The selected target.
int cfgTargetIsElf();
int cfgTargetIsCoff();
int cfgTargetIsMachO();
int cfgTargetIsNotWin32();
std::string cfgMakeTargetName(int32_t system, int32_t cpu);
std::string cfgGetTargetName();
std::string cfgGetHostTargetName();
std::string cfgGetEntryName();
std::string cfgGetModuleCtorName();
int32_t cfgGetVaListKind();

void cfgRefreshDialect();
void cfgRefreshTarget();

// ---- cfg_restart.cpp: restart requests of a compile pass ---------------

void cfgRequestRestart(int32_t mask);
void cfgTakeRestartReasons(int32_t mask);
void cfgCommitRestart(int32_t mask);
// True when the pass must stop for a restart.
int cfgCheckRestart();
// True while the module is below the error limit and no restart is due.
int cfgMayContinue();
int32_t cfgGetRestartCount();

// ---- module services the lower layers reach --------------------------

// #inclib, library clauses, runtime declarations; "zqgfx?" only turns the
// graphics library on.
void cfgAddLibrary(std::string_view name);
void cfgAddLibraryDir(std::string_view path);

// The source state an include saves, one slot per include level while a
// module is open.
inline constexpr int32_t CFG_INCLUDE_LEVELS = 16;
struct CfgSourceState {
  int32_t sourceFileNumber;
  std::string sourceName;
  const char* sourceNameInterned;
  int32_t sourceIsMain;
  int32_t sourceEncoding;
};
// Null outside 0..15 or when no module is open.
CfgSourceState* cfgIncludeState(int32_t level);

// Subsystems that join the module compile once they exist. Each hook is
// null until its subsystem installs it; a source module is refused while
// the parser hook is missing rather than compiled into an empty program.
struct CfgModuleHooks {
  void (*parseInit)();         // parser context reset
  void (*parseInitModules)();  // parser statement modules
  void (*parseEndModules)();
  void (*parseSourceFile)();   // the parser's line loop over the current file
  void (*rtlInit)();           // runtime-library declarations
  void (*rtlEnd)();
  void (*rtlCallDataRestore)();  // DATA read position at the first block
  // Defines an object-like macro (the preprocessor's define).
  void (*ppAddDefine)(std::string_view name, std::string_view value);
  // Includes a file as a once-include would (include-file search).
  void (*includeFile)(std::string_view name, bool once);
  void* (*compoundStackNew)(int32_t capacity);  // the parser's statement stack
  void (*compoundStackFree)(void* stack);
  // 0 at module level outside blocks, else the error a dialect change gets there.
  int32_t (*outsideModuleLevelError)();
};

extern CfgModuleHooks cfgModuleHooks;
