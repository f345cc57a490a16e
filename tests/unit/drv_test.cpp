// The driver's command line, run against the built zqc: arguments, exit
// code and what it prints; plus the -target table in process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "drv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode;
  std::string out;
};

// Runs zqc in dir with args; stdout and stderr are both captured.
RunResult runZqc(const std::vector<std::string>& args, const fs::path& dir) {
  std::string exe = std::string(ZQC_BINARY_DIR) + "/zqc";
  std::vector<char*> argv;
  argv.push_back(exe.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  fs::path outFile = dir / "zqc.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, "cannot start " + exe};
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

int countLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class DriverRun : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zqc-drv-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  fs::path dir;
};

struct CommandCase {
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> lines;  // each must appear as a whole line
  int lineCount;                   // -1: not checked
};

void checkRun(const RunResult& r, const CommandCase& c) {
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
  for (const std::string& line : c.lines) {
    EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos)
        << "missing line: " << line << "\n" << r.out;
  }
  if (c.lineCount >= 0) {
    EXPECT_EQ(countLines(r.out), c.lineCount) << r.out;
  }
}

const std::string kHost = ZQC_HOST_TARGET;
const std::string kBits = sizeof(void*) == 8 ? "64" : "32";
const std::string kBanner = "Zorquil Compiler - Version " + std::string(CFG_VERSION_TEXT) + " (" +
                            CFG_BUILD_DATE_ISO + "), built for " + kHost + " (" + kBits + "bit)";

TEST_F(DriverRun, CommandLines) {
  const std::string usage = "usage: zqc [options] <input files>";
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
      {{"-o"}, 1, {"error 81: Invalid command-line option \"-o\""}, 1},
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
       {"error 83: Selected -gen gas|gas64 ASM backend is incompatible with CPU x86-64"}, 1},
      {{"-gen", "gas64", "-arch", "686", "hello.bas"}, 1, {}, 1},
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
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE("zqc " + joined);
    checkRun(runZqc(c.args, dir), c);
  }
}

TEST_F(DriverRun, ArgumentFiles) {
  write("two.txt", "  -print x  \n-target win64 'my dir/a.bas'\n");
  write("self.txt", "@self.txt\n");
  write("tail.txt", "-print x\n-o\n");
  write("quoted.txt", "-print   x\r\n-x \"it's out.bin\"\n");
  write("values.txt", "-print\n");
  const CommandCase cases[] = {
      {{"@two.txt"}, 0, {"my dir/a.exe"}, 1},
      {{"@self.txt"}, 1, {"error 27: Recursion level too deep @self.txt"}, 1},
      {{"@tail.txt"}, 1, {"error 81: Invalid command-line option \"@tail.txt\""}, 1},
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
    for (int i = 1; i <= n; ++i)
      write("f" + std::to_string(i), i < n ? "@f" + std::to_string(i + 1) + "\n" : "-print host\n");
  };
  chain(129);
  checkRun(runZqc({"@f1"}, dir), {{}, 0, {kHost}, 1});
  chain(130);
  checkRun(runZqc({"@f1"}, dir), {{}, 1, {"error 27: Recursion level too deep @f130"}, 1});
}

TEST(DriverTarget, TargetValues) {
  struct Case {
    const char* value;
    int32_t system, cpu;  // -1: refused
    const char* name;     // the target name of an accepted value
  };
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
    if (c.name) {
      EXPECT_EQ(cfgMakeTargetName(t.system, t.cpu), c.name);
    }
  }
}

TEST_F(DriverRun, RefusedTargetsAreInvalidOptions) {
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
  drvCtxDestroy();
  drvCtxInit();
  drvInit();
  for (const std::string& a : args) drvParseArgument(a, fromSource);
}

TEST(DriverOptions, StoreEffects) {
  struct Case {
    std::vector<std::string> args;
    CfgOption id;
    int64_t value;
  };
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
  EXPECT_EQ(drvCtx.asOptions, " -g --32  x ");
  EXPECT_EQ(drvCtx.prefixDir, "D:/kit");
  std::vector<std::string> excluded;
  for (NameSetItem* it = nameSetFirst(&drvCtx.excludedLibraries); it; it = nameSetNext(it))
    excluded.emplace_back(it->text.data, zq_StrLen(&it->text, -1));
  EXPECT_EQ(excluded, (std::vector<std::string>{"a", "b"}));
}

