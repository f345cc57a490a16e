// Driver: program entry, command line, argument files, targets, file names,
// the texts zqc prints about itself, the module compile loop and the outside
// toolchain (tools, compiling generated code, link, default libraries).
// Child processes always get argument vectors. One DriverContext per process holds
// what only the driver and the toolchain steps need; everything the compiler
// core reads goes into the option store (cfg.h).
#pragma once

#include <signal.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"

// ---- drv_main.cpp: driver context, main sequence, exit -----------------

// One input file that produces an object file: a source module, a resource
// or the XPM icon.
struct ModuleEntry {
  std::string sourceName;      // as given on the command line
  std::string* objectItem;     // its item in objectFiles, null when none
  int32_t explicitObjectName;  // the object name came from -o
  std::string besideBase = {};  // the object name without extension, fixed when compiling starts
};

struct DriverContext {
  int64_t pendingOption;             // DrvOption waiting for its value, -1 none
  ModuleEntry* lastDefaultedInput;   // a later -o renames its object
  std::string pendingObjectName;     // -o value waiting for the next input
  int64_t backendChoice;             // -gen, -1 not given
  int64_t cpuChoice;                 // -arch, -1 not given
  int32_t archNative;                // -arch native
  int64_t asmSyntaxChoice;           // -asm: -1 not given, 0 intel, 1 att
  int32_t stopAfterModules;          // -pp, -r
  int32_t keepIntermediates;         // -r, -R
  int32_t stopAfterFinalAsm;         // -rr
  int32_t keepFinalAsm;              // -rr, -RR
  int32_t keepObjects;               // -c, -C
  int32_t verbose;                   // -v
  int32_t showVersion;               // -version, or the banner was printed
  int32_t showHelp;                  // -help
  int64_t printQuery;                // DrvPrintQuery, -1 none
  std::deque<ModuleEntry> modules;   // .bas modules in command-line order
  std::deque<ModuleEntry> resources; // .rc and .res files
  ModuleEntry xpmEntry;              // the XPM icon, empty sourceName when none
  NameSet tempFiles;                 // deleted by drvExit
  std::deque<std::string> objectFiles;  // every object to link, in order
  std::deque<std::string> libraryFiles; // .a inputs
  NameSet libraries;                 // -l
  NameSet libraryPaths;              // -p
  NameSet excludedLibraries;         // -nolib
  NameSet finalLibraries;            // what the link uses
  NameSet finalLibraryPaths;
  std::string outputName;            // -x, else completed by drvFinishOutputName
  std::string mainName;              // -m, else defaulted
  std::string entryName;             // -entry
  int32_t mainGiven;                 // -m
  std::string mapFile;               // -map
  std::string subsystem;             // -s
  std::string asOptions;             // -Wa
  std::string ldOptions;             // -Wl
  std::string ccOptions;             // -Wc
  std::string xbeTitle;              // -title
  int32_t noDefaultLibs;             // -nodeflibs
  int32_t preferStatic;              // -static
  int32_t strip;                     // -strip / -nostrip
  std::string prefixDir;             // installation prefix, ends in one '/'
  std::string binDir;
  std::string incDir;
  std::string libDir;
  std::string buildPrefix;           // put in front of tool names
  int64_t cmdLineDialect;            // -lang / -forcelang
  int32_t mtGiven;                   // -mt
  int32_t argFileDepth;              // argument files being read
};

extern DriverContext drvCtx;

enum DrvPrintQuery : int32_t {
  DRV_PRINT_HOST = 0,
  DRV_PRINT_TARGET = 1,
  DRV_PRINT_X = 2,
  DRV_PRINT_ZQLIBDIR = 3,
  DRV_PRINT_SHA1 = 4,
};

// Runs the whole compiler; never returns (the process ends in drvExit).
int drvMain(int argc, char** argv);
void drvCtxInit();
void drvCtxDestroy();
void drvInit();
// Fills the hook slots through which the later subsystems join the module
// compile; once, before the first module.
void drvInstallSubsystems();
// Deletes the registered temporary files and ends the process.
[[noreturn]] void drvExit(int32_t code);
void drvAddTempFile(std::string_view name);
void drvRemoveTempFile(std::string_view name);
std::string* drvAddObjectFile(std::string_view name);
// One line on standard output.
void drvPrintLine(std::string_view text);
// Text padded with blanks to the next 14-column print zone.
std::string drvPadToZone(std::string_view text);

