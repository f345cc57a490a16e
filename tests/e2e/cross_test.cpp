// The cross targets end to end: a DLL with exported procedures and a program
// using it, a C function of the target's own compiler called with the
// target's convention, resources, and compile-time information read back
// from the target's objects and archives. Windows programs run under Wine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;  // -target
  const char* wine;  // the Wine loader of its programs, nullptr for a native one
  std::string cc;    // the target's C compiler: the prefix's own link, or gcc with flags
  std::vector<std::string> ccFlags;
};

const std::string kBuild = ZQC_BINARY_DIR;

const std::vector<Target>& targets() {
  static const std::vector<Target> table = {
      {"linux-x86", nullptr, "gcc", {"-m32"}},
      {"win64", ZQC_WINE64, kBuild + "/bin/win64/gcc", {}},
      {"win32", ZQC_WINE32, kBuild + "/bin/win32/gcc", {}},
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
    if (!fs::exists(kBuild + "/lib/" + target->name + "/libzq.a"))
      GTEST_SKIP() << "needs lib/" << target->name << "/ (the build found no toolchain for it)";
    if (target->wine != nullptr && *target->wine == 0) GTEST_SKIP() << "needs wine for " << target->name;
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

  Outcome zqc(std::vector<std::string> args, const char* gen = "gcc") {
    // The C back end unless the test names another: the assembly back ends'
    // Windows forms are theirs to test.
    args.insert(args.begin(), {kBuild + "/zqc", "-target", target->name, "-gen", gen});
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
  for (const char* gen : {"gcc", "llvm"}) {
    SCOPED_TRACE(gen);
    Outcome exe = zqc({"call.bas", "mix.o"}, gen);
    ASSERT_EQ(exe.code, 0) << exe.out;
    Outcome ran = program(windows() ? "call.exe" : "call");
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, " 11085\n 3.5 3 7 21\n");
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

INSTANTIATE_TEST_SUITE_P(Targets, CrossTarget, testing::Range<size_t>(0, 3),
                         [](const testing::TestParamInfo<size_t>& info) {
                           std::string name = targets()[info.param].name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
