// The cross targets end to end: a DLL with exported procedures and a program
// using it, a C function of the target's own compiler called with the
// target's convention, resources, and compile-time information read back
// from the target's objects and archives, and the Windows console. Windows
// programs run under Wine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"
#include "../ci_skip.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;  // -target
  const char* gen;   // -gen
  const char* wine;  // the Wine loader of its programs, nullptr for a native one
  std::string cc;    // the target's C compiler: the prefix's own link, or gcc with flags
  std::vector<std::string> ccFlags;
};

const std::string kBuild = ZQC_BINARY_DIR;

const std::vector<Target>& targets() {
  static const std::vector<Target> table = {
      {"linux-x86", "gcc", nullptr, "gcc", {"-m32"}},
      {"win64", "gcc", ZQC_WINE64, kBuild + "/bin/win64/gcc", {}},
      {"win32", "gcc", ZQC_WINE32, kBuild + "/bin/win32/gcc", {}},
      {"win64", "gas64", ZQC_WINE64, kBuild + "/bin/win64/gcc", {}},
      {"win32", "gas", ZQC_WINE32, kBuild + "/bin/win32/gcc", {}},
  };
  return table;
}

struct Outcome {
  int code;
  std::string out;
};

class CrossTarget : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    target = &targets()[GetParam()];
    if (!fs::exists(kBuild + "/lib/" + target->name + "/libzq.a")) {
      // A build configured without the Windows runtimes (the sanitizer pass) leaves them out.
      if (std::string_view(target->name).starts_with("win") && !ZQC_WINDOWS_RUNTIMES)
        GTEST_SKIP() << "this build leaves the Windows runtimes out";
      ZQC_SKIP_WITHOUT("lib/" << target->name << "/ (the build found no toolchain for it)");
    }
    if (target->wine != nullptr && *target->wine == 0) ZQC_SKIP_WITHOUT("wine for " << target->name);
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
      if (c == '/') c = '_';
    dir = fs::path(testTempPath("zqc-cross", test));
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

  Outcome run(const std::vector<std::string>& args) {
    ToolOptions options;
    options.dir = dir.string();
    options.env = {"WINEPREFIX=" ZQC_WINEPREFIX, "WINEDEBUG=-all", "LD_LIBRARY_PATH=" + dir.string()};
    std::string out = (dir / "run.out").string();
    int code = runTool(args, out, options);
    return {code, readFile(out)};
  }

  // The row's back end unless the test names another.
  Outcome zqc(std::vector<std::string> args, const char* gen = nullptr) {
    args.insert(args.begin(), {kBuild + "/zqc", "-target", target->name, "-gen", gen != nullptr ? gen : target->gen});
    return run(args);
  }

  // Runs the program, with LF line ends whatever the target writes.
  Outcome program(const std::string& name) {
    std::vector<std::string> args;
    // Every Wine process shares the server's TMPDIR; zqc itself keeps the
    // tests' checked one.
    if (target->wine != nullptr) args = {"/usr/bin/env", "TMPDIR=" ZQC_WINEPREFIX "-tmp", target->wine};
    args.push_back((dir / name).string());
    Outcome r = run(args);
    // Wine's own failure to reach its server is not the program's.
    for (int retry = 0; retry < 2 && windows() && r.out.find("wine client error") != std::string::npos; ++retry)
      r = run(args);
    std::string lf;
    for (char c : r.out)
      if (c != '\r') lf += c;
    r.out = lf;
    return r;
  }

  // Runs a Windows program with its standard streams on an 80 by 25 pseudo
  // terminal, so that Wine gives it a console; what the terminal shows is
  // Wine's rendering and is not kept. The exit code, or -1.
  int onConsole(const std::string& name) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct winsize size = {25, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, slave, fd);
    std::string exe = (dir / name).string();
    std::vector<std::string> args = {"/usr/bin/env", "-C", dir.string(), "WINEPREFIX=" ZQC_WINEPREFIX,
                                     "WINEDEBUG=-all", "TMPDIR=" ZQC_WINEPREFIX "-tmp", target->wine, exe};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    char buffer[4096];
    while (spawned == 0 && ::read(master, buffer, sizeof buffer) > 0) {
    }
    ::close(master);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool windows() const { return target->wine != nullptr; }

  const Target* target = nullptr;
  fs::path dir;
};