// ---- drv_option.cpp: the command-line options ---------------------------

enum DrvOption : int32_t {
  DRV_OPT_A, DRV_OPT_ARCH, DRV_OPT_ASM, DRV_OPT_B, DRV_OPT_BUILDPREFIX,
  DRV_OPT_C, DRV_OPT_KEEPOBJ, DRV_OPT_D, DRV_OPT_DLL, DRV_OPT_DYLIB,
  DRV_OPT_E, DRV_OPT_EARRAY, DRV_OPT_EASSERT, DRV_OPT_EDEBUG, DRV_OPT_EDEBUGINFO,
  DRV_OPT_ELOCATION, DRV_OPT_ENULLPTR, DRV_OPT_EUNWIND, DRV_OPT_ENTRY, DRV_OPT_EX,
  DRV_OPT_EXX, DRV_OPT_EXPORT, DRV_OPT_FORCELANG, DRV_OPT_FPMODE, DRV_OPT_FPU,
  DRV_OPT_G, DRV_OPT_GEN, DRV_OPT_HELP, DRV_OPT_I, DRV_OPT_INCLUDE,
  DRV_OPT_L, DRV_OPT_LANG, DRV_OPT_LIB, DRV_OPT_M, DRV_OPT_MAP,
  DRV_OPT_MAXERR, DRV_OPT_MT, DRV_OPT_NODEFLIBS, DRV_OPT_NOERRLINE, DRV_OPT_NOLIB,
  DRV_OPT_NOOBJINFO, DRV_OPT_NOSTRIP, DRV_OPT_O, DRV_OPT_OPTLEVEL, DRV_OPT_P,
  DRV_OPT_PIC, DRV_OPT_PP, DRV_OPT_PREFIX, DRV_OPT_PRINT, DRV_OPT_PROFILE,
  DRV_OPT_R, DRV_OPT_KEEPTEMP, DRV_OPT_RR, DRV_OPT_KEEPASM, DRV_OPT_S,
  DRV_OPT_SHOWINCLUDES, DRV_OPT_STATIC, DRV_OPT_STRIP, DRV_OPT_T, DRV_OPT_TARGET,
  DRV_OPT_TITLE, DRV_OPT_V, DRV_OPT_VEC, DRV_OPT_VERSION, DRV_OPT_W,
  DRV_OPT_WA, DRV_OPT_WC, DRV_OPT_WL, DRV_OPT_X, DRV_OPT_Z,
  DRV_OPTIONS,
};

struct DrvOptionAttributes {
  uint8_t takesValue;       // the value is the next argument
  uint8_t allowedInSource;  // may appear in #cmdline
  uint8_t restartsModule;   // in #cmdline: compile the module again
  int64_t restartsRun;      // in #cmdline: start the whole run again (-1)
};

const DrvOptionAttributes& drvOptionAttributes(int32_t id);
// The option word without its leading "-" ("version" for "--version").
const char* drvOptionWord(int32_t id);
// Id of the text after the first "-", or -1.
int32_t drvLookupOption(std::string_view text);
void drvHandleOption(int32_t id, std::string_view value, bool fromSource);
// ERR_INVALID_OPTION with the text quoted and, when given, a note after it
// (what is missing, the valid values), then drvExit(1).
[[noreturn]] void drvBadArgument(std::string_view text, bool fromSource, std::string_view note = {});

// ---- drv_args.cpp: arguments and argument files --------------------------

void drvParseArgs(int argc, char** argv);
void drvParseArgument(std::string_view argument, bool fromSource);
void drvReadArgsFile(std::string_view name, bool fromSource);
// Splits one line of arguments (also a #cmdline text) and applies each.
void drvSplitArgumentLine(std::string_view text, bool fromSource);
// Runs command[0] (searched on PATH when it holds no "/") with the whole
// vector as its arguments and gives the first input item of its standard
// output; empty when it cannot be started.
std::string drvReadFirstInputItem(const std::vector<std::string>& command);

