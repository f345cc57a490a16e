// The driver's command line, run against the built zqc: arguments, exit
// code and what it prints; plus the -target table in process.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/ir.h"
#include "base/cfg.h"
#include "driver/cfg_module.h"
#include "driver/drv.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

namespace fs = std::filesystem;

// Checks the driver both as a separate zqc process and through its functions inside the test
// process. DriverRun supplies a scratch directory and points TMPDIR at it; checkRun compares a run
// with a CommandCase. In-process tests share the global drvCtx and cfgEnv, so they begin with
// applyArgs, which resets the driver and parses arguments, or with settle, which also checks the
// combination and fixes the directories. ModuleLoop swaps the parser hooks for recording
// functions. Code that ends the process, such as drvMain, runs in the child of a death test.
struct RunResult {
  int exitCode;
  std::string out;
};

// Runs zqc in dir with args (and NAME=VALUE settings added to the
// environment); stdout and stderr are both captured.
RunResult runCommand(std::string exe, const std::vector<std::string>& args, const fs::path& dir,
                     const std::vector<std::string>& settings = {}) {
  std::vector<std::string> argv{exe};
  argv.insert(argv.end(), args.begin(), args.end());
  // The output file lies in the run's own directory and is overwritten by the next run.
  fs::path outFile = dir / "zqc.out";
  bool started = false;
  ToolOptions options;
  options.dir = dir;
  options.env = settings;
  options.started = &started;
  int rc = runTool(argv, outFile, options);
  // An exit code of -1 marks a tool that could not be started, which no expected code in the tests
  // equals.
  if (!started) return {-1, "cannot start " + exe};
  return {rc, readFile(outFile)};
}

RunResult runZqc(const std::vector<std::string>& args, const fs::path& dir,
                 const std::vector<std::string>& settings = {}) {
  return runCommand(std::string(ZQC_BINARY_DIR) + "/zqc", args, dir, settings);
}

// Counts line feeds, so a last line without one is not counted: "a\nb" gives 1.
int countLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Scratch directory for one test, with TMPDIR redirected into it for the test process and the
// tools it starts.
class DriverRun : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zqc-drv-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // The driver's private directory goes inside dir, so that it goes with it
    // even where a test never reaches the driver's own clean-up.
    const char* tmp = getenv("TMPDIR");
    // An unset and an empty TMPDIR look the same from here on, and TearDown leaves the variable
    // unset for both.
    savedTmp = tmp ? tmp : "";
    setenv("TMPDIR", dir.c_str(), 1);
  }
  void TearDown() override {
    // Must come before dir is removed, since the driver's private directory lies inside it.
    drvRemoveTempDir();
    if (savedTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", savedTmp.c_str(), 1);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  fs::path dir;
  std::string savedTmp;
};

// Expected result of one run. The lines may appear in any order and among others; lineCount then
// limits how many there are in total.
struct CommandCase {
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> lines;  // each must appear as a whole line
  int lineCount;                   // -1: not checked
};

void checkRun(const RunResult& r, const CommandCase& c) {
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
  for (const std::string& line : c.lines) {
    // The line feed put before the output lets the first line match like the others. An expected
    // empty line works too: output "\n" becomes "\n\n", which contains the "\n\n" looked for.
    EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos)
        << "missing line: " << line << "\n" << r.out;
  }
  if (c.lineCount >= 0) {
    EXPECT_EQ(countLines(r.out), c.lineCount) << r.out;
  }
}

const std::string kHost = ZQC_HOST_TARGET;
// Taken from the test program's own pointer size, which stands for the compiler built along with
// it.
const std::string kBits = sizeof(void*) == 8 ? "64" : "32";
const std::string kBanner = "Zorquil Compiler - Version " + std::string(CFG_VERSION_TEXT) + " (" +
                            CFG_BUILD_DATE_ISO + "), built for " + kHost + " (" + kBits + "bit)";

TEST_F(DriverRun, CommandLines) {
  const std::string usage = "usage: zqc [options] <input files>";
  // Where a case counts more lines than it names, the rest is output whose text is not checked.
  // The -print x cases show the output name: the directory and base name of the first source, or
  // of the module given with -m, then the target's prefix and extension. Without an input it is
  // "unnamed", and -x overrides it all. The name of 300 letters must come through uncut.
  const CommandCase cases[] = {
      {{}, 1, {usage, "  -gen gas|gas64|gcc|llvm  Select code generation backend"}, 67},
      {{"-help"}, 1, {usage}, 67},
      {{"--help"}, 1, {usage}, 67},
      {{"-help", "-v"}, 1, {kBanner, usage, "  -gen gas64       Select GNU gas 64-bit assembler backend",
                            "  -z retinflts     Enable returning some types in floating point registers"},
       3 + 99},
      {{"-version"}, 0, {kBanner, "standalone"}, 3},
      {{"--version"}, 0, {kBanner}, 3},
      {{"-version", "-v", "a.bas"}, 0,
       {kBanner, "target:       linux-x86_64, x86-64, 64bit", "backend:      gcc"}, 5},
      {{"-version", "-v", "-target", "win32"}, 0,
       {"target:       win32, 686, 32bit", "backend:      gas"}, 5},
      {{"--v"}, 1, {"error 81: Invalid command-line option \"--v\""}, 1},
      {{"-o"}, 1, {"error 81: Invalid command-line option \"-o\" (the value after it is missing)"}, 1},
      {{"a.bas", "-x"}, 1, {"error 81: Invalid command-line option \"-x\" (the value after it is missing)"}, 1},
      {{"-lang", "qbasic", "a.bas"}, 1,
       {"error 81: Invalid command-line option \"qbasic\" (-lang takes zq, deprecated, zqlite or qb)"}, 1},
      {{"-forcelang", "QBX"}, 1,
       {"error 81: Invalid command-line option \"QBX\" (-forcelang takes zq, deprecated, zqlite or qb)"}, 1},
      {{"readme"}, 1, {"error 81: Invalid command-line option \"readme\""}, 1},
      {{"-asm", "ATT"}, 1, {"error 81: Invalid command-line option \"ATT\""}, 1},
      {{"-arch", "i686"}, 1, {"error 81: Invalid command-line option \"-arch i686\""}, 1},
      {{"-maxerr", "0"}, 1, {"error 81: Invalid command-line option \"0\""}, 1},
      {{"-print", "host"}, 0, {kHost}, 1},
      {{"-print", "target"}, 0, {kHost}, 1},
      {{"-print", "sha-1"}, 0, {""}, 1},
      {{"-print", "zqlibdir", "-prefix", "/opt/kit//"}, 0, {"/opt/kit/lib/" + kHost}, 1},
      {{"-print", "zqlibdir", "-target", "win64", "-prefix", "D:\\kit\\"}, 0, {"D:/kit/lib/win64"}, 1},
      {{"-print", "x"}, 0, {""}, 1},
      {{"-print", "x", "-target", "win64"}, 0, {".exe"}, 1},
      {{"-print", "x", "hello.bas"}, 0, {"hello"}, 1},
      {{"-print", "x", "File.BAS"}, 0, {"File"}, 1},
      {{"-print", "x", "-dll", "dir/foo.bas"}, 0, {"dir/libfoo.so"}, 1},
      {{"-print", "x", "-lib", "dir/foo.bas"}, 0, {"dir/libfoo.a"}, 1},
      {{"-print", "x", "-target", "win64", "src/hello.bas"}, 0, {"src/hello.exe"}, 1},
      {{"-print", "x", "-target", "win64", "-dll", "dir/foo.bas"}, 0, {"dir/foo.dll"}, 1},
      {{"-print", "x", "-target", "dos", "-dll", "foo.bas"}, 0, {"foo.dxe"}, 1},
      {{"-print", "x", "-target", "js-asmjs", "foo.bas"}, 0, {"foo.html"}, 1},
      {{"-print", "x", "-target", "win64", "a.o"}, 0, {"a.exe"}, 1},
      {{"-print", "x", "a.o"}, 0, {"a"}, 1},
      {{"-print", "x", "-target", "win64", "-l", "x"}, 0, {"unnamed.exe"}, 1},
      {{"-print", "x", "-l", "x"}, 0, {"unnamed"}, 1},
      {{"-print", "x", "-m", "main", "a.bas", "main.bas"}, 0, {"main"}, 1},
      {{"-print", "x", "-x", "out.bin", "a.bas"}, 0, {"out.bin"}, 1},
      {{"-print", "x", "-m", std::string(300, 'm')}, 0, {std::string(300, 'm')}, 1},
      {{"-gen", "gas", "hello.bas"}, 1,
       {"error 83: Selected -gen gas|gas64 ASM backend is incompatible with CPU x86-64; use -target linux-x86 "
        "for 32-bit code, or -gen gas64"}, 1},
      {{"-gen", "gas", "-target", "win64", "hello.bas"}, 1,
       {"error 83: Selected -gen gas|gas64 ASM backend is incompatible with CPU x86-64; use -target win32 "
        "for 32-bit code, or -gen gas64"}, 1},
      {{"-gen", "gas64", "-arch", "686", "hello.bas"}, 1,
       {"error 83: Selected -gen gas|gas64 ASM backend is incompatible with CPU 686; use -gen gas"}, 1},
      {{"-vec", "1", "hello.bas"}, 1, {"error 284: Selected option requires an SSE FPU mode"}, 1},
      {{"-fpmode", "fast", "hello.bas"}, 1, {"error 284: Selected option requires an SSE FPU mode"}, 1},
      {{"-target", "linux", "app.rc"}, 1, {}, 1},
      {{"-print", "x", "-o", "x.o", "a.bas", "-o", "y.o"}, 0,
       {"error 292: -o <file> option without corresponding input file -o y.o", "a"}, 2},
      {{"-print", "x", "-pic", "a.bas"}, 0, {"a"}, 2},
      {{"-print", "x", "-dll", "-pic", "a.bas"}, 0, {"liba.so"}, 1},
      {{"-print", "x", "-asm", "att", "-gen", "gas", "-arch", "686", "a.bas"}, 0, {"a"}, 2},
      {{"@"}, 1, {"error 81: Invalid command-line option \"@\""}, 1},
      {{"@missing.txt"}, 1, {"error 26: File access error missing.txt"}, 1},
      {{"a.bas"}, 1, {}, 1},
      {{"-v", "a.bas"}, 1, {kBanner, "target:       linux-x86_64, x86-64, 64bit"}, -1},
  };
  for (const CommandCase& c : cases) {
    std::string joined;
    // The joined arguments serve only as the trace that names a failing case.
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE("zqc " + joined);
    checkRun(runZqc(c.args, dir), c);
  }
}