// A DLL (a shared object on Linux) with an exported FUNCTION and SUB; the
// program links it through its import library and calls both.
TEST_P(CrossTarget, DllAndAProgramUsingIt) {
  write("mathlib.bas",
        "function twice(byval x as long) as long export\n  return x * 2\nend function\n"
        "sub greet(s as string) export\n  print \"hello \"; s\nend sub\n");
  write("use.bas",
        "declare function twice(byval x as long) as long\ndeclare sub greet(s as string)\n#inclib \"mathlib\"\n"
        "print twice(21)\ngreet \"dll\"\n");
  Outcome dll = zqc({"-dll", "mathlib.bas"});
  ASSERT_EQ(dll.code, 0) << dll.out;
  std::string library = windows() ? "mathlib.dll" : "libmathlib.so";
  ASSERT_TRUE(fs::exists(dir / library));
  if (windows()) {
    ASSERT_TRUE(fs::exists(dir / "libmathlib.dll.a")) << "no import library";
    Outcome exports = run({kBuild + "/bin/" + target->name + "/objdump", "-p", (dir / library).string()});
    ASSERT_EQ(exports.code, 0) << exports.out;
    EXPECT_NE(exports.out.find("] TWICE"), std::string::npos) << exports.out;
    EXPECT_NE(exports.out.find("] GREET"), std::string::npos) << exports.out;
  }
  Outcome exe = zqc({"use.bas", "-p", "."});
  ASSERT_EQ(exe.code, 0) << exe.out;
  Outcome ran = program(windows() ? "use.exe" : "use");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.out, " 42\nhello dll\n");
}

// More integer and double arguments than the registers take, and a 16-byte
// record by value (by reference under the Windows x64 convention), to a C
// function built by the target's C compiler; records of 3 to 12 bytes that
// C functions return. Through the C and the LLVM back ends.
TEST_P(CrossTarget, CallsACFunctionOfTheTargetCompiler) {
  write("mix.c",
        "typedef struct { long long a; double b; } Pair;\n"
        "double mix(long long a, long long b, long long c, long long d, long long e, double x, double y, Pair p) {\n"
        "  return a + 2 * b + 3 * c + 4 * d + 5 * e + 10 * x + 100 * y + 1000 * p.a + 10000 * p.b;\n"
        "}\n"
        "typedef struct { float a; } Half;\ntypedef struct { double d; } One;\n"
        "typedef struct { char a, b, c; } Tri;\ntypedef struct { int a, b, c; } Quad;\n"
        "Half c_half(float x) { Half r = {x + 1}; return r; }\n"
        "One c_one(double x) { One r = {x * 2}; return r; }\n"
        "Tri c_tri(char x) { Tri r = {x, (char)(x + 1), (char)(x + 2)}; return r; }\n"
        "Quad c_quad(int x) { Quad r = {x, 2 * x, 3 * x}; return r; }\n");
  std::vector<std::string> cc{target->cc};
  cc.insert(cc.end(), target->ccFlags.begin(), target->ccFlags.end());
  cc.insert(cc.end(), {"-c", "mix.c", "-o", "mix.o"});
  Outcome built = run(cc);
  ASSERT_EQ(built.code, 0) << built.out;
  write("call.bas",
        "type Pair\n  a as longint\n  b as double\nend type\n"
        "declare function mix cdecl alias \"mix\" (byval a as longint, byval b as longint, byval c as longint, _\n"
        "  byval d as longint, byval e as longint, byval x as double, byval y as double, byval p as Pair) as double\n"
        "dim p as Pair\np.a = 6\np.b = 0.5\nprint mix(1, 2, 3, 4, 5, 0.5, 0.25, p)\n"
        "type Half : a as single : end type\ntype One : d as double : end type\n"
        "type Tri : a as byte : b as byte : c as byte : end type\n"
        "type Quad : a as long : b as long : c as long : end type\n"
        "declare function c_half cdecl alias \"c_half\" (byval x as single) as Half\n"
        "declare function c_one cdecl alias \"c_one\" (byval x as double) as One\n"
        "declare function c_tri cdecl alias \"c_tri\" (byval x as byte) as Tri\n"
        "declare function c_quad cdecl alias \"c_quad\" (byval x as long) as Quad\n"
        "print c_half(2.5).a; c_one(1.5).d; c_tri(5).c; c_quad(7).c\n");
  // The C rows also check LLVM's forms of the same calls.
  std::vector<const char*> gens = {target->gen};
  if (std::strcmp(target->gen, "gcc") == 0) gens.push_back("llvm");
  for (const char* gen : gens) {
    SCOPED_TRACE(gen);
    Outcome exe = zqc({"call.bas", "mix.o"}, gen);
    ASSERT_EQ(exe.code, 0) << exe.out;
    Outcome ran = program(windows() ? "call.exe" : "call");
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, " 11085\n 3.5 3 7 21\n");
  }
}