// ---- drv_target.cpp: -target values and the option check ----------------

struct DrvTarget {
  int32_t system;  // CfgTargetSystem, -1 not found
  int32_t cpu;     // CfgCpu, -1 not found
};

DrvTarget drvParseTarget(std::string_view value);
int32_t drvLookupTripletCpu(std::string_view word);
DrvTarget drvSplitTriplet(std::string_view value, size_t dashPosition);
bool drvPicSupported();
void drvCheckOptions();

// ---- drv_names.cpp: installation directories and file names -------------

void drvResolvePrefix();
void drvSetupDirs();
std::string drvLibDirPath(std::string_view name);
// The lib-dir path of the file when it exists, else empty.
std::string drvFindInLibDir(std::string_view name);
void drvAddLibPath(std::string_view dir);
void drvAddModule(std::string_view name);
void drvInitModuleEntry(ModuleEntry* entry, std::string_view name, bool isResource);
void drvCheckPendingOutputName();
void drvSetDefaultOutputName();
void drvFinishOutputName();
// kind 1: the back end's output; kind 2: the assembly file.
// Where the front end writes a module's output: always in the private
// directory; drvPlaceKept moves a kept one to its name afterwards.
std::string drvGetModuleWorkName(const ModuleEntry& entry);
std::string drvGetModuleOutputName(const ModuleEntry& entry, int32_t kind);
// The module's object: its given name, or the private directory's copy of
// that name when the object is not kept and the name is taken.
std::string drvGetModuleObjectName(const ModuleEntry& entry);
std::string drvGetPreprocessedName(const ModuleEntry& entry);

// ---- drv_texts.cpp: usage, version and target lines ----------------------

void drvPrintUsage(bool verbose);
void drvPrintVersion(bool verbose);
void drvAppendFeatureWord(std::string& list, std::string_view word);
void drvPrintTargetInfo();

// ---- drv_tool.cpp: outside tools -----------------------------------------

// Rows of the tool table; both emcc rows read EMCC but keep their own path.
enum DrvTool : int32_t {
  DRV_TOOL_AS,
  DRV_TOOL_AR,
  DRV_TOOL_LD,
  DRV_TOOL_GCC,
  DRV_TOOL_LLC,
  DRV_TOOL_DLLTOOL,
  DRV_TOOL_GORC,
  DRV_TOOL_CXBE,
  DRV_TOOL_DXE3GEN,
  DRV_TOOL_EMCC_LINK,
  DRV_TOOL_EMCC_CC,
  DRV_TOOL_OPT,
  DRV_TOOL_WINDRES,
  DRV_TOOLS,
};

// Flag bits of a tool row.
enum DrvToolFlag : uint32_t {
  DRV_TOOL_ENVOVERRIDE = 2,   // the environment may name the executable
  DRV_TOOL_PATHRESOLVED = 4,  // path holds the resolved executable
};

struct ToolEntry {
  const char* name;  // file name without extension
  uint32_t flags;    // DrvToolFlag bits
  std::string path;  // the resolved executable
  const char* envName = nullptr;  // the override variable, when not the upper-cased name
};

// One child-process argument per element; never joined into a shell line.
using DrvArgs = std::vector<std::string>;

ToolEntry& drvToolEntry(int32_t row);
// Forgets every resolved path (tests change the environment between runs).
void drvResetToolPaths();
const std::string& drvGetToolPath(int32_t row);
// Runs the row's tool with args and waits: true when it exited with 0.
// A tool that cannot be started is ERR_EXECUTABLE_NOT_FOUND with its path.
// errFd, when given, receives the tool's standard error.
[[nodiscard]] bool drvRunTool(std::string_view label, int32_t row, const DrvArgs& args, int errFd = -1);
// Runs a tool that writes output: the file is registered for removal before
// the tool starts, so that a tool stopped or failing midway leaves none of
// it, and is let go after success when the user keeps it.
[[nodiscard]] bool drvRunToolWriting(std::string_view label, int32_t row, const DrvArgs& args,
                                     const std::string& output, bool kept);