TEST_F(DriverRun, ArgumentFiles) {
  // Mixes extra blanks, several options on a line and a quoted name with a blank, which must stay
  // one argument.
  write("two.txt", "  -print x  \n-target win64 'my dir/a.bas'\n");
  write("self.txt", "@self.txt\n");
  write("tail.txt", "-print x\n-o\n");
  // Covers a carriage return before the line feed and an apostrophe inside double quotes, which
  // must not open a quotation of its own.
  write("quoted.txt", "-print   x\r\n-x \"it's out.bin\"\n");
  // Ends with an option that still waits for its value; the value then comes from the command line
  // after the file.
  write("values.txt", "-print\n");
  // In the last case -o takes the next argument whatever it looks like, so -v becomes an object
  // name and the output stays at one line instead of growing verbose.
  const CommandCase cases[] = {
      {{"@two.txt"}, 0, {"my dir/a.exe"}, 1},
      {{"@self.txt"}, 1, {"error 27: Recursion level too deep @self.txt"}, 1},
      {{"@tail.txt"}, 1, {"error 81: Invalid command-line option \"-o\" (the value after it is missing)"}, 1},
      {{"@quoted.txt"}, 0, {"it's out.bin"}, 1},
      {{"@values.txt", "target"}, 0, {kHost}, 1},
      {{"-o", "-v", "@two.txt"}, 0, {"my dir/a.exe"}, 1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    checkRun(runZqc(c.args, dir), c);
  }
}

TEST_F(DriverRun, ArgumentFileDepth) {
  // A chain of n files, each naming the next; the last asks for -print host.
  auto chain = [&](int n) {
    // File i names file i+1, so reading f1 nests n files deep.
    for (int i = 1; i <= n; ++i)
      write("f" + std::to_string(i), i < n ? "@f" + std::to_string(i + 1) + "\n" : "-print host\n");
  };
  // 129 files are the deepest chain accepted.
  chain(129);
  checkRun(runZqc({"@f1"}, dir), {{}, 0, {kHost}, 1});
  // Writes f129 anew so that it names f130, the first file too deep; the error gives the name of
  // that file and nothing is printed for -print host.
  chain(130);
  checkRun(runZqc({"@f1"}, dir), {{}, 1, {"error 27: Recursion level too deep @f130"}, 1});
}

TEST(DriverTarget, TargetValues) {
  struct Case {
    const char* value;
    // Both parts are reported separately: win32-i686 has a known system with an unknown processor,
    // so only cpu is -1.
    int32_t system, cpu;  // -1: refused
    const char* name;     // the target name of an accepted value
  };
  // Short names are accepted in any case, as WIN32 shows, but X86_64-Linux-Gnu is refused. Several
  // values can share one target name: i386-pc-msdosdjgpp keeps the processor 386 and is still
  // called dos, and arm stands for ARMv7-A.
  const Case cases[] = {
      {"win64", CFG_SYS_WIN32, CFG_CPU_X86_64, "win64"},
      {"win32", CFG_SYS_WIN32, CFG_CPU_686, "win32"},
      {"WIN32", CFG_SYS_WIN32, CFG_CPU_686, "win32"},
      {"dos", CFG_SYS_DOS, CFG_CPU_686, "dos"},
      {"xbox", CFG_SYS_XBOX, CFG_CPU_686, "xbox"},
      {"linux", CFG_SYS_LINUX, CFG_CPU_X86_64, "linux-x86_64"},
      {"linux-x86", CFG_SYS_LINUX, CFG_CPU_686, "linux-x86"},
      {"linux-x86_64", CFG_SYS_LINUX, CFG_CPU_X86_64, "linux-x86_64"},
      {"linux-arm", CFG_SYS_LINUX, CFG_CPU_ARMV7A, "linux-arm"},
      {"js-asmjs", CFG_SYS_JS, CFG_CPU_ASMJS, "js-asmjs"},
      {"x86_64-w64-mingw32", CFG_SYS_WIN32, CFG_CPU_X86_64, "win64"},
      {"i686-pc-linux-gnu", CFG_SYS_LINUX, CFG_CPU_686, "linux-x86"},
      {"i386-pc-msdosdjgpp", CFG_SYS_DOS, CFG_CPU_386, "dos"},
      {"aarch64-linux-gnu", CFG_SYS_LINUX, CFG_CPU_AARCH64, "linux-aarch64"},
      {"arm-linux-gnueabihf", CFG_SYS_LINUX, CFG_CPU_ARMV7A, "linux-arm"},
      {"ppc64-linux-gnu", CFG_SYS_LINUX, CFG_CPU_POWERPC64, "linux-powerpc64"},
      {"ppc64le-linux-gnu", CFG_SYS_LINUX, CFG_CPU_POWERPC64LE, "linux-powerpc64le"},
      {"js", -1, -1, nullptr},
      {"win32-i686", CFG_SYS_WIN32, -1, nullptr},
      {"X86_64-Linux-Gnu", -1, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DrvTarget t = drvParseTarget(c.value);
    EXPECT_EQ(t.system, c.system);
    EXPECT_EQ(t.cpu, c.cpu);
    // Refused values have no name, and cfgMakeTargetName is not called with a system or processor
    // of -1.
    if (c.name) {
      EXPECT_EQ(cfgMakeTargetName(t.system, t.cpu), c.name);
    }
  }
}

// A procedure declared and called but defined nowhere: the linker's
// undefined reference comes out as the BASIC name and the calling module,
// once each, and names no generated file.
TEST_F(DriverRun, UndefinedProcedureNamesTheBasicProcedureAndItsCaller) {
  // helper is called twice here but may be reported just once for this module. The function in a
  // namespace checks that the name is shown with its scope and parameter type.
  write("main.bas", "declare sub helper(byval n as integer)\nnamespace ns\ndeclare function twice(byval n as integer) as integer\nend namespace\n"
                    "helper 1\nhelper 2\nprint ns.twice(2)\n");
  write("other.bas", "declare sub helper(byval n as integer)\nsub user()\nhelper 3\nend sub\n");
  // The two back ends leave different object files behind, and the messages must not differ for
  // it.
  for (const char* gen : {"gcc", "gas64"}) {
    SCOPED_TRACE(gen);
    RunResult r = runZqc({"-gen", gen, "main.bas", "other.bas"}, dir);
    // The count of 3 also shows that none of the linker's own lines are left over.
    checkRun(r, {{}, 1,
                 {"error 8: Undefined symbol, HELPER, called in main.bas: it is declared, but no module or library defines its body",
                  "error 8: Undefined symbol, NS::TWICE(long), called in main.bas: it is declared, but no module or library defines its body",
                  "error 8: Undefined symbol, HELPER, called in other.bas: it is declared, but no module or library defines its body"},
                 3});
    EXPECT_EQ(r.out.find(".c:"), std::string::npos) << r.out;
  }
}

TEST(LinkerLog, UndefinedReferencesOfOurModules) {
  // Pairs the object path the linker prints with the source name to show in its place.
  const std::vector<std::pair<std::string, std::string>> objects = {{"/tmp/d/a.o", "a.bas"}, {"b.o", "sub/b.bas"}};
  struct Case {
    const char* log;
    bool stdcall;
    const char* shown;
  };
  // The object named in an "in function" line applies to the reference lines after it. With
  // stdcall set, _HELPER@8 loses the underscore and the byte count. _ZN2NS5TWICEEl is a C++-style
  // mangled name and reads as NS::TWICE(long). The library in the last case is not in the object
  // list, so its lines pass through unchanged.
  const Case cases[] = {
      {"/usr/bin/ld: /tmp/d/a.o: in function `main':\na.c:(.text+0x32): undefined reference to `HELPER'\n", false,
       "error 8: Undefined symbol, HELPER, called in a.bas: it is declared, but no module or library defines its body\n"},
      {"ld: b.o:fake:(.text+0x9): undefined reference to `_HELPER@8'\n", true,
       "error 8: Undefined symbol, HELPER, called in sub/b.bas: it is declared, but no module or library defines its body\n"},
      {"ld: b.o: in function `F':\n(.text+0x1): undefined reference to `_ZN2NS5TWICEEl'\n", false,
       "error 8: Undefined symbol, NS::TWICE(long), called in sub/b.bas: it is declared, but no module or library defines its body\n"},
      // A library's own reference and other messages stay as the linker wrote them.
      {"ld: /usr/lib/libm.a(x.o): in function `f':\nx.c:(.text): undefined reference to `g'\nld: cannot find -lfoo\n", false,
       "ld: /usr/lib/libm.a(x.o): in function `f':\nx.c:(.text): undefined reference to `g'\nld: cannot find -lfoo\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(drvTranslateLinkerLog(c.log, objects, c.stdcall), c.shown);
  }
}

TEST_F(DriverRun, RefusedTargetsAreInvalidOptions) {
  // The same values that drvParseTarget refuses above, now through the program: the run ends with
  // the error and does not get as far as printing a target.
  for (const char* value : {"js", "win32-i686", "X86_64-Linux-Gnu"}) {
    SCOPED_TRACE(value);
    checkRun(runZqc({"-print", "target", "-target", value}, dir),
             {{}, 1, {"error 81: Invalid command-line option \"" + std::string(value) + "\""}, 1});
  }
}

}  // namespace

namespace {

// Applies command-line arguments in process, from a fresh driver state.
void applyArgs(const std::vector<std::string>& args, bool fromSource = false) {
  // The order matters: the old state is released, then a new context is made and filled with
  // defaults. Without it the options of an earlier test would still be in force.
  drvCtxDestroy();
  drvCtxInit();
  drvInit();
  // Arguments go in one at a time, and an option that needs a value has the driver wait for the
  // next call.
  for (const std::string& a : args) drvParseArgument(a, fromSource);
}

TEST(DriverOptions, StoreEffects) {
  struct Case {
    std::vector<std::string> args;
    CfgOption id;
    int64_t value;
  };
  // Warning flags add up: next sets bit 3, so ...917 becomes ...91F. Optimisation levels are
  // clamped to 0 to 3. The stack size is in KiB: 100 gives 102400, while 10 would give 10240 and
  // is raised to the minimum for the word size. -forcelang wins over -lang in either order.
  // Switches such as -exx are stored as -1.
  const Case cases[] = {
      {{"-w", "pedantic"}, CFG_OPT_WARNFLAGS, 0xFFFFF917},
      {{"-w", "pedantic", "-w", "next"}, CFG_OPT_WARNFLAGS, 0xFFFFF91F},
      {{"-w", "error", "-w", "pedantic"}, CFG_OPT_WARNFLAGS, 0xFFFFF917},
      {{"-w", "constness"}, CFG_OPT_WARNLEVEL, 0},
      {{"-w", "nonsense"}, CFG_OPT_WARNLEVEL, 0},
      {{"-w", "-1"}, CFG_OPT_WARNLEVEL, 1},
      {{"-w", "none"}, CFG_OPT_WARNLEVEL, 4},
      {{"-O", "max"}, CFG_OPT_OPTLEVEL, 3},
      {{"-O", "9"}, CFG_OPT_OPTLEVEL, 3},
      {{"-O", "-2"}, CFG_OPT_OPTLEVEL, 0},
      {{"-maxerr", "inf"}, CFG_OPT_MAXERRORS, 2147483647},
      {{"-vec", "none"}, CFG_OPT_VECTORIZE, 0},
      {{"-vec", "2"}, CFG_OPT_VECTORIZE, 2},
      {{"-fpu", "sse"}, CFG_OPT_FPU, 1},
      {{"-lang", "qb", "-forcelang", "zq"}, CFG_OPT_LANG, CFG_LANG_ZQ},
      {{"-forcelang", "zq", "-lang", "qb"}, CFG_OPT_LANG, CFG_LANG_ZQ},
      {{"-lang", "QB"}, CFG_OPT_LANG, CFG_LANG_QB},
      {{"-t", "10"}, CFG_OPT_STACKSIZE, sizeof(void*) == 8 ? 65536 : 32768},
      {{"-t", "100"}, CFG_OPT_STACKSIZE, 102400},
      {{"-z", "RETINFLTS"}, CFG_OPT_RETINFLTS, -1},
      {{"-exx"}, CFG_OPT_NULLPTRCHECK, -1},
      {{"-s", "gui"}, CFG_OPT_GUI, 1},
      {{"-noerrline"}, CFG_OPT_SHOWERRLINE, 0},
      {{"-target", "win32"}, CFG_OPT_CPU, CFG_CPU_686},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    applyArgs(c.args);
    EXPECT_EQ(cfgGetOption(c.id), c.value);
  }
}

TEST(DriverOptions, DriverFields) {
  applyArgs({"-Wa", "-g,--32", "-Wa", "x", "-nolib", "a,,b", "-prefix", "D:\\kit\\"});
  // Each -Wa value is stored with a blank on both sides and its commas turned into blanks, which
  // is why two blanks stand before x.
  EXPECT_EQ(drvCtx.asOptions, " -g --32  x ");
  EXPECT_EQ(drvCtx.prefixDir, "D:/kit");
  std::vector<std::string> excluded;
  // The set keeps the order of insertion, and the empty name between the two commas of "a,,b" is
  // left out.
  for (NameSetItem* it = nameSetFirst(&drvCtx.excludedLibraries); it; it = nameSetNext(it))
    excluded.emplace_back(it->text.data, zq_StrLen(&it->text, -1));
  EXPECT_EQ(excluded, (std::vector<std::string>{"a", "b"}));
}

TEST(DriverOptions, ObjectNames) {
  // An -o after a source renames that source's object, and a later one replaces an earlier, so
  // a.bas ends up with y.o.
  applyArgs({"a.bas", "-o", "x.o", "-o", "y.o", "b.bas", "-o", "p.txt", "src/c.bas", "res/app.rc"});
  // An assertion, because the lines below index the list.
  ASSERT_EQ(drvCtx.modules.size(), 3u);
  EXPECT_EQ(*drvCtx.modules[0].objectItem, "y.o");
  EXPECT_EQ(*drvCtx.modules[1].objectItem, "p.txt");  // the -o after b.bas renames b's object
  EXPECT_EQ(*drvCtx.modules[2].objectItem, "src/c.o");
  // A resource's default object ends in .obj, not .o, so a source and a resource with the same
  // base name do not collide.
  EXPECT_EQ(*drvCtx.resources.at(0).objectItem, "res/app.obj");
  // The preprocessed text takes a name given with -o; without one it is the source name with
  // .pp.bas.
  EXPECT_EQ(drvGetPreprocessedName(drvCtx.modules[0]), "y.o");
  EXPECT_EQ(drvGetPreprocessedName(drvCtx.modules[2]), "src/c.pp.bas");
  // Intermediates that the run deletes live in its private directory.
  EXPECT_EQ(withoutPrivateDir(drvGetModuleOutputName(drvCtx.modules[2], 1)), "c.c");
  // The second argument picks the stage: 1 is the C file, 2 the assembler file. The src/ of the
  // source is dropped in the private directory.
  EXPECT_EQ(withoutPrivateDir(drvGetModuleOutputName(drvCtx.modules[2], 2)), "c.asm");
  // Three modules and one resource.
  EXPECT_EQ(drvCtx.objectFiles.size(), 4u);
  drvRemoveTempDir();
}

TEST(DriverOptions, CmdlineRestartMarks) {
  struct Case {
    const char* line;
    int32_t pending;
  };
  // Some options can be applied by compiling the module again, others change the whole run; a
  // target change needs both, so its marks are combined. -v and -l take effect without a restart.
  const Case cases[] = {
      {"-g", CFG_RESTART_MODULE},
      {"-target win64", CFG_RESTART_MODULE | CFG_RESTART_RUN},
      {"-pic", CFG_RESTART_RUN},
      {"-v -l m", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears the mark left by the case before.
    applyArgs({});
    // The second argument says that the line comes from a source, which is what makes options
    // leave restart marks.
    drvSplitArgumentLine(c.line, true);
    EXPECT_EQ(cfgEnv.restartPending, c.pending);
  }
  applyArgs({});
  drvSplitArgumentLine("-lang qb", true);
  // A dialect from a source's option line goes into an option of its own.
  EXPECT_EQ(cfgGetOption(CFG_OPT_CMDLINELANG), CFG_LANG_QB);
}

TEST(DriverOptionsDeathTest, NotAllowedInCmdline) {
  for (const char* line : {"-print x", "-help"}) {
    SCOPED_TRACE(line);
    // The refusal ends the process, so it has to run in a child; the empty pattern accepts
    // whatever is printed.
    EXPECT_EXIT(
        {
          applyArgs({});
          drvSplitArgumentLine(line, true);
        },
        ::testing::ExitedWithCode(1), "");
  }
}

}  // namespace

namespace {

TEST(DriverDirs, LayoutUnderThePrefix) {
  // The target decides the last part of the directories, so these checks do not depend on the
  // host.
  applyArgs({"-target", "win64", "-prefix", "/opt/kit/"});
  drvResolvePrefix();
  drvResolvePrefix();  // a second pass changes nothing
  drvSetupDirs();
  // Resolving adds the closing slash that parsing strips, and the second pass must not add
  // another.
  EXPECT_EQ(drvCtx.prefixDir, "/opt/kit/");
  // binDir ends in a slash while incDir and libDir do not, so a tool name can be put straight
  // behind it.
  EXPECT_EQ(drvCtx.binDir, "/opt/kit/bin/win64/");
  EXPECT_EQ(drvCtx.incDir, "/opt/kit/inc");
  EXPECT_EQ(drvCtx.libDir, "/opt/kit/lib/win64");

  fs::path prefix = fs::temp_directory_path() / ("zqc-dirs-" + std::to_string(getpid()));
  // Makes a directory whose name looks like a library's, to be told apart from a file below.
  fs::create_directories(prefix / "lib" / ZQC_HOST_TARGET / "sub.a");
  std::ofstream(prefix / "lib" / ZQC_HOST_TARGET / "libzq.a") << "!<arch>\n";
  // Starts afresh, since the first half left win64 as the target.
  applyArgs({"-prefix", prefix.string()});
  drvResolvePrefix();
  drvSetupDirs();
  EXPECT_EQ(drvFindInLibDir("libzq.a"), (prefix / "lib" / ZQC_HOST_TARGET / "libzq.a").string());
  EXPECT_EQ(drvFindInLibDir("sub.a"), "");  // a directory is not a file
  EXPECT_EQ(drvFindInLibDir("missing.a"), "");
  fs::remove_all(prefix);
}

}  // namespace

namespace {

TEST(DriverCommandOutput, FirstInputItem) {
  struct Case {
    std::vector<std::string> command;
    const char* item;
  };
  // The item is taken from the first line: leading blanks go, and it ends at a comma unless quotes
  // enclose it. Without a comma it is the whole line. In the "a b;c" case a shell would start a
  // second command at the semicolon. A tool that cannot be started gives an empty item.
  const Case cases[] = {
      {{"printf", "  GNU gold (GNU Binutils 2.40) 1.16, more\nsecond\n"}, "GNU gold (GNU Binutils 2.40) 1.16"},
      {{"printf", "\"a, b\",c\n"}, "a, b"},
      {{"printf", "one two"}, "one two"},
      {{"printf", "a b;c", "ignored"}, "a b;c"},  // arguments are never re-split by a shell
      {{"zqc-no-such-tool"}, ""},
      {{"/nonexistent/tool"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0]);
    EXPECT_EQ(drvReadFirstInputItem(c.command), c.item);
  }
}

}  // namespace

namespace {

TEST(DriverCheck, SettledCombination) {
  struct Case {
    std::vector<std::string> args;
    int64_t backend, asmSyntax, pic;
  };
  // The default follows the word size: gcc for 64 bits, gas for 32-bit x86.
  const int64_t hostBackend = sizeof(void*) == 8 ? CFG_BACKEND_GCC : CFG_BACKEND_GAS;
  // An explicit -gen beats the default of the target, and its value may be in upper case. Darwin
  // switches the assembler syntax to AT&T (1) unasked. -dll turns on position-independent code for
  // 64-bit Linux, but not for linux-x86 or win64.
  const Case cases[] = {
      {{}, hostBackend, 0, 0},
      {{"-target", "darwin"}, CFG_BACKEND_GCC, 1, 0},
      {{"-arch", "686"}, CFG_BACKEND_GAS, 0, 0},
      {{"-target", "win32"}, CFG_BACKEND_GAS, 0, 0},
      {{"-target", "linux-arm"}, CFG_BACKEND_GCC, 0, 0},
      {{"-gen", "LLVM", "-target", "win32"}, CFG_BACKEND_LLVM, 0, 0},
      {{"-asm", "att"}, CFG_BACKEND_GCC, 1, 0},
      {{"-dll", "-target", "linux"}, CFG_BACKEND_GCC, 0, -1},
      {{"-dll", "-target", "linux-x86"}, CFG_BACKEND_GAS, 0, 0},
      {{"-dll", "-target", "win64"}, CFG_BACKEND_GCC, 0, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    applyArgs(c.args);
    // The backend, syntax and stack size read below are settled by this call, not while the
    // arguments are parsed.
    drvCheckOptions();
    EXPECT_EQ(cfgGetOption(CFG_OPT_BACKEND), c.backend);
    EXPECT_EQ(cfgGetOption(CFG_OPT_ASMSYNTAX), c.asmSyntax);
    EXPECT_EQ(cfgGetOption(CFG_OPT_PIC), c.pic);
    // Without -t the stack is 2 MiB for 64-bit targets and 1 MiB for the others, judged by the
    // target and not the host.
    EXPECT_EQ(cfgGetOption(CFG_OPT_STACKSIZE), cfgIs64Bit() ? 2097152 : 1048576);
  }
}

}  // namespace

namespace {

TEST(DriverExitDeathTest, DeletesRegisteredTemporaries) {
  fs::path base = fs::temp_directory_path() / ("zqc-exit-" + std::to_string(getpid()));
  const std::string temp = base.string() + ".tmp", kept = base.string() + ".keep";
  // The files are made before the child starts; it deletes them on the shared disk, where the
  // parent can then look.
  std::ofstream(temp) << "x";
  std::ofstream(kept) << "x";
  // Registering temp twice must not disturb the exit, and a file withdrawn from the list must
  // survive it.
  EXPECT_EXIT(
      {
        applyArgs({});
        drvAddTempFile(temp);
        drvAddTempFile(temp);
        drvAddTempFile(kept);
        drvRemoveTempFile(kept);
        drvExit(1);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(kept));
  fs::remove(kept);
}

}  // namespace

namespace {

// The library directory that the built zqc works out for itself when no -prefix is given.
const std::string kLibDir = std::string(ZQC_BINARY_DIR) + "/lib/" + ZQC_HOST_TARGET;

bool haveTool(const char* name) {
  // command -v is part of the shell, so this needs no tool of its own. The name goes in unquoted
  // and has to be a plain word.
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Compiles a C file of dir into an object with the system's gcc.
bool compileC(const fs::path& dir, const std::string& source, const std::string& object) {
  // env looks gcc up on the PATH, and the include path leads to the runtime's zq.h in the build
  // tree.
  RunResult r = runCommand("/usr/bin/env", {"gcc", "-c", "-I", std::string(ZQC_BINARY_DIR) + "/inc",
                                            source, "-o", object},
                           dir);
  return r.exitCode == 0;
}

// A stand-in tool: writes each argument on a line of args.txt beside
// itself, then exits with code.
void writeRecordingTool(const fs::path& path, int code) {
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args.txt\"\nexit "
                      << code << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

// A missing file gives an empty list, not an error, so callers find out by comparing.
std::vector<std::string> readLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// For tests that run the real gcc and ld and so cannot work without them.
class ToolchainRun : public DriverRun {
protected:
  void SetUp() override {
    if (!haveTool("gcc") || !haveTool("ld")) ZQC_SKIP_WITHOUT("gcc and ld");
    DriverRun::SetUp();
  }
};

TEST_F(ToolchainRun, LinksAnObjectInTheFragmentOrder) {
  write("main.c", "#include <stdio.h>\nint main(void) { puts(\"linked by zqc\"); return 0; }\n");
  ASSERT_TRUE(compileC(dir, "main.c", "main.o"));
  // -nodeflibs keeps the default libraries out, so the group in the expected line holds just the
  // -lc given here.
  RunResult r = runZqc({"-v", "-nodeflibs", "-l", "c", "main.o"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string& L = kLibDir;
  // Order matters to the linker: the start files come before the objects, the library group after
  // them, and the end files last. Libraries inside -( and -) are searched repeatedly, so they may
  // refer to each other.
  std::string args = "-m elf_x86_64 -o main -dynamic-linker /lib64/ld-linux-x86-64.so.2 -T " + L +
                     "/zqextra.x -s -L " + L + " -L . " + L + "/crt1.o " + L + "/crti.o " + L +
                     "/crtbegin.o main.o -( -lc -) " + L + "/crtend.o " + L + "/crtn.o --eh-frame-hdr";
  // The link above is checked on every host; the exact line and the start of the program only on
  // this one.
  if (kHost != "linux-x86_64") GTEST_SKIP() << "the expected line is that of linux-x86_64";
  EXPECT_NE(r.out.find("\nlinking:      "), std::string::npos) << r.out;
  // The blank in front leaves the path of the linker open.
  EXPECT_NE(r.out.find(" " + args + "\n"), std::string::npos) << r.out;
  RunResult program = runCommand((dir / "main").string(), {}, dir);
  EXPECT_EQ(program.exitCode, 0);
  EXPECT_EQ(program.out, "linked by zqc\n");
}

TEST_F(ToolchainRun, ProgramCallingTheRuntimePrints) {
  write("hello.c",
        "#include \"zq.h\"\n"
        "int main(int argc, char** argv) {\n"
        "  zq_Init(argc, argv, 0);\n"
        "  zq_PrintString(0, zq_StrAllocTempDescZ(\"Hello\"), 1);\n"
        "  zq_End(0);\n"
        "}\n");
  // Quotes and blanks in the name would break a command line put together as text.
  ASSERT_TRUE(compileC(dir, "hello.c", "my \"odd\" file.o"));
  RunResult r = runZqc({"my \"odd\" file.o"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Without -v a successful run prints nothing.
  EXPECT_EQ(r.out, "");
  // The default output name is the object's name without .o, with its quotes and blanks kept.
  RunResult program = runCommand((dir / "my \"odd\" file").string(), {}, dir);
  EXPECT_EQ(program.out, "Hello\n");
  EXPECT_TRUE(fs::exists(dir / "my \"odd\" file.o"));  // an input is never deleted
}

TEST_F(ToolchainRun, FailingAndMissingTools) {
  write("main.c", "int main(void) { return 0; }\n");
  ASSERT_TRUE(compileC(dir, "main.c", "x.o"));
  writeRecordingTool(dir / "exit2", 2);
  const std::string exit2 = (dir / "exit2").string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> settings;
    std::string output;  // the whole of what zqc prints
  };
  // A linker that is missing is reported, while one that starts and fails adds no line of zqc's
  // own. The last two cases name the same file in two spellings, and both must be recognised as
  // the input.
  const Case cases[] = {
      {{"x.o"}, {"LD=/nonexistent"}, "error 91: Executable not found: \"/nonexistent\"\n"},
      {{"x.o"}, {"LD=" + exit2}, ""},
      {{"x.o", "-x", "x.o"}, {}, "error: output file is also an input file: x.o\n"},
      {{"x.o", "-x", "./x.o"}, {}, "error: output file is also an input file: ./x.o\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.empty() ? c.args.back() : c.settings[0]);
    RunResult r = runZqc(c.args, dir, c.settings);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.output);
    // The input has to survive each of these failures.
    EXPECT_TRUE(fs::exists(dir / "x.o"));
  }
  // The same failure as above, now with the line that -v adds about the tool and its exit code.
  RunResult verbose = runZqc({"-v", "x.o"}, dir, {"LD=" + exit2});
  EXPECT_EQ(verbose.exitCode, 1);
  EXPECT_NE(verbose.out.find("\nlinking failed: '" + exit2 + "' terminated with exit code 2\n"),
            std::string::npos)
      << verbose.out;
}

// Every file and library name reaches the tool as one argument, whatever
// blanks, quotes or dashes it holds.
TEST_F(ToolchainRun, NamesAreSingleArguments) {
  write("main.c", "int main(void) { return 0; }\n");
  ASSERT_TRUE(compileC(dir, "main.c", "a b.o"));
  writeRecordingTool(dir / "record", 0);
  // Split at its blanks, the library name would slip an -o option into the linker's arguments.
  RunResult r = runZqc({"-l", "c -o /tmp/x", "a b.o", "-Wl", "--no-undefined,-z,now", "-x", "o u t"},
                       dir, {"LD=" + (dir / "record").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<std::string> args = readLines(dir / "args.txt");
  // Gives the position of an argument, or the number of arguments if it is missing.
  auto at = [&](const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) - args.begin();
  };
  // Shows that the argument is there at all; the order checks below build on its position.
  EXPECT_LT(at("-lc -o /tmp/x"), static_cast<long>(args.size()));
  EXPECT_LT(at("a b.o"), at("-("));
  EXPECT_LT(at("-("), at("-lc -o /tmp/x"));
  EXPECT_LT(at("-lc -o /tmp/x"), at("-lzq"));
  // The output name must be the very next argument after -o.
  EXPECT_EQ(at("-o") + 1, at("o u t"));
  // Guards the end() - 3 below.
  ASSERT_GE(args.size(), 3u);
  // The commas of -Wl separate arguments, and the result goes to the end of the line.
  EXPECT_EQ(std::vector<std::string>(args.end() - 3, args.end()),
            (std::vector<std::string>{"--no-undefined", "-z", "now"}));
  EXPECT_EQ(std::find(args.begin(), args.end(), "/tmp/x"), args.end());
}

// In-process: the settled options of a command line, with a fixed lib dir.
void settle(const std::vector<std::string>& args) {
  applyArgs(args);
  // The options are settled first; the directories are then set to fixed paths, so the expected
  // lines do not depend on where the build lies. No tool is found in the bin directory. The
  // default output name comes last because it depends on the settled options.
  drvCheckOptions();
  drvCtx.libDir = "/L";
  drvCtx.binDir = "/nonexistent/bin/";
  drvSetDefaultOutputName();
}

// Arguments are joined without quotes, so one that holds a blank looks like two: the map file
// appears as "-Map my map".
std::string joined(const DrvArgs& args) { return drvJoinArgs(args); }

TEST(DriverLinkArgs, FragmentOrderPerTarget) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> extraLibs;  // added as a module would
    std::string expected;
  };
  // The shared library is asked to link foo, which is its own name, and so just -lbar appears.
  // -nostrip leaves out -s, and -s gui selects the windows subsystem. The stack size is written
  // out for the Windows targets: 2097152 for win64, 1048576 for win32. Darwin gets no script and
  // no library group, and js puts its libraries behind the objects without a group.
  const Case cases[] = {
      {{"-target", "win64", "a.o", "-l", "m"}, {},
       "-m i386pep -o a.exe -subsystem console -T /L/zqextra.x --stack 2097152,2097152 -s -L /L "
       "-L . /L/crt2.o /L/crtbegin.o /L/zqrt0.o a.o -( -lm -lzq -lgcc -lmsvcrt -lkernel32 -luser32 "
       "-lmingw32 -lmingwex -lmoldname -) /L/crtend.o "},
      {{"-target", "win32", "-s", "gui", "-nostrip", "-nodeflibs", "a.o"}, {},
       "-m i386pe -o a.exe -subsystem windows -T /L/zqextra.x --stack 1048576,1048576 -L /L -L . "
       "/L/crt2.o /L/crtbegin.o a.o -( -) /L/crtend.o "},
      {{"-target", "linux-x86", "-dll", "-nodeflibs", "-map", "my map", "foo.o"}, {"foo", "bar"},
       "-m elf_i386 -o libfoo.so -shared -hlibfoo.so --export-dynamic -T /L/zqextra.x -Map my map -s "
       "-L /L -L . /L/crti.o /L/crtbegin.o foo.o -( -lbar -) /L/crtend.o /L/crtn.o "},
      {{"-target", "darwin-x86_64", "-nodeflibs", "a.o"}, {},
       "-arch x86_64 -o a -L /L -L . /L/crt1.o a.o -macosx_version_min 10.4 --eh-frame-hdr "},
      {{"-target", "js-asmjs", "-nodeflibs", "a.o"}, {},
       "-o a.html -O0 -Wno-warn-absolute-paths -s CASE_INSENSITIVE_FS=1 -s TOTAL_MEMORY=67108864 "
       "-s ALLOW_MEMORY_GROWTH=1 -s RETAIN_COMPILER_SETTINGS=1 --shell-file /L/zq_shell.html "
       "--post-js /L/zq_rtlib.js --post-js /L/termlib_min.js -L/L -L. a.o -lzq "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // The steps from here to drvFinishOutputName follow one another: the paths and libraries have
    // to be collected before drvLinkArgs reads them.
    settle(c.args);
    drvAddDefaultLibPaths();
    for (const std::string& lib : c.extraLibs) nameSetAdd(&drvCtx.finalLibraries, lib, 0);
    nameSetAddAll(&drvCtx.finalLibraries, &drvCtx.libraries);
    // Left out with -nodeflibs, so those cases show an empty group or just the libraries added by
    // hand.
    if (!drvCtx.noDefaultLibs) drvAddDefaultLibs();
    drvFinishOutputName();
    // The blank added at the end matches the expected strings, which close with one.
    std::string line = joined(drvLinkArgs()) + " ";
    EXPECT_EQ(line, c.expected);
  }
}

TEST(DriverLinkArgs, DefaultLibraries) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> libs;
  };
  const std::vector<std::string> linuxTail = {"m", "dl", "pthread", "gcc"};
  // The runtime's name is built from parts: zq or zqrt, then mt, then pic, as in zqmtpic. A
  // library the user named keeps its early place and is not added again, as gcc shows. Names given
  // to -nolib disappear even when they are defaults.
  const Case cases[] = {
      {{"-target", "win32", "-mt"}, {"zqmt", "gcc", "msvcrt", "kernel32", "user32", "mingw32", "mingwex",
                                     "moldname"}},
      {{"-target", "win32", "-mt", "-z", "zqrt"}, {"zqrtmt", "gcc", "msvcrt", "kernel32", "user32",
                                                   "mingw32", "mingwex", "moldname"}},
      {{"-target", "linux", "-dll", "-pic", "-mt", "-l", "gcc"},
       {"gcc", "zqmtpic", "ncurses", "m", "dl", "pthread", "c"}},
      {{"-target", "linux", "-nolib", "gcc,zq"}, {"ncurses", "m", "dl", "pthread", "c"}},
      {{"-target", "dos", "-mt"}, {"zqmt", "gcc", "c", "m", "pthread", "socket"}},
      {{"-target", "js-asmjs"}, {"zq"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    settle(c.args);
    // The user's libraries go in first and so come before the defaults on the link line.
    nameSetAddAll(&drvCtx.finalLibraries, &drvCtx.libraries);
    drvAddDefaultLibs();
    // Must follow the defaults, otherwise a default library named by -nolib would still be added.
    drvApplyNoLib();
    std::vector<std::string> libs;
    for (NameSetItem* it = nameSetFirst(&drvCtx.finalLibraries); it; it = nameSetNext(it))
      libs.emplace_back(it->text.data, static_cast<size_t>(it->text.len));
    EXPECT_EQ(libs, c.libs);
  }
}

TEST(DriverBuildArgs, CompilerAndAssemblerLines) {
  struct Case {
    std::vector<std::string> args;
    std::string compile;   // whole line of the C or LLVM compiler
    std::string assemble;  // whole line of the assembler, empty: not checked
  };
  // -masm=intel goes away with -asm att, and -g drops --strip-local-absolute from the assembler
  // line so that local symbols stay. The 32-bit line adds -fexcess-precision=standard and turns
  // unwind tables off, where the 64-bit one turns them on. The parts of -Wc go last. For js the
  // compiler writes the object itself, so there is no assembler line to check.
  const Case cases[] = {
      {{"-O", "2", "src/a.bas"},
       "-m64 -march=x86-64 -fno-pie -S -nostdlib -nostdinc -Wall -Wno-unused -Wno-misleading-indentation -Wno-main "
       "-Werror-implicit-function-declaration -O2 -fno-strict-aliasing -frounding-math -fno-math-errno "
       "-fwrapv -fno-exceptions -fno-asynchronous-unwind-tables -funwind-tables -Wno-format -Wno-missing-braces -Wno-builtin-declaration-mismatch -masm=intel "
       "a.c -o a.asm",
       "--64 --strip-local-absolute a.asm -o src/a.o"},
      {{"-target", "linux-x86", "-gen", "gcc", "-g", "-asm", "att", "-Wc", "-DX,-DY", "a.bas"},
       "-m32 -march=i686 -fno-pie -S -nostdlib -nostdinc -Wall -Wno-unused -Wno-misleading-indentation -Wno-main "
       "-Werror-implicit-function-declaration -O0 -fno-strict-aliasing -frounding-math -fexcess-precision=standard -fno-math-errno "
       "-fwrapv -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables -Wno-format -Wno-missing-braces -Wno-builtin-declaration-mismatch -g "
       "a.c -o a.asm -DX -DY",
       "--32 a.asm -o a.o"},
      {{"-gen", "llvm", "-dll", "-pic", "-O", "1", "a.bas"},
       "-march=x86-64 -relocation-model=pic -O1 --x86-asm-syntax=intel a.ll -o a.asm", ""},
      {{"-gen", "llvm", "-g", "a.bas"}, "-march=x86-64 -O0 --dwarf-directory=false --x86-asm-syntax=intel a.ll -o a.asm", ""},
      {{"-target", "js-asmjs", "a.bas"},
       "-c -nostdlib -nostdinc -Wall -Wno-unused-label -Wno-unused-function -Wno-unused-variable "
       "-Wno-warn-absolute-paths -s ASYNCIFY=1 -s RETAIN_COMPILER_SETTINGS=1 -Wno-main "
       "-Werror-implicit-function-declaration -fno-strict-aliasing -fno-math-errno -fwrapv "
       "-fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables -Wno-format -Wno-missing-braces a.c -o a.o",
       ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    settle(c.args);
    // The module list is not changed while the reference is in use.
    const ModuleEntry& entry = drvCtx.modules.at(0);
    EXPECT_EQ(withoutPrivateDir(joined(drvCompileGeneratedArgs(entry))), c.compile);
    // The LLVM and js cases leave this empty.
    if (!c.assemble.empty()) {
      EXPECT_EQ(withoutPrivateDir(joined(drvAssembleArgs(entry))), c.assemble);
    }
  }
  // The names in the lines above lie in the private directory, and no drvExit runs here to remove
  // it.
  drvRemoveTempDir();
}

TEST(DriverTools, PathLookup) {
  settle({"-buildprefix", "x86_64-w64-mingw32-"});
  // Without the reset a path found by an earlier test could still be in use.
  drvResetToolPaths();
  // An empty variable counts as unset, so gcc is looked up under the -buildprefix name below.
  setenv("GCC", "", 1);
  setenv("GORC", "/no/such/GoRC", 1);
  setenv("EMCC", "/opt/emcc", 1);
  setenv("OPT", "/no/such/opt", 1);  // often set for other purposes: not LLVM's optimiser
  setenv("LLVM_OPT", "/no/such/llvm-opt", 1);
  // A path from the environment is taken as it is, even when no such file exists.
  EXPECT_EQ(drvGetToolPath(DRV_TOOL_OPT), "/no/such/llvm-opt");
  EXPECT_EQ(drvGetToolPath(DRV_TOOL_GORC), "/no/such/GoRC");
  // One variable serves both uses of emcc, compiling and linking.
  EXPECT_EQ(drvGetToolPath(DRV_TOOL_EMCC_LINK), "/opt/emcc");
  EXPECT_EQ(drvGetToolPath(DRV_TOOL_EMCC_CC), "/opt/emcc");
  std::string gcc = drvGetToolPath(DRV_TOOL_GCC);
  // Just the file name is compared, because the directory depends on whether the machine has such
  // a tool.
  EXPECT_EQ(fs::path(gcc).filename(), "x86_64-w64-mingw32-gcc");
  unsetenv("GCC");
  unsetenv("GORC");
  unsetenv("EMCC");
  unsetenv("OPT");
  unsetenv("LLVM_OPT");
  // Drops the paths taken from the variables that are now unset.
  drvResetToolPaths();
}

}  // namespace

namespace {

// A stand-in for the parser's line loop: records each pass and runs the
// one directive-like first line of the file.
struct Pass {
  std::string source;
  bool isMain;
  // The dialect at the start of the pass, before the file's first line can change it.
  int64_t lang;
};
// Filled by recordingParse in the order of compilation; tests that run more than once clear it in
// between.
std::vector<Pass> passes;

void recordingParse() {
  // Recorded before the first line is acted on, so a file with "#lang qb" shows the old dialect in
  // its first pass and the new one in the repeated pass.
  passes.push_back({fs::path(cfgEnv.sourceName).filename().string(), cfgEnv.isMainModule != 0,
                    cfgGetOption(CFG_OPT_LANG)});
  std::ifstream in(cfgEnv.sourceName);
  std::string line;
  std::getline(in, line);
  // Setting the dialect to what it already is asks for no further restart, which is why the
  // repeated pass is the last one. The 8 and 9 below are the lengths of "#inclib " and "#libpath
  // ".
  if (line == "#lang qb") cfgSetOptionFromSource(CFG_OPT_LANG, CFG_LANG_QB);
  else if (line.rfind("#inclib ", 0) == 0) cfgAddLibrary(line.substr(8));
  else if (line.rfind("#libpath ", 0) == 0) cfgAddLibraryDir(line.substr(9));
  else if (line == "#restart") cfgRequestRestart(CFG_RESTART_RUN);
}

// Names and values in the order the driver defines them.
std::vector<std::pair<std::string, std::string>> defines;
void recordingDefine(std::string_view name, std::string_view value) {
  defines.emplace_back(name, value);
}

// Runs the driver's real module loop with a parser that merely records, so order, dialects and
// restarts can be seen without compiling BASIC.
class ModuleLoop : public DriverRun {
protected:
  void SetUp() override {
    DriverRun::SetUp();
    // The hooks are global; the copy is put back in TearDown so that later tests get the real
    // parser.
    saved = cfgModuleHooks;
    cfgModuleHooks.parseSourceFile = recordingParse;
    cfgModuleHooks.ppAddDefine = recordingDefine;
    passes.clear();
    defines.clear();
    // These counters live in the global environment and would carry over from the test before,
    // where a finished restart would hide a new one.
    cfgEnv.restartDone = 0;
    cfgEnv.restartCount = 0;
  }
  void TearDown() override {
    cfgModuleHooks = saved;
    // The modules' outputs went to the driver's private directory, which a
    // real run removes when it exits.
    const std::string& temp = drvTempDir();
    if (!temp.empty()) fs::remove_all(temp);
    drvRemoveTempDir();
    DriverRun::TearDown();
  }
  // Applies the arguments with every .bas name made absolute in dir.
  // The C files an earlier run left (the loop never reaches drvExit) are
  // removed first: the next run would rightly take them for the user's own
  // and write its own into a private directory nothing removes here.
  void run(std::vector<std::string> args) {
    // A failure to list or delete is ignored through ec; it must not throw in the middle of a
    // test.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
      if (entry.path().extension() == ".c") fs::remove(entry.path(), ec);
    // Only names longer than ".bas" itself are changed, so option values such as "b" stay as they
    // are.
    for (std::string& a : args)
      if (a.size() > 4 && a.compare(a.size() - 4, 4, ".bas") == 0) a = (dir / a).string();
    // Resets the driver, then passes through the same settling as a real run before the loop
    // starts.
    settle(args);
    drvCompileModules();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> list;
    for (const Pass& p : passes) list.push_back(p.source + (p.isMain ? "*" : ""));
    return list;
  }
  CfgModuleHooks saved;
};

TEST_F(ModuleLoop, OrderAndMainModule) {
  write("a.bas", "\n");
  write("b.bas", "\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> passes;  // "*" marks the main module
  };
  // The first module is the main one unless -m names another. -m takes the name without its
  // extension, so "b.bas" matches nothing and leaves the run without a main module. With -lib and
  // -c there is none by default, but -m still makes one.
  const Case cases[] = {
      {{"a.bas", "b.bas"}, {"a.bas*", "b.bas"}},
      {{"b.bas", "a.bas"}, {"b.bas*", "a.bas"}},
      {{"-m", "b", "a.bas", "b.bas"}, {"a.bas", "b.bas*"}},
      {{"-m", "b.bas", "a.bas", "b.bas"}, {"a.bas", "b.bas"}},
      {{"-lib", "a.bas", "b.bas"}, {"a.bas", "b.bas"}},
      {{"-c", "a.bas", "b.bas"}, {"a.bas", "b.bas"}},
      {{"-lib", "-m", "b", "a.bas", "b.bas"}, {"a.bas", "b.bas*"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    // run does not clear the list itself.
    passes.clear();
    run(c.args);
    EXPECT_EQ(names(), c.passes);
  }
}

TEST_F(ModuleLoop, DialectChangeCompilesTheModuleTwice) {
  write("q.bas", "#lang qb\n");
  write("z.bas", "#lang qb\n");
  write("plain.bas", "\n");
  // Gives five passes: two for q.bas, one for plain.bas, two for z.bas.
  run({"q.bas", "plain.bas", "z.bas"});
  ASSERT_EQ(passes.size(), 5u) << ::testing::PrintToString(names());
  EXPECT_EQ(passes[0].lang, CFG_LANG_ZQ);
  EXPECT_EQ(passes[1].lang, CFG_LANG_QB);  // the repeated pass keeps the new dialect
  EXPECT_EQ(passes[2].source, "plain.bas");
  EXPECT_EQ(passes[2].lang, CFG_LANG_ZQ);  // the next module starts in the command-line dialect
  EXPECT_EQ(passes[3].lang, CFG_LANG_ZQ);  // and may change it once on its own
  EXPECT_EQ(passes[4].lang, CFG_LANG_QB);
  // One restart for each of the two files that change the dialect.
  EXPECT_EQ(cfgGetRestartCount(), 2);
  // The change made by the last module does not outlive it.
  EXPECT_EQ(cfgGetOption(CFG_OPT_LANG), CFG_LANG_ZQ);
}

TEST_F(ModuleLoop, WholeRunRestartStopsTheLoopOnce) {
  write("a.bas", "#restart\n");
  write("b.bas", "\n");
  run({"a.bas", "b.bas"});
  // The loop ends at the module that asked, so b.bas is not compiled with settings that are about
  // to change.
  EXPECT_EQ(names(), (std::vector<std::string>{"a.bas*"}));
  // The request stays pending after the loop; the caller has to act on it.
  ASSERT_TRUE(cfgCheckRestart());
  // What the main sequence does before it compiles again from the first.
  cfgCommitRestart(CFG_RESTART_RUN);
  // Calls the loop directly, because run would reset the driver and lose the committed restart.
  // With that restart recorded as done, the same #restart line no longer stops the loop.
  passes.clear();
  drvCompileModules();
  EXPECT_EQ(names(), (std::vector<std::string>{"a.bas*", "b.bas"}));
  EXPECT_FALSE(cfgCheckRestart());
}

TEST_F(ModuleLoop, LibrariesTravelBetweenDriverAndModules) {
  write("a.bas", "#inclib foo\n");
  write("b.bas", "#libpath lib/\n");
  write("g.bas", "#inclib zqgfx?\n");
  run({"-l", "m", "-p", "/opt", "a.bas", "b.bas", "g.bas"});
  std::vector<std::string> libs, paths;
  for (NameSetItem* it = nameSetFirst(&drvCtx.finalLibraries); it; it = nameSetNext(it))
    libs.emplace_back(it->text.data, static_cast<size_t>(it->text.len));
  for (NameSetItem* it = nameSetFirst(&drvCtx.finalLibraryPaths); it; it = nameSetNext(it))
    paths.emplace_back(it->text.data, static_cast<size_t>(it->text.len));
  // Names from the command line come before those the modules add. The name zqgfx? does not become
  // a library; it sets the graphics option instead.
  EXPECT_EQ(libs, (std::vector<std::string>{"m", "foo"}));
  // The closing slash of "lib/" is dropped.
  EXPECT_EQ(paths, (std::vector<std::string>{"/opt", "lib"}));
  EXPECT_EQ(cfgGetOption(CFG_OPT_GFX), -1);

  settle({"-l", "m", "-p", "/opt"});
  drvCompileModules();  // no modules: -l and -p still reach the link
  EXPECT_NE(nameSetFirst(&drvCtx.finalLibraries), nullptr);
  EXPECT_NE(nameSetFirst(&drvCtx.finalLibraryPaths), nullptr);
}

TEST_F(ModuleLoop, CommandLineDefines) {
  write("a.bas", "\n");
  run({"-d", "X", "-d", "Y=", "-d", "Z=a=b", "a.bas"});
  using P = std::pair<std::string, std::string>;
  // A missing or empty value becomes 1, and the text is split at the first equals sign, so Z keeps
  // "a=b".
  EXPECT_EQ(defines, (std::vector<P>{{"X", "1"}, {"Y", "1"}, {"Z", "a=b"}}));
}

TEST(EntryProcedures, PlanPerModuleAndOutput) {
  struct Case {
    std::vector<std::string> args;
    bool isMain;
    std::vector<std::string> procs;  // alias, then "+" public or "-" private
  };
  // A module that is not the main one gets a private constructor named after its output file:
  // dir/a2.c gives zq_ctor__a2. A shared library keeps main private and adds a second procedure,
  // the public DllMain on Windows and a private constructor on Linux. -entry and the xbox target
  // change the name of the public one.
  const Case cases[] = {
      {{}, true, {"main+"}},
      {{"-entry", "start"}, true, {"start+"}},
      {{"-target", "xbox"}, true, {"XBoxStartup+"}},
      {{}, false, {"zq_ctor__a2-"}},
      {{"-dll", "-target", "win64"}, true, {"main-", "DllMain+"}},
      {{"-dll", "-target", "linux"}, true, {"main-", "__zq_DllMain_ctor-"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    settle(c.args);
    // Truth is stored as -1 here, in the manner of the options.
    cfgEnv.isMainModule = c.isMain ? -1 : 0;
    // No module loop runs in this test, so it sets the fields the plan reads by hand.
    cfgEnv.backendOutputName = "dir/a2.c";
    cfgEnv.entryNameOverride = drvCtx.entryName;
    std::vector<std::string> procs;
    for (const CfgEntryProc& p : cfgEntryProcPlan()) procs.push_back(p.alias + (p.isPublic ? "+" : "-"));
    EXPECT_EQ(procs, c.procs);
  }
  settle({});
  cfgEnv.isMainModule = 0;
  cfgEnv.backendOutputName = "a2.c";
  CfgEntryProc modLevel = cfgEntryProcPlan().at(0);
  // The module-level code is known under this internal name, and its alias is what the case table
  // checks.
  EXPECT_EQ(modLevel.name, "{modlevel}");
  EXPECT_TRUE(modLevel.onCtorList);
  cfgEnv.isMainModule = -1;
  EXPECT_TRUE(cfgEntryProcPlan().at(0).markArgv);
}

}  // namespace

namespace {

TEST_F(DriverRun, SourceErrorEndsTheRunAfterThatModule) {
  write("a.bas", "this is not ( a statement\n");
  write("b.bas", "print 1\n");
  write("c.bas", "print 2\n");
  // Three modules, with the error in the first, so that a loop that went on would show.
  RunResult r = runZqc({"-v", "a.bas", "b.bas", "c.bas"}, dir);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(withoutPrivateDir(r.out).find("\ncompiling:    a.bas -o a.c (main module)\n"), std::string::npos) << r.out;
  // Neither a progress line nor a message may mention the second module.
  EXPECT_EQ(r.out.find("b.bas"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir / "a.c"));  // a temporary, deleted on the way out
  EXPECT_FALSE(fs::exists(dir / "b.c"));

  RunResult missing = runZqc({"missing.bas"}, dir);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("error 23: File not found, \"missing.bas\""), std::string::npos)
      << missing.out;

  // The object is given the name of its own source; the run has to fail before it writes.
  RunResult overwrite = runZqc({"-o", "a.bas", "a.bas"}, dir);
  EXPECT_EQ(overwrite.exitCode, 1);
  std::ifstream in(dir / "a.bas");
  std::string first;
  std::getline(in, first);
  // The source still holds its text, so it was not opened for writing.
  EXPECT_EQ(first, "this is not ( a statement");
}

}  // namespace

namespace {

// The whole main sequence in a child process, with the recording stand-in
// for the parser: which files each stop and keep option leaves behind.
TEST_F(ModuleLoop, StopAndKeepOptions) {
  if (!haveTool("gcc") || !haveTool("as")) ZQC_SKIP_WITHOUT("gcc and as");
  write("hello.bas", "\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> kept;  // of hello.c, hello.asm, hello.o
  };
  // -r stops after the C file and -rr after the assembler file, leaving just that one. With -c the
  // object is the result, and -R or -RR keep one more stage beside it.
  const Case cases[] = {
      {{"-r"}, {"hello.c"}},
      {{"-rr"}, {"hello.asm"}},
      {{"-c"}, {"hello.o"}},
      {{"-c", "-R"}, {"hello.c", "hello.o"}},
      {{"-c", "-RR"}, {"hello.asm", "hello.o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    // Clears what the case before left, which would otherwise count as kept.
    for (const char* f : {"hello.c", "hello.asm", "hello.o"}) fs::remove(dir / f);
    std::vector<std::string> args = {"zqc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back((dir / "hello.bas").string());
    // drvMain ends the process, so it runs in a child, which inherits the recording parser. argv
    // needs the closing null pointer as for main.
    EXPECT_EXIT(
        {
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          argv.push_back(nullptr);
          drvMain(static_cast<int>(args.size()), argv.data());
        },
        ::testing::ExitedWithCode(0), "");
    // Collected in a fixed order, so the comparison does not depend on the directory listing.
    std::vector<std::string> kept;
    for (const char* f : {"hello.c", "hello.asm", "hello.o"})
      if (fs::exists(dir / f)) kept.emplace_back(f);
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace

namespace {

TEST_F(ModuleLoop, WholeRunRestartInTheMainSequence) {
  write("a.bas", "#restart\n");
  write("b.bas", "\n");
  const std::string out = (dir / "out.txt").string();
  // -r stops after the C files, so the test needs no compiler or assembler.
  std::vector<std::string> args = {"zqc", "-v", "-r", (dir / "a.bas").string(), (dir / "b.bas").string()};
  // The child's standard output goes to a file that the parent reads afterwards. Exit code 3 tells
  // a failed redirection from a failed run, as both miss the expected 0.
  EXPECT_EXIT(
      {
        if (!freopen(out.c_str(), "w", stdout)) std::exit(3);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        drvMain(static_cast<int>(args.size()), argv.data());
      },
      ::testing::ExitedWithCode(0), "");
  std::vector<std::string> progress;
  // Keeps the lines about modules and restarts. "compiling:" and its blanks take 14 characters,
  // and the name runs from there to " -o"; just its last part is kept, so "compiling:
  // /tmp/x/a.bas -o a.c" gives a.bas.
  for (const std::string& line : readLines(out))
    if (line.rfind("compiling:", 0) == 0 || line.rfind("Restarting", 0) == 0)
      progress.push_back(line.substr(0, 10) == "compiling:" ? fs::path(line.substr(14, line.find(" -o") - 14)).filename().string()
                                                            : line);
  // a.bas appears twice because the restart begins again at the first module, and b.bas is reached
  // only then.
  EXPECT_EQ(progress, (std::vector<std::string>{"a.bas", "Restarting zqc ...", "a.bas", "b.bas"}));
}

}  // namespace

namespace {

TEST_F(ToolchainRun, SharedLibraryAndAProgramUsingIt) {
  write("twice.c", "int twice(int x) { return 2 * x; }\n");
  write("use.c", "#include <stdio.h>\nint twice(int);\nint main(void) { printf(\"%d\\n\", twice(21)); }\n");
  // Calls gcc directly because compileC passes no -fPIC, which code in a shared object needs.
  RunResult pic = runCommand("/usr/bin/env", {"gcc", "-fPIC", "-c", "twice.c", "-o", "twice.o"}, dir);
  ASSERT_EQ(pic.exitCode, 0) << pic.out;
  ASSERT_TRUE(compileC(dir, "use.c", "use.o"));
  // The library is also told to link itself by name. That must not break the link, although no
  // libtwice.so exists yet.
  RunResult dll = runZqc({"-dll", "twice.o", "-l", "twice"}, dir);
  ASSERT_EQ(dll.exitCode, 0) << dll.out;
  ASSERT_TRUE(fs::exists(dir / "libtwice.so"));
  // No shell is involved, so $ORIGIN reaches the linker as written. The loader reads it as the
  // program's own directory and finds the library there without LD_LIBRARY_PATH.
  RunResult exe = runZqc({"use.o", "-l", "twice", "-Wl", "-rpath,$ORIGIN"}, dir);
  ASSERT_EQ(exe.exitCode, 0) << exe.out;
  RunResult program = runCommand((dir / "use").string(), {}, dir);
  EXPECT_EQ(program.out, "42\n");
}

}  // namespace

namespace {

// DOS: the linker reads a response file from the private temporary
// directory, which is gone after the run; the stack size lands at 532.
TEST_F(DriverRun, DosLinkThroughAResponseFile) {
  // May be empty, since the script below does not read it.
  write("x.o", "");
  // The script copies the response file, whose name it gets behind an @, because the original is
  // gone when the test looks. The 600 bytes it writes as x.exe leave room for the four at 532 to
  // 535.
  std::ofstream(dir / "fake-ld") << "#!/bin/sh\n"
                                    "printf '%s\\n' \"$@\" > args.txt\n"
                                    "cat \"${1#@}\" > response.txt\n"
                                    "head -c 600 /dev/zero > x.exe\n";
  fs::permissions(dir / "fake-ld", fs::perms::owner_all);
  RunResult r = runZqc({"-target", "dos", "-t", "100", "x.o"}, dir, {"LD=" + (dir / "fake-ld").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<std::string> args = readLines(dir / "args.txt");
  // The whole command line went into the response file, so the tool sees a single argument.
  ASSERT_EQ(args.size(), 1u);
  ASSERT_EQ(args[0].substr(0, 1), "@");
  std::string response = args[0].substr(1);
  EXPECT_EQ(fs::path(response).filename(), "ldopt.tmp");
  EXPECT_FALSE(fs::exists(response));
  // The private directory that held the response file must be gone as well.
  EXPECT_FALSE(fs::exists(fs::path(response).parent_path()));
  std::vector<std::string> lines = readLines(dir / "response.txt");
  ASSERT_EQ(lines.size(), 1u);
  // Each argument stands in quotes in the response file.
  EXPECT_EQ(lines[0].rfind("\"-o\" \"x.exe\" \"-T\" \"", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("/i386go32.x\" "), std::string::npos) << lines[0];
  std::ifstream exe(dir / "x.exe", std::ios::binary);
  exe.seekg(532);
  unsigned char size[4] = {};
  exe.read(reinterpret_cast<char*>(size), 4);
  // Put together from the low byte up: -t 100 is 100 times 1024, 102400, stored as 00 90 01 00.
  EXPECT_EQ(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24, 102400);
}

}  // namespace

namespace {

// Verbose progress lines of the steps after the module compile, through the
// main sequence in a child process (its standard output goes to a file).
TEST_F(ModuleLoop, VerboseToolchainLines) {
  if (!haveTool("gcc") || !haveTool("as")) ZQC_SKIP_WITHOUT("gcc and as");
  write("hello.bas", "\n");
  // Takes the place of gcc in the second case and fails with exit code 2.
  writeRecordingTool(dir / "exit2", 2);
  const std::string exit2 = (dir / "exit2").string();
  const std::string source = (dir / "hello.bas").string();
  const std::string base = (dir / "hello").string();
  struct Case {
    std::vector<std::string> args;
    std::string gcc;  // GCC setting, empty: the one on PATH
    int exitCode;
    std::vector<std::string> starts;  // lines that start so, in this order
  };
  // With -c and no -m there is no main module.
  const Case cases[] = {
      {{"-v", "-c", source}, "", 0,
       {"compiling:    " + source + " -o hello.c", "compiling C:  ",
        "assembling:   "}},
      {{"-v", "-c", source}, exit2, 1,
       {"compiling C:  " + exit2 + " -m64 ", "compiling C failed: '" + exit2 + "' terminated with exit code 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gcc);
    const std::string out = (dir / "out.txt").string();
    // The list lives in the parent and is inherited by the child, so the argv pointers made there
    // stay valid for the whole run.
    std::vector<std::string> args = {"zqc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // GCC is set inside the child and so leaves the parent's environment alone.
    EXPECT_EXIT(
        {
          if (!freopen(out.c_str(), "w", stdout)) std::exit(3);
          if (!c.gcc.empty()) setenv("GCC", c.gcc.c_str(), 1);
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          argv.push_back(nullptr);
          drvMain(static_cast<int>(args.size()), argv.data());
        },
        ::testing::ExitedWithCode(c.exitCode), "");
    std::vector<std::string> lines = readLines(out);
    // Makes names in the private directory comparable; the paths in the scratch directory stay
    // whole.
    for (std::string& line : lines) line = withoutPrivateDir(line);
    // The position is not reset between the expected starts, so they must be found in the given
    // order. Other lines in between are passed over.
    size_t at = 0;
    for (const std::string& start : c.starts) {
      while (at < lines.size() && lines[at].rfind(start, 0) != 0) ++at;
      // Reaching the end means that the line is missing or came too early.
      EXPECT_LT(at, lines.size()) << "no line starting with: " << start << "\n" << ::testing::PrintToString(lines);
    }
  }
}

}  // namespace

namespace {

// An input never becomes an intermediate: a passing one is made elsewhere,
// and one the user asked to keep under that name is refused.
TEST_F(ModuleLoop, AnIntermediateNamedLikeAnInputIsNeverWritten) {
  struct Case {
    const char* keep;
    int exitCode;
  };
  // With -c the assembler file is a passing one and goes to the private directory, so the run
  // succeeds. With -RR it would have to be kept as hello.asm, which is the user's own input, so
  // the run ends with 1.
  for (const Case& c : {Case{"-c", 0}, Case{"-RR", 1}}) {
    SCOPED_TRACE(c.keep);
    write("hello.bas", "\n");
    write("hello.asm", "mine\n");
    // gas64 writes assembler text directly, so hello.asm is the very name the intermediate would
    // take.
    std::vector<std::string> args = {"zqc", "-gen", "gas64", c.keep, "-a", (dir / "hello.asm").string(),
                                     (dir / "hello.bas").string()};
    EXPECT_EXIT(
        {
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          argv.push_back(nullptr);
          drvMain(static_cast<int>(args.size()), argv.data());
        },
        ::testing::ExitedWithCode(c.exitCode), "");
    // The input must be unchanged in both cases, whether the run succeeded or not.
    EXPECT_EQ(readLines(dir / "hello.asm"), (std::vector<std::string>{"mine"}));
  }
}

}  // namespace

namespace {

// With GNU gold the linker-script addition is left out (gold has no INSERT).
TEST_F(DriverRun, GoldLinkerGetsNoScriptAddition) {
  write("x.o", "");
  // The driver asks for --version before it links. The script answers as gold does and leaves
  // args.txt for the call that links.
  std::ofstream(dir / "gold") << "#!/bin/sh\n"
                                 "if [ \"$1\" = --version ]; then echo 'GNU gold (GNU Binutils 2.40) 1.16'; exit 0; fi\n"
                                 "printf '%s\\n' \"$@\" > args.txt\n";
  fs::permissions(dir / "gold", fs::perms::owner_all);
  // Prints nothing for --version, so it is not taken for gold. It records that call too, but the
  // link comes later and overwrites it.
  writeRecordingTool(dir / "bfd", 0);
  for (const char* tool : {"gold", "bfd"}) {
    SCOPED_TRACE(tool);
    // Keeps the arguments of the first tool from being read as those of the second.
    fs::remove(dir / "args.txt");
    RunResult r = runZqc({"x.o"}, dir, {"LD=" + (dir / tool).string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> args = readLines(dir / "args.txt");
    bool script = std::find(args.begin(), args.end(), kLibDir + "/zqextra.x") != args.end();
    // The script must be on the line for one tool and missing for the other, so a driver that
    // dropped it for both would fail.
    EXPECT_EQ(script, std::string(tool) == "bfd");
  }
}

}  // namespace

namespace {

TEST_F(ModuleLoop, VerboseModuleLines) {
  write("a.bas", "\n");
  write("b.bas", "\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const std::string a = (dir / "a").string(), b = (dir / "b").string();
  // The sources are shown by the absolute names that run gives them, while the C file stands
  // without its directory once the private one is removed. -pp adds the name of the preprocessed
  // file, which lies beside the source.
  const Case cases[] = {
      {{"-v", "a.bas", "b.bas"},
       {"compiling:    " + a + ".bas -o a.c (main module)", "compiling:    " + b + ".bas -o b.c"}},
      {{"-v", "-pp", "a.bas"}, {"compiling:    " + a + ".bas -o a.c -pp " + a + ".pp.bas (main module)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    testing::internal::CaptureStdout();
    run(c.args);
    // The captured text is what has reached the descriptor, so stdio's buffer has to be emptied
    // first.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(withoutPrivateDir(line));
    // Compares the whole list, so an extra progress line fails as well.
    EXPECT_EQ(lines, c.lines);
    // The recording parser leaves the C files behind; the next run would
    // rightly take them for the user's own.
    fs::remove(dir / "a.c");
    fs::remove(dir / "b.c");
  }
}

}  // namespace

namespace {

// The calls made to the back end, in order; the begin and end marks show that the items lie
// between them.
std::vector<std::string> ctInfoItems;
void recordCtInfoBegin() { ctInfoItems.push_back("<begin>"); }
void recordCtInfoString(const char* text) { ctInfoItems.emplace_back(text); }
void recordCtInfoEnd() { ctInfoItems.push_back("<end>"); }

// Names a library and catches what the back end is asked to write.
void ctInfoParse() {
  // The emit functions are replaced during the pass, when irActive() is the back end chosen for
  // this run. Doing it before run would be too early, because settle chooses the back end anew for
  // each case.
  cfgAddLibrary("foo");
  irActive().irEmitCtInfoBegin = recordCtInfoBegin;
  irActive().irEmitCtInfoString = recordCtInfoString;
  irActive().irEmitCtInfoEnd = recordCtInfoEnd;
}

TEST_F(ModuleLoop, CompileTimeInformationOfObjects) {
  write("a.bas", "\n");
  // Takes the place of recordingParse for this test; TearDown restores the saved hooks in either
  // case.
  cfgModuleHooks.parseSourceFile = ctInfoParse;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> items;
  };
  // The information is written only when an object is the result, the target is win64 and
  // -noobjinfo is absent; the last three cases each break one of these. The library comes from the
  // module, the rest from the command line. The backslash in my\dir arrives doubled.
  const Case cases[] = {
      {{"-c", "-target", "win64", "-mt", "a.bas"}, {"<begin>", "-l", "foo", "-mt", "<end>"}},
      {{"-c", "-target", "win64", "-lang", "qb", "-p", "my\\dir", "a.bas"},
       {"<begin>", "-l", "foo", "-p", "my\\\\dir", "-lang", "qb", "<end>"}},
      {{"-c", "-target", "win64", "-noobjinfo", "a.bas"}, {}},
      {{"-c", "-target", "linux", "-mt", "a.bas"}, {}},
      {{"-target", "win64", "a.bas"}, {}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    // Needed for the cases that expect nothing, which would otherwise see the items of the case
    // before.
    ctInfoItems.clear();
    run(c.args);
    EXPECT_EQ(ctInfoItems, c.items);
  }
}

}  // namespace

namespace {

// The resource compiler is told to write a name ending in .obj; the result
// then takes the object name the run chose.
TEST_F(DriverRun, ResourceScriptThroughTheResourceCompiler) {
  write("app.rc", "1 ICON \"app.ico\"\n");
  // Records the arguments and INCLUDE, and creates an empty file under the name that follows /fo,
  // as the driver expects a result there. prev holds the argument before the current one.
  std::ofstream(dir / "gorc") << "#!/bin/sh\n"
                                 "prev=''\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; [ \"$prev\" = /fo ] && : > \"$a\"; prev=$a; done"
                                 " > \"${0%/*}/args.txt\"\n"
                                 "printf '%s\\n' \"$INCLUDE\" > \"${0%/*}/include.txt\"\n";
  fs::permissions(dir / "gorc", fs::perms::owner_all);
  RunResult r = runZqc({"-target", "win64", "-c", "-o", "res.o", "app.rc"}, dir,
                       {"GORC=" + (dir / "gorc").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The name after /fo is the chosen object name with .obj put behind it, not in place of .o.
  EXPECT_EQ(readLines(dir / "args.txt"),
            (std::vector<std::string>{"/ni", "/nw", "/o", "/machine", "X64", "/fo", "res.o.obj", "app.rc"}));
  // The resource headers are found through the INCLUDE variable and not through an argument.
  EXPECT_EQ(readLines(dir / "include.txt"),
            (std::vector<std::string>{std::string(ZQC_BINARY_DIR) + "/inc/win/rc"}));
  EXPECT_TRUE(fs::exists(dir / "res.o"));
  // The result was moved and not copied, so no second file stays behind.
  EXPECT_FALSE(fs::exists(dir / "res.o.obj"));
}

}  // namespace