TEST(DriverOptions, ObjectNames) {
  applyArgs({"a.bas", "-o", "x.o", "-o", "y.o", "b.bas", "-o", "p.txt", "src/c.bas", "res/app.rc"});
  ASSERT_EQ(drvCtx.modules.size(), 3u);
  EXPECT_EQ(*drvCtx.modules[0].objectItem, "y.o");
  EXPECT_EQ(*drvCtx.modules[1].objectItem, "p.txt");  // the -o after b.bas renames b's object
  EXPECT_EQ(*drvCtx.modules[2].objectItem, "src/c.o");
  EXPECT_EQ(*drvCtx.resources.at(0).objectItem, "res/app.obj");
  EXPECT_EQ(drvGetPreprocessedName(drvCtx.modules[0]), "y.o");
  EXPECT_EQ(drvGetPreprocessedName(drvCtx.modules[2]), "src/c.pp.bas");
  EXPECT_EQ(drvGetModuleOutputName(drvCtx.modules[2], 1), "src/c.c");
  EXPECT_EQ(drvGetModuleOutputName(drvCtx.modules[2], 2), "src/c.asm");
  EXPECT_EQ(drvCtx.objectFiles.size(), 4u);
}

TEST(DriverOptions, CmdlineRestartMarks) {
  struct Case {
    const char* line;
    int32_t pending;
  };
  const Case cases[] = {
      {"-g", CFG_RESTART_MODULE},
      {"-target win64", CFG_RESTART_MODULE | CFG_RESTART_RUN},
      {"-pic", CFG_RESTART_RUN},
      {"-v -l m", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    applyArgs({});
    drvSplitArgumentLine(c.line, true);
    EXPECT_EQ(cfgEnv.restartPending, c.pending);
  }
  applyArgs({});
  drvSplitArgumentLine("-lang qb", true);
  EXPECT_EQ(cfgGetOption(CFG_OPT_CMDLINELANG), CFG_LANG_QB);
}

TEST(DriverOptionsDeathTest, NotAllowedInCmdline) {
  for (const char* line : {"-print x", "-help"}) {
    SCOPED_TRACE(line);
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
  applyArgs({"-target", "win64", "-prefix", "/opt/kit/"});
  drvResolvePrefix();
  drvResolvePrefix();  // a second pass changes nothing
  drvSetupDirs();
  EXPECT_EQ(drvCtx.prefixDir, "/opt/kit/");
  EXPECT_EQ(drvCtx.binDir, "/opt/kit/bin/win64/");
  EXPECT_EQ(drvCtx.incDir, "/opt/kit/inc");
  EXPECT_EQ(drvCtx.libDir, "/opt/kit/lib/win64");

  fs::path prefix = fs::temp_directory_path() / ("zqc-dirs-" + std::to_string(getpid()));
  fs::create_directories(prefix / "lib" / ZQC_HOST_TARGET / "sub.a");
  std::ofstream(prefix / "lib" / ZQC_HOST_TARGET / "libzq.a") << "!<arch>\n";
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
  const int64_t hostBackend = sizeof(void*) == 8 ? CFG_BACKEND_GCC : CFG_BACKEND_GAS;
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
    drvCheckOptions();
    EXPECT_EQ(cfgGetOption(CFG_OPT_BACKEND), c.backend);
    EXPECT_EQ(cfgGetOption(CFG_OPT_ASMSYNTAX), c.asmSyntax);
    EXPECT_EQ(cfgGetOption(CFG_OPT_PIC), c.pic);
    EXPECT_EQ(cfgGetOption(CFG_OPT_STACKSIZE), cfgIs64Bit() ? 2097152 : 1048576);
  }
}

}  // namespace

namespace {

TEST(DriverExitDeathTest, DeletesRegisteredTemporaries) {
  fs::path base = fs::temp_directory_path() / ("zqc-exit-" + std::to_string(getpid()));
  const std::string temp = base.string() + ".tmp", kept = base.string() + ".keep";
  std::ofstream(temp) << "x";
  std::ofstream(kept) << "x";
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