// Runs path with args (argv[0] is path) and gives its exit code, -1 when it
// cannot be started; quiet sends its standard output to /dev/null.
int32_t drvSpawnWait(const std::string& path, const DrvArgs& args, bool quiet, int errFd = -1);
// The linker's messages with each undefined reference to a procedure made in
// one of the modules said as BASIC sees it: the procedure's name and the
// module whose code calls it (objects maps an object file to its module);
// every other line as it was.
std::string drvTranslateLinkerLog(std::string_view log, const std::vector<std::pair<std::string, std::string>>& objects,
                                  bool stdcallNames);
// The arguments joined with blanks, as the verbose lines show them.
// A file name as a tool argument: a relative name that starts with '-' gets
// "./" in front, so that no tool reads it as an option.
std::string drvFileArg(const std::string& name);
std::string drvJoinArgs(const DrvArgs& args);
// Appends the blank-separated words of a -Wa/-Wc/-Wl text.
void drvAppendOptionWords(DrvArgs& args, std::string_view text);
bool drvLinkerIsGold();
bool drvUseGold();

// ---- drv_link.cpp: the link command per target ---------------------------

[[nodiscard]] bool drvLink();
// A start-up object or script of the installation's library directory.
std::string drvLibFileArg(std::string_view file);
// The linker's arguments for an executable or DLL (not a DOS DLL), in the
// order the linker needs them.
DrvArgs drvLinkArgs();

// ---- drv_libs.cpp: default libraries and library paths -------------------

void drvAddDefaultLibPaths();
void drvAddDefaultLib(std::string_view name);
std::string drvRuntimeLibSuffix();
void drvAddDefaultLibs();
void drvApplyNoLib();

// ---- drv_build.cpp: compiling generated code, assembling, resources ------

DrvArgs drvCompileGeneratedArgs(const ModuleEntry& entry);
[[nodiscard]] bool drvCompileGenerated(const ModuleEntry& entry);
void drvCompileAllGenerated();
DrvArgs drvAssembleArgs(const ModuleEntry& entry);
[[nodiscard]] bool drvAssembleModule(const ModuleEntry& entry);
void drvAssembleModules();
[[nodiscard]] bool drvCompileResource(ModuleEntry& entry);
void drvCompileResources();

// ---- drv_files.cpp: inputs, outputs and the private temporary directory --

// False (with an error) when writing path would overwrite a file the user
// gave as an input.
[[nodiscard]] bool drvCheckNotInput(std::string_view path);
// Before anything is built: the program or library a linking run makes must
// not have the name of a module's C, IR, assembly or object file.
[[nodiscard]] bool drvCheckOutputNotIntermediate();
// The private directory for invented temporary files, made on first use
// (exclusively, mode 0700); empty when it cannot be made.
const std::string& drvTempDir();
// Where an intermediate file named beside its source is made: that name
// when the user keeps it, else the private directory under the same file
// name. Stable for the same name and owner (the module's source, or the
// step that makes the file).
std::string drvIntermediateName(const std::string& beside, bool kept, const std::string& owner);
// Moves a file made in the private directory to the name the user keeps it
// under: renamed there, or (across file systems) copied to a fresh private
// name in that folder and renamed, so that no link planted at the name is
// followed. False, with an error shown, when it cannot be placed.
bool drvPlaceKept(const std::string& made, const std::string& kept);
// Forgets the names taken so far (a new run of the driver).
void drvResetIntermediates();
// Removes the private directory (after its files were deleted).
void drvRemoveTempDir();

// ---- drv_stop.cpp: ending on SIGINT, SIGTERM and SIGHUP --------------------