// Two modules share a variable (EXTERN in both, defined in one) and a
// procedure; a third holds no statement at all. The program is built from
// the three sources at once.
TEST_P(CrossTarget, ModulesShareAVariable) {
  write("counter.bas",
        "extern hits as long\ndim hits as long\n"
        "public sub bump(byval n as long)\n  hits += n\nend sub\n");
  write("main.bas",
        "extern hits as long\ndeclare sub bump(byval n as long)\n"
        "bump 3\nbump 4\nhits *= 2\nprint hits\n");
  write("notes.bas", "' nothing but a comment\n");
  std::vector<const char*> gens = {target->gen};
  if (std::strcmp(target->gen, "gcc") == 0) gens.push_back("llvm");
  for (const char* gen : gens) {
    SCOPED_TRACE(gen);
    Outcome exe = zqc({"main.bas", "counter.bas", "notes.bas"}, gen);
    ASSERT_EQ(exe.code, 0) << exe.out;
    Outcome ran = program(windows() ? "main.exe" : "main");
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, " 14\n");
  }
}

// A resource script becomes an object of the program (through windres): the
// program reads its own string table.
TEST_P(CrossTarget, ResourceScriptLinkedIntoTheProgram) {
  if (!windows()) GTEST_SKIP() << "resources are for Windows targets";
  write("app.rc", "STRINGTABLE\nBEGIN\n  7, \"from the resource\"\nEND\n");
  write("res.bas",
        "declare function LoadStringA lib \"user32\" alias \"LoadStringA\" (byval h as any ptr, _\n"
        "  byval id as ulong, byval buf as zstring ptr, byval n as long) as long\n"
        "declare function GetModuleHandleA lib \"kernel32\" alias \"GetModuleHandleA\" (byval name as zstring ptr) "
        "as any ptr\n"
        "dim buf as zstring * 64\nprint LoadStringA(GetModuleHandleA(0), 7, @buf, 64); \" \"; buf\n");
  Outcome exe = zqc({"res.bas", "app.rc"});
  ASSERT_EQ(exe.code, 0) << exe.out;
  EXPECT_FALSE(fs::exists(dir / "app.obj")) << "the resource object is an intermediate";
  Outcome ran = program("res.exe");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.out, " 17 from the resource\n");
}

// An #inclib and -mt recorded in a module compiled with -c, and in an archive
// made with -lib, reach the link that takes the object or the archive.
TEST_P(CrossTarget, CompileTimeInformationOfObjectsAndArchives) {
  if (!windows()) GTEST_SKIP() << "the Windows targets' COFF objects";
  write("part.bas", "#inclib \"winmm\"\nsub hello()\n  print \"part\"\nend sub\n");
  write("main.bas", "declare sub hello()\nhello\n");
  Outcome object = zqc({"-c", "-mt", "part.bas"});
  ASSERT_EQ(object.code, 0) << object.out;
  Outcome linked = zqc({"-v", "main.bas", "part.o"});
  ASSERT_EQ(linked.code, 0) << linked.out;
  EXPECT_NE(linked.out.find(" -lwinmm "), std::string::npos) << linked.out;
  EXPECT_NE(linked.out.find(" -lzqmt "), std::string::npos) << linked.out;
  EXPECT_NE(linked.out.find("warning 20"), std::string::npos) << linked.out;
  EXPECT_EQ(program("main.exe").out, "part\n");

  Outcome archive = zqc({"-lib", "-mt", "part.bas"});
  ASSERT_EQ(archive.code, 0) << archive.out;
  fs::remove(dir / "main.exe");
  Outcome fromArchive = zqc({"-v", "main.bas", "-l", "part", "-p", "."});
  ASSERT_EQ(fromArchive.code, 0) << fromArchive.out;
  EXPECT_NE(fromArchive.out.find(" -lwinmm "), std::string::npos) << fromArchive.out;
  EXPECT_NE(fromArchive.out.find(" -lzqmt "), std::string::npos) << fromArchive.out;
  EXPECT_EQ(program("main.exe").out, "part\n");
}

// Screen statements on a Windows console work on its screen buffer, which
// the program reads back with SCREEN() into a file: LOCATE, COLOR, print
// zones, TAB stops, wrapping at the right edge, VIEW PRINT scrolling only its
// rows, a line break on the bottom row carried out (scrolling the whole
// screen) by the next write, and wide text as UTF-16 cells (the smiley is byte 1 of the console's code page).
TEST_P(CrossTarget, ScreenStatementsOnTheWindowsConsole) {
  if (!windows()) GTEST_SKIP() << "the Windows console";
  write("screen.bas",
        "cls\nlocate 3, 5: print \"abc\";\ncolor 14, 1: print \"X\"\ncolor 7, 0\n"
        "print \"a\", \"b\"\nprint \"t\"; chr(9); \"u\"\n"
        "locate 10, 78: print \"wrap\"\ndim r as integer = csrlin, p as integer = pos\n"
        "dim w as wstring * 4 = wchr(&h263A) & \"!\"\nlocate 12, 1: print w\n"
        "locate 14, 1: print \"under\";\nview print 15 to 17\nlocate 15, 1\n"
        "print \"1\": print \"2\": print \"3\": print \"4\"\ndim r2 as integer = csrlin\nprint \"5\";\n"
        "view print\nlocate 18, 1: print \"below\";\nlocate 25, 1: print \"last\"\ndim r3 as integer = csrlin\n"
        "open \"screen.txt\" for output as #1\n"
        "print #1, chr(screen(3, 5), screen(3, 7), screen(3, 8)); screen(3, 8, 1); screen(3, 7, 1)\n"
        "print #1, chr(screen(4, 1), screen(4, 15), screen(5, 1), screen(5, 9))\n"
        "print #1, chr(screen(10, 78), screen(10, 80), screen(11, 1)); r; p\n"
        "print #1, screen(12, 1); chr(screen(12, 2))\n"
        "dim y as integer\nfor y = 14 to 18: print #1, chr(screen(y, 1));: next\nprint #1, r2; r3\n"
        "print \"more\";\nprint #1, chr(screen(24, 1), screen(25, 1), screen(13, 1))\nclose #1\n");
  Outcome exe = zqc({"screen.bas"});
  ASSERT_EQ(exe.code, 0) << exe.out;
  ASSERT_EQ(onConsole("screen.exe"), 0);
  std::string screen;
  for (char c : readFile((dir / "screen.txt").string()))
    if (c != '\r') screen += c;
  EXPECT_EQ(screen,
            "acX 30 7\n"
            "abtu\n"
            "wap 12 1\n"
            " 1!\n"
            "u345b 17 25\n"
            "lmu\n");
}

INSTANTIATE_TEST_SUITE_P(Targets, CrossTarget, testing::Range<size_t>(0, targets().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           const Target& target = targets()[info.param];
                           std::string name = std::string(target.name) + "_" + target.gen;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