// Makes those signals stop the running tool, delete the temporary files and
// the private directory, and end the process by the same signal. A signal
// the process was started ignoring stays ignored. The signals of a crash
// (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) clean up alike, then go to the
// action they had before (the default one, or a sanitizer's).
void drvStopInstall();
// Blocks those signals in the calling thread, before it starts the driver's
// thread and only waits for it: they then reach the thread that runs the
// tools and changes the handler's state, and drvStopInstall there unblocks
// them again.
void drvStopHoldInCaller();
// Holds those signals back, and the crash signals, while the state their
// handlers read changes.
struct DrvStopBlock {
  DrvStopBlock();
  ~DrvStopBlock();
  DrvStopBlock(const DrvStopBlock&) = delete;
  DrvStopBlock& operator=(const DrvStopBlock&) = delete;
  sigset_t saved;  // the signal mask before
};
// The private directory the handler removes ("" for none).
void drvStopTrackDir(const std::string& dir);
// A temporary file the handler deletes, added or forgotten.
void drvStopTrackFile(std::string_view name, bool add);
// Starts path with argv (quiet: standard output to /dev/null) and waits for
// it, a stop signal stopping it too; its exit code (128 + the signal when
// one ended it), -1 when it cannot be started.
int32_t drvStopSpawnWait(const char* path, char* const* argv, bool quiet, int errFd = -1);

// ---- drv_modules.cpp: the module compile loop ----------------------------

void drvCompileModules();
void drvCompileModule(ModuleEntry& entry, bool isMain, bool isCtInfo, int32_t number);

// ---- drv_lib.cpp: static libraries ----------------------------------------

// The run's objects (after the compile-time-information member where one is
// made) archived with ar into outputName.
[[nodiscard]] bool drvArchive();
// Compiles an empty module into "__zq_ct.inf", whose object then carries the
// run's compile-time information; the object's path, empty on failure.
[[nodiscard]] std::string drvMakeCtInfoObject();

// ---- drv_cti.cpp: reading compile-time information back -----------------

// Kinds of payload entry; the order is the table's, shared with the writer.
enum CtInfoEntry : int32_t {
  CTINFO_END = -1,
  CTINFO_LIB = 0,   // "-l" name
  CTINFO_PATH = 1,  // "-p" directory
  CTINFO_MT = 2,    // "-mt"
  CTINFO_GFX = 3,   // "-gfx"
  CTINFO_LANG = 4,  // "-lang" dialect
};

const char* ctinfoOptionText(int32_t kind);
// Each scan forgets the previous file; no payload when the file is not a
// COFF object (or an archive whose first ordinary member is "__zq_ct.inf").
void ctinfoScanObject(std::string_view fileName);
void ctinfoScanLibrary(std::string_view fileName);
// Scans the first lib<name>.a found along the paths; nothing when none.
void ctinfoFindLibrary(std::string_view name, const NameSet* paths);
// The same, on bytes already in memory (fileName is only for warnings).
void ctinfoScanObjectBytes(std::string_view fileName, std::string bytes);
void ctinfoScanLibraryBytes(std::string_view fileName, std::string bytes);
// The next entry's kind, with its value for the kinds that have one;
// CTINFO_END at the end of the payload.
int32_t ctinfoNextEntry(std::string& value);
const std::string& ctinfoSourceName();
void ctinfoRelease();
// Every object, named library and library file given to the run.
void drvReadCtInfo();
// Applies the entries of the last scan to the run, then releases it.
void drvApplyCtInfo();

// ---- drv_implib.cpp: Windows import libraries ------------------------------

// Removes the "DATA" markers the linker puts on exported variables, which
// dlltool does not accept; true when the file was rewritten.
[[nodiscard]] bool drvCleanDefFile(const std::string& defFile);
// lib<base>.dll.a beside the DLL from its module-definition file.
[[nodiscard]] bool drvMakeImportLib(const std::string& base, const std::string& defFile);

// ---- drv_xpm.cpp: the XPM icon module ------------------------------------

// The module text that exports the icon's lines as "zq_program_icon"; false
// when the file is not an XPM file or holds no quoted line.
[[nodiscard]] bool drvWriteXpmModule(const std::string& xpmFile, std::string& text);
// True when there is no icon, or its module was written and compiled.
[[nodiscard]] bool drvCompileXpm();
void drvBuildXpmModule();
