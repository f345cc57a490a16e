// The whole pipeline from the command line: zqc compiles, assembles and
// links in a temporary directory, the files it leaves behind follow the
// options, and the program it makes runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ci_skip.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode;
  std::string out;  // stdout and stderr together
};

RunResult runIn(const fs::path& exe, const std::vector<std::string>& args, const fs::path& dir,
                const std::vector<std::string>& settings = {}) {
  std::string exeText = exe.string();
  std::vector<std::string> argv{exeText};
  argv.insert(argv.end(), args.begin(), args.end());
  fs::path outFile = dir.parent_path() / (dir.filename().string() + ".out");
  bool started = false;
  ToolOptions options;
  options.dir = dir;
  options.env = settings;
  options.started = &started;
  int rc = runTool(argv, outFile, options);
  if (!started) return {-1, "cannot start " + exeText};
  return {rc, readFile(outFile)};
}

const fs::path kZqc = fs::path(ZQC_BINARY_DIR) / "zqc";

// In a forked child: work in dir with the output silenced.
void quietChildIn(const fs::path& dir) {
  if (chdir(dir.c_str()) != 0) _exit(99);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
}

class DriverPipeline : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("zqc-pipe-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // A fresh directory below root holding the given sources.
  fs::path sources(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    fs::path dir = root / name;
    fs::create_directories(dir);
    for (const auto& [file, text] : files) std::ofstream(dir / file) << text;
    return dir;
  }
  fs::path root;
};

int countLinesStartingWith(const std::string& text, const std::string& start) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += line.rfind(start, 0) == 0;
  return count;
}

using Files = std::vector<std::pair<std::string, std::string>>;
const Files kHello = {{"hello.bas", "print \"Hello\"\n"}};

struct PipelineCase {
  const char* name;
  Files files;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> kept;   // must exist afterwards
  std::vector<std::string> gone;   // must not exist afterwards
  std::string program;             // run when non-empty
  std::string programOut;
  std::string notInOutput;         // text zqc must not print
};

TEST_F(DriverPipeline, OptionsDecideWhatIsLeftAndTheProgramRuns) {
  const PipelineCase cases[] = {
      {"plain", kHello, {"hello.bas"}, 0, {"hello"}, {"hello.c", "hello.asm", "hello.o"}, "hello", "Hello\n", ""},
      {"keepc", kHello, {"-R", "hello.bas"}, 0, {"hello", "hello.c"}, {"hello.asm", "hello.o"}, "hello", "Hello\n", ""},
      {"keepasm", kHello, {"-RR", "hello.bas"}, 0, {"hello", "hello.asm"}, {"hello.c", "hello.o"}, "hello",
       "Hello\n", ""},
      {"keepo", kHello, {"-C", "hello.bas"}, 0, {"hello", "hello.o"}, {"hello.c", "hello.asm"}, "hello", "Hello\n", ""},
      {"onlyc", kHello, {"-r", "hello.bas"}, 0, {"hello.c"}, {"hello.asm", "hello.o", "hello"}, "", "", ""},
      {"onlyo", kHello, {"-c", "hello.bas"}, 0, {"hello.o"}, {"hello.c", "hello.asm", "hello"}, "", "", ""},
      {"named", kHello, {"hello.bas", "-x", "greet"}, 0, {"greet"}, {"hello"}, "greet", "Hello\n", ""},
      {"oddname", {{"my \"odd\" file.bas", "print \"odd\"\n"}}, {"my \"odd\" file.bas"}, 0, {"my \"odd\" file"},
       {"my \"odd\" file.c"}, "my \"odd\" file", "odd\n", ""},
      // Undeclared variables only compile once #lang has restarted the module
      // in the other dialect, whose numbers also print a trailing blank.
      {"lang", {{"qb.bas", "#lang \"qb\"\na = 3\nPRINT a * 2\n"}}, {"qb.bas"}, 0, {"qb"}, {"qb.c"}, "qb", " 6 \n", ""},
      // Nothing given as an input is ever written.
      {"xisinput", kHello, {"hello.bas", "-x", "hello.bas"}, 1, {}, {"hello.c", "hello.o", "hello"}, "", "", ""},
      {"oisinput", kHello, {"-c", "-o", "hello.bas", "hello.bas"}, 1, {}, {"hello.c", "hello.o"}, "", "", ""},
      {"firsterror",
       {{"m1.bas", "print 1 +\n"}, {"m2.bas", "print 2\n"}, {"m3.bas", "print 3\n"}},
       {"-v", "m1.bas", "m2.bas", "m3.bas"}, 1, {}, {"m1", "m1.o", "m2.c", "m3.c", "m2.o", "m3.o"}, "", "", "m2.bas"},
  };
  for (const PipelineCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = sources(c.name, c.files);
    RunResult r = runIn(kZqc, c.args, dir);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    for (const std::string& f : c.kept) EXPECT_TRUE(fs::exists(dir / f)) << f << " missing\n" << r.out;
    for (const std::string& f : c.gone) EXPECT_FALSE(fs::exists(dir / f)) << f << " left behind";
    for (const auto& [file, text] : c.files) {
      std::ifstream in(dir / file, std::ios::binary);
      std::stringstream now;
      now << in.rdbuf();
      EXPECT_EQ(now.str(), text) << "input " << file << " changed";
    }
    if (!c.notInOutput.empty()) {
      EXPECT_EQ(r.out.find(c.notInOutput), std::string::npos) << r.out;
    }
    if (!c.program.empty()) {
      RunResult p = runIn(dir / c.program, {}, dir);
      EXPECT_EQ(p.exitCode, 0);
      EXPECT_EQ(p.out, c.programOut);
    }
  }
}

TEST_F(DriverPipeline, VerboseShowsOneLinePerStep) {
  fs::path dir = sources("v", kHello);
  RunResult r = runIn(kZqc, {"-v", "hello.bas"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  r.out = withoutPrivateDir(r.out);
  const char* steps[] = {"compiling:    hello.bas -o hello.c (main module)", "compiling C:  ", "assembling:   ",
                         "linking:      "};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    EXPECT_EQ(countLinesStartingWith(r.out, step), 1) << r.out;
  }
  // The steps come in pipeline order.
  size_t at = 0;
  for (const char* step : steps) {
    size_t next = r.out.find(step, at);
    ASSERT_NE(next, std::string::npos) << step << "\n" << r.out;
    at = next;
  }
}

// The graphics library and the X libraries are linked only when a program
// uses graphics (a graphics call, or #inclib "zqgfx?"), in the variant of the
// run's runtime; the programs then link and run without a display.
TEST_F(DriverPipeline, GraphicsLibrariesOnlyWhenUsed) {
  struct GfxCase {
    const char* name;
    const char* source;
    std::vector<std::string> args;
    const char* gfxLib;  // null: no graphics library at all
    const char* output;  // of the program, null when none runs
  };
  const GfxCase cases[] = {
      {"plain", "print 1\n", {}, nullptr, " 1\n"},
      {"inclib", "#inclib \"zqgfx?\"\nprint 2\n", {}, " -lzqgfx ", " 2\n"},
      {"pset", "screenres 8, 8\npset (1, 1), 3\nprint point(1, 1)\n", {"-mt"}, " -lzqgfxmt ", " 3\n"},
      {"dll", "sub dot ()\n  pset (1, 1)\nend sub\n", {"-dll"}, " -lzqgfxpic ", nullptr},
  };
  for (const GfxCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = sources(c.name, {{"m.bas", c.source}});
    std::vector<std::string> args = {"-v"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("m.bas");
    RunResult r = runIn(kZqc, args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    size_t at = r.out.find("linking:");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string link = r.out.substr(at, r.out.find('\n', at) - at);
    if (c.gfxLib) {
      EXPECT_NE(link.find(std::string(c.gfxLib) + "-lX11 -lXext -lXpm -lXrandr -lXrender "), std::string::npos)
          << link;
    } else {
      EXPECT_EQ(link.find("zqgfx"), std::string::npos) << link;
      EXPECT_EQ(link.find("-lX"), std::string::npos) << link;
    }
    if (c.output) {
      RunResult p = runIn(dir / "m", {}, dir, {"DISPLAY="});
      EXPECT_EQ(p.exitCode, 0);
      EXPECT_EQ(p.out, c.output);
    }
  }
}

// Under LLVM, -O 1 and above put LLVM's optimiser before llc as a step of its
// own; -O 0 runs llc alone. The program prints the same at every level.
TEST_F(DriverPipeline, LlvmOptimiserRunsAboveLevelZero) {
  const Files program = {{"sum.bas", "DIM t AS LONG\nFOR i AS LONG = 1 TO 100\n\tt += i * i\nNEXT\nPRINT t\n"}};
  for (const char* level : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(level);
    fs::path dir = sources(std::string("O") + level, program);
    RunResult r = runIn(kZqc, {"-v", "-gen", "llvm", "-O", level, "sum.bas"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(countLinesStartingWith(r.out, "optimizing LLVM IR: "), std::string(level) == "0" ? 0 : 1) << r.out;
    EXPECT_EQ(countLinesStartingWith(r.out, "compiling LLVM IR: "), 1) << r.out;
    RunResult p = runIn(dir / "sum", {}, dir);
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_EQ(p.out, " 338350\n");
    EXPECT_FALSE(fs::exists(dir / "sum.ll"));
  }
}

// A -d given by #cmdline restarts the whole run once: both modules see the
// symbol, the first is compiled again and the second only after the restart.
TEST_F(DriverPipeline, CmdlineOptionRestartsTheRunOnce) {
  fs::path dir = sources("restart", {{"r1.bas", "#cmdline \"-d FOO=7\"\nPRINT FOO\n"}, {"r2.bas", "PRINT FOO + 1\n"}});
  RunResult r = runIn(kZqc, {"-v", "r1.bas", "r2.bas"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(countLinesStartingWith(r.out, "Restarting zqc ..."), 1) << r.out;
  EXPECT_EQ(countLinesStartingWith(r.out, "compiling:    r1.bas"), 2) << r.out;
  EXPECT_EQ(countLinesStartingWith(r.out, "compiling:    r2.bas"), 1) << r.out;
  EXPECT_LT(r.out.find("Restarting zqc ..."), r.out.find("compiling:    r2.bas")) << r.out;
  // The second module's body runs in its constructor, before main.
  RunResult p = runIn(dir / "r1", {}, dir);
  EXPECT_EQ(p.out, " 8\n 7\n");
}

// Objects made with -c (one of them named by -m, one by -o) link into one
// program; the other module's body runs first, as its constructor.
TEST_F(DriverPipeline, SeparatelyCompiledModulesLink) {
  fs::path dir = sources("separate", {{"main.bas", "PRINT \"main\"\n"}, {"lib.bas", "PRINT \"lib\"\n"}});
  RunResult r = runIn(kZqc, {"-c", "-m", "main", "main.bas"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  r = runIn(kZqc, {"-c", "-o", "other.o", "lib.bas"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(fs::exists(dir / "lib.o"));
  r = runIn(kZqc, {"main.o", "other.o", "-x", "prog"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  RunResult p = runIn(dir / "prog", {}, dir);
  EXPECT_EQ(p.out, "lib\nmain\n");
}

// Module-level code with its own variables, initialisers and string
// temporaries, in the main module and in two others, under every back end:
// compiled in one run, and compiled apart with -c and then linked.
TEST_F(DriverPipeline, ModulesWithModuleLevelCodeLinkUnderEveryBackEnd) {
  const Files modules = {
      {"main.bas", "DIM SHARED k AS INTEGER = 1\nDIM n AS INTEGER = 3\nDIM s AS STRING = \"main\" & STR(n)\n"
                   "PRINT s; n * 2; k\n"},
      {"a.bas", "DIM SHARED k AS INTEGER = 2\nSUB ShowA\n  PRINT \"a\"; k\nEND SUB\n"
                "DIM g AS INTEGER = 5\nDIM t AS STRING\nt = \"a\" & STR(g)\nPRINT t\nShowA\n"},
      {"b.bas", "DIM SHARED k AS STRING\nk = \"kb\"\nDIM d AS DOUBLE = 1.5\n"
                "DIM w AS STRING = \"b\" & STR(d * 2)\nPRINT w; LEN(w); k\n"}};
  // The other modules' bodies run as constructors, before main's.
  auto sortedLines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> expected = sortedLines("a5\na 2\nb3 2kb\nmain3 6 1\n");
  for (const char* backend : {"gcc", "llvm", "gas64"}) {
    SCOPED_TRACE(backend);
    fs::path dir = sources(std::string("mods-") + backend, modules);
    if (std::string(backend) == "llvm" && runIn("/bin/sh", {"-c", "command -v llc"}, dir).exitCode != 0) {
      // The other back ends still run; under CI a missing tool fails.
      if (zqcUnderCi()) ADD_FAILURE() << "missing under CI=true: llc";
      continue;
    }
    RunResult r = runIn(kZqc, {"-gen", backend, "main.bas", "a.bas", "b.bas", "-x", "together"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    RunResult p = runIn(dir / "together", {}, dir);
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_EQ(sortedLines(p.out), expected) << p.out;

    for (const char* module : {"a.bas", "b.bas"}) {
      r = runIn(kZqc, {"-gen", backend, "-c", module}, dir);
      ASSERT_EQ(r.exitCode, 0) << module << "\n" << r.out;
    }
    r = runIn(kZqc, {"-gen", backend, "-c", "-m", "main", "main.bas"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = runIn(kZqc, {"main.o", "a.o", "b.o", "-x", "apart"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    p = runIn(dir / "apart", {}, dir);
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_EQ(sortedLines(p.out), expected) << p.out;
  }
}

// A COMMON variable, and PUBLIC ones (one in a namespace) defined in one
// module and declared EXTERN in the other, are one variable when the two
// modules come from different back ends: every back end gives them the
// same link name.
TEST_F(DriverPipeline, VariablesAreSharedAcrossBackEnds) {
  const Files modules = {
      {"main.bas", "COMMON SHARED cm AS INTEGER\nEXTERN pv AS LONG\nDIM SHARED pv AS LONG\n"
                   "NAMESPACE ns\n  EXTERN nv AS LONG\n  DIM nv AS LONG\nEND NAMESPACE\n"
                   "DECLARE SUB bump()\ncm = 5\npv = 7\nns.nv = 40\nbump\nPRINT cm; pv; ns.nv\n"},
      {"lib.bas", "COMMON SHARED cm AS INTEGER\nEXTERN pv AS LONG\nNAMESPACE ns\n  EXTERN nv AS LONG\nEND NAMESPACE\n"
                  "SUB bump()\n  cm += 1\n  pv *= 2\n  ns.nv += 2\nEND SUB\n"}};
  if (runIn("/bin/sh", {"-c", "command -v llc"}, sources("tools", {})).exitCode != 0) ZQC_SKIP_WITHOUT("llc");
  struct Pair {
    const char* target;  // nullptr: the host
    const char* main;
    const char* lib;
  } pairs[] = {{nullptr, "gcc", "llvm"},     {nullptr, "llvm", "gas64"},     {nullptr, "gas64", "gcc"},
               {"linux-x86", "gcc", "llvm"}, {"linux-x86", "llvm", "gas"},   {"linux-x86", "gas", "gcc"}};
  for (const Pair& pair : pairs) {
    std::string label = std::string(pair.target ? pair.target : "host") + "-" + pair.main + "-" + pair.lib;
    SCOPED_TRACE(label);
    if (pair.target && !fs::exists(kZqc.parent_path() / "lib" / pair.target / "libzq.a"))
      ZQC_SKIP_WITHOUT(std::string("the runtime of ") + pair.target);
    fs::path dir = sources(label, modules);
    std::vector<std::string> target;
    if (pair.target) target = {"-target", pair.target};
    auto with = [&](std::vector<std::string> args) {
      args.insert(args.begin(), target.begin(), target.end());
      return runIn(kZqc, args, dir);
    };
    RunResult r = with({"-gen", pair.main, "-c", "-m", "main", "main.bas"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = with({"-gen", pair.lib, "-c", "lib.bas"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = with({"main.o", "lib.o", "-x", "prog"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(runIn(dir / "prog", {}, dir).out, " 6 14 42\n");
  }
}

// FASTCALL and THISCALL procedures of one module called from another that
// a different back end built, on 32-bit Linux: every back end passes and
// removes the arguments as gcc does (register, LONGINT and record ones).
TEST_F(DriverPipeline, RegisterCallsMeetAcrossBackEnds) {
  const std::string decls =
      "TYPE Rec3\n  a AS LONG\n  b AS LONG\n  c AS LONG\nEND TYPE\n"
      "DECLARE FUNCTION f4 __FASTCALL (BYVAL a AS LONG, BYVAL b AS LONG, BYVAL c AS LONG, BYVAL d AS LONG) AS LONG\n"
      "DECLARE FUNCTION fw __FASTCALL (BYVAL a AS LONG, BYVAL x AS LONGINT, BYVAL b AS LONG) AS LONG\n"
      "DECLARE FUNCTION fr __FASTCALL (BYVAL r AS Rec3, BYREF k AS LONG) AS LONG\n"
      "DECLARE FUNCTION t3 __THISCALL (BYVAL a AS LONG, BYVAL b AS LONG, BYVAL c AS LONG) AS LONG\n";
  const Files modules = {
      {"main.bas", decls + "DIM r AS Rec3\nr.a = 1: r.b = 2: r.c = 3\nDIM AS LONG i, k = 5, sum\n"
                           "FOR i = 1 TO 100\n  sum += f4(i, 1, 2, 3) - t3(i, 0, 0)\nNEXT\n"
                           "PRINT f4(3, 6, 9, 6); fw(1, 5000000000, 2); fr(r, k); k; t3(1, 2, 3); sum\n"},
      {"lib.bas", decls + "FUNCTION f4 __FASTCALL (BYVAL a AS LONG, BYVAL b AS LONG, BYVAL c AS LONG, BYVAL d AS LONG) AS LONG\n"
                          "  RETURN a * 1000 + b * 100 + c * 10 + d\nEND FUNCTION\n"
                          "FUNCTION fw __FASTCALL (BYVAL a AS LONG, BYVAL x AS LONGINT, BYVAL b AS LONG) AS LONG\n"
                          "  RETURN a * 100 + (x MOD 7) * 10 + b\nEND FUNCTION\n"
                          "FUNCTION fr __FASTCALL (BYVAL r AS Rec3, BYREF k AS LONG) AS LONG\n"
                          "  k += 1\n  RETURN r.a * 1000 + r.b * 100 + r.c * 10 + k\nEND FUNCTION\n"
                          "FUNCTION t3 __THISCALL (BYVAL a AS LONG, BYVAL b AS LONG, BYVAL c AS LONG) AS LONG\n"
                          "  RETURN a * 100 + b * 10 + c\nEND FUNCTION\n"}};
  if (!fs::exists(kZqc.parent_path() / "lib" / "linux-x86" / "libzq.a")) ZQC_SKIP_WITHOUT("the runtime of linux-x86");
  if (runIn("/bin/sh", {"-c", "command -v llc"}, sources("tools", {})).exitCode != 0) ZQC_SKIP_WITHOUT("llc");
  const char* gens[] = {"gcc", "llvm", "gas"};
  for (const char* mainGen : gens)
    for (const char* libGen : gens) {
      if (mainGen == libGen) continue;
      std::string label = std::string(mainGen) + "-" + libGen;
      SCOPED_TRACE(label);
      fs::path dir = sources(label, modules);
      RunResult r = runIn(kZqc, {"-target", "linux-x86", "-gen", mainGen, "-c", "-m", "main", "main.bas"}, dir);
      ASSERT_EQ(r.exitCode, 0) << r.out;
      r = runIn(kZqc, {"-target", "linux-x86", "-gen", libGen, "-c", "lib.bas"}, dir);
      ASSERT_EQ(r.exitCode, 0) << r.out;
      r = runIn(kZqc, {"-target", "linux-x86", "main.o", "lib.o", "-x", "prog"}, dir);
      ASSERT_EQ(r.exitCode, 0) << r.out;
      r = runIn(dir / "prog", {}, dir);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.out, " 3696 122 1236 6 123 4557300\n");
    }
}

// A -profile program of every back end on both Linux targets runs, writes
// gmon.out at its end, and gprof reads from it the calls of a SUB (at -O 2
// gcc and llvm inline the SUB: there the file must still be a profile).
TEST_F(DriverPipeline, ProfiledProgramsWriteTheirCallCounts) {
  const Files program = {{"w.bas", "SUB work(BYVAL n AS LONG)\n  DIM s AS LONG\n  FOR i AS LONG = 1 TO n\n"
                                   "    s += i\n  NEXT\n  IF s < 0 THEN PRINT s\nEND SUB\n"
                                   "FOR k AS LONG = 1 TO 7\n  work(k * 10)\nNEXT\nPRINT \"done\"\n"}};
  fs::path tools = sources("tools", {});
  for (const char* tool : {"llc", "gprof"}) {
    if (runIn("/bin/sh", {"-c", std::string("command -v ") + tool}, tools).exitCode != 0) ZQC_SKIP_WITHOUT(tool);
  }
  struct Row {
    const char* target;  // nullptr: the host
    const char* gen;
    const char* level;
    bool counted;  // gprof shows WORK called 7 times
  } rows[] = {{nullptr, "gcc", "0", true},      {nullptr, "llvm", "0", true},     {nullptr, "gas64", "0", true},
              {nullptr, "gcc", "2", false},     {nullptr, "llvm", "2", false},    {nullptr, "gas64", "2", true},
              {"linux-x86", "gcc", "0", true},  {"linux-x86", "llvm", "0", true}, {"linux-x86", "gas", "0", true},
              {"linux-x86", "gcc", "2", false}, {"linux-x86", "llvm", "2", false}};
  for (const Row& row : rows) {
    std::string label = std::string(row.target ? row.target : "host") + "-" + row.gen + "-O" + row.level;
    SCOPED_TRACE(label);
    if (row.target && !fs::exists(kZqc.parent_path() / "lib" / row.target / "libzq.a"))
      ZQC_SKIP_WITHOUT(std::string("the runtime of ") + row.target);
    fs::path dir = sources(label, program);
    std::vector<std::string> args = {"-gen", row.gen, "-O", row.level, "-profile", "w.bas"};
    if (row.target) args.insert(args.begin(), {"-target", row.target});
    RunResult r = runIn(kZqc, args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = runIn(dir / "w", {}, dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "done\n");
    ASSERT_EQ(readFile((dir / "gmon.out").string()).substr(0, 4), "gmon");
    r = runIn("gprof", {"-b", "-p", "w", "gmon.out"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    if (row.counted) {
      EXPECT_NE(r.out.find("        7     0.00     0.00  WORK\n"), std::string::npos) << r.out;
    }
  }
}

// Files beside a source that zqc did not make (a C file that binds C, say)
// survive a build that would make and delete intermediates of those names;
// the intermediates go to the run's private directory instead.
TEST_F(DriverPipeline, IntermediatesNeverReplaceTheUsersFiles) {
  const Files theirs = {{"x.c", "int mine;\n"}, {"x.asm", "# mine\n"}, {"x.o", "not an object\n"},
                        {"x.ll", "; mine\n"}};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files sources;
    std::string program;
    std::string programOut;
  };
  const Case cases[] = {
      {"gcc", {"-gen", "gcc", "x.bas"}, {{"x.bas", "PRINT \"x\"\n"}}, "x", "x\n"},
      {"llvm", {"-gen", "llvm", "x.bas"}, {{"x.bas", "PRINT \"x\"\n"}}, "x", "x\n"},
      {"gas64", {"-gen", "gas64", "x.bas"}, {{"x.bas", "PRINT \"x\"\n"}}, "x", "x\n"},
      // Two modules of one base name: each gets its own intermediates.
      {"twice", {"x.bas", "sub/x.bas", "-x", "both"}, {{"x.bas", "PRINT \"x\"\n"}, {"sub/x.bas", "PRINT \"sub\"\n"}},
       "both", "sub\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = root / c.name;
    fs::create_directories(dir / "sub");
    if (std::string(c.name) == "llvm" && runIn("/bin/sh", {"-c", "command -v llc"}, dir).exitCode != 0) {
      if (zqcUnderCi()) ADD_FAILURE() << "missing under CI=true: llc";
      continue;
    }
    Files all = theirs;
    for (const auto& [file, text] : theirs) all.emplace_back("sub/" + file, text);
    for (const auto& [file, text] : all) std::ofstream(dir / file, std::ios::binary) << text;
    for (const auto& [file, text] : c.sources) std::ofstream(dir / file) << text;
    RunResult r = runIn(kZqc, c.args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const auto& [file, text] : all) EXPECT_EQ(readFile(dir / file), text) << file << " changed";
    EXPECT_EQ(runIn(dir / c.program, {}, dir).out, c.programOut);
  }
}

// A #cmdline that turns keeping on restarts the module: the C file is then
// kept beside the source, not deleted with the first pass's temporaries.
TEST_F(DriverPipeline, KeepingTurnedOnByCmdlineKeepsTheFile) {
  fs::path dir = sources("cmdline-keep", {{"k.bas", "#cmdline \"-R\"\nPRINT \"k\"\n"}});
  RunResult r = runIn(kZqc, {"k.bas"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(readFile(dir / "k.c").find("zq_Init"), std::string::npos);
  EXPECT_EQ(runIn(dir / "k", {}, dir).out, "k\n");
}

// A file that includes itself twice stops at the first include past the
// depth limit: one error, and each level's file opened once, not the
// other includes of every level down to the limit again.
TEST_F(DriverPipeline, SelfIncludeStopsAtTheFirstDepthError) {
  fs::path dir = sources("self-include", {{"self.bas", "#include \"self.bas\"\n#include \"self.bas\"\nPRINT 1\n"}});
  RunResult r = runIn(kZqc, {"-showincludes", "self.bas"}, dir);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(countLinesStartingWith(r.out, "self.bas"), 1) << r.out;
  int errors = 0, shown = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    errors += line.find("error 27: Recursion level too deep") != std::string::npos;
    shown += line.find("self.bas") != std::string::npos && line.find("error") == std::string::npos;
  }
  EXPECT_EQ(errors, 1) << r.out;
  EXPECT_LE(shown, 20) << r.out;
}

TEST_F(DriverPipeline, SameSourceGivesIdenticalC) {
  const Files program = {{"p.bas", "DIM a(3) AS INTEGER\nDIM s AS STRING = \"x\"\nFOR i AS INTEGER = 0 TO 3\n"
                                   "\ta(i) = i * i\nNEXT\nPRINT a(3); s + \"y\"\n"}};
  fs::path dir = sources("twice", program);
  std::string texts[2];
  for (std::string& text : texts) {
    RunResult r = runIn(kZqc, {"-r", "p.bas"}, dir, {"SOURCE_DATE_EPOCH=1700000000"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::ifstream in(dir / "p.c", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
  }
  EXPECT_FALSE(texts[0].empty());
  EXPECT_EQ(texts[0], texts[1]);
}

// A generated file that cannot be written whole (here: no file may grow) is
// an error and is not left behind as if it were the module.
TEST_F(DriverPipeline, UnwritableOutputIsAnErrorAndRemoved) {
  fs::path dir = sources("full", {{"x.bas", "print \"x\"\n"}});
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    quietChildIn(dir);
    signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
    execl(kZqc.c_str(), kZqc.c_str(), "-r", "x.bas", static_cast<char*>(nullptr));
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(fs::exists(dir / "x.c"));
}

// Ended by a signal while a tool runs, zqc stops the tool, leaves neither
// its private directory nor any intermediate, and ends by that signal; the
// user's x.asm beside the source stays as it was. The signals of a crash of
// zqc itself clean up the same way.
TEST_F(DriverPipeline, StopSignalEndsTheToolAndRemovesTheTemporaries) {
  fs::path stub = root / "slow-gcc";
  std::ofstream(stub) << "#!/bin/sh\necho $$ > \"$STUB_PID.part\" && mv \"$STUB_PID.part\" \"$STUB_PID\"\nexec sleep 60\n";
  fs::permissions(stub, fs::perms::owner_all);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(sig));
    fs::path dir = sources("stop" + std::to_string(sig), {{"x.bas", "print \"x\"\n"}, {"x.asm", "# mine\n"}});
    fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    fs::path pidFile = dir / "stub.pid";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      quietChildIn(dir);
      // As a shell starts it: the three signals neither blocked nor ignored.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv("GCC", stub.c_str(), 1);
      setenv("STUB_PID", pidFile.c_str(), 1);
      execl(kZqc.c_str(), kZqc.c_str(), "x.bas", static_cast<char*>(nullptr));
      _exit(98);
    }
    for (int i = 0; i < 1000 && !fs::exists(pidFile); i++) usleep(10000);
    pid_t tool = static_cast<pid_t>(std::atoi(readFile(pidFile).c_str()));
    EXPECT_GT(tool, 0) << "the tool never started";
    EXPECT_FALSE(fs::is_empty(tmp)) << "no private directory while the tool runs";
    EXPECT_FALSE(fs::exists(dir / "x.c")) << "an intermediate beside the source";
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_FALSE(fs::exists(dir / "x.c"));
    EXPECT_EQ(readFile(dir / "x.asm"), "# mine\n");
    if (tool > 0 && kill(tool, 0) == 0) {
      ADD_FAILURE() << "the tool still runs";
      kill(tool, SIGKILL);
    }
  }
}

}  // namespace

namespace {

bool haveLlc(const fs::path& dir) { return runIn("/bin/sh", {"-c", "command -v llc"}, dir).exitCode == 0; }

// A source whose name starts with '-' reaches gcc, llc, as and ld as a file,
// never as one of their options.
TEST_F(DriverPipeline, DashNamesReachEveryToolAsFiles) {
  for (const char* backend : {"gcc", "llvm", "gas64"}) {
    SCOPED_TRACE(backend);
    fs::path dir = sources(std::string("dash-") + backend, {{"-specs=p.bas", "PRINT \"dash\"\n"}});
    if (std::string(backend) == "llvm" && !haveLlc(dir)) {
      if (zqcUnderCi()) ADD_FAILURE() << "missing under CI=true: llc";
      continue;
    }
    RunResult r = runIn(kZqc, {"-gen", backend, "-b", "-specs=p.bas"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(runIn(dir / "-specs=p", {}, dir).out, "dash\n");
    EXPECT_FALSE(fs::exists(dir / "-specs=p.o"));
  }
}

// Stopped while a tool writes its output, zqc leaves none of that output: it
// was registered for removal before the tool started.
TEST_F(DriverPipeline, StopDuringAToolLeavesNoneOfItsOutput) {
  fs::path stub = root / "writing-tool";
  std::ofstream(stub) << "#!/bin/sh\nout=; prev=\nfor a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                         ": > \"$out\"\necho $$ > \"$STUB_PID.part\" && mv \"$STUB_PID.part\" \"$STUB_PID\"\n"
                         "exec sleep 60\n";
  fs::permissions(stub, fs::perms::owner_all);
  struct Case {
    const char* tool;  // the environment variable that names it
    const char* backend;
  };
  for (const Case& c : {Case{"AS", "gas64"}, Case{"GCC", "gcc"}, Case{"LD", "gas64"}}) {
    SCOPED_TRACE(c.tool);
    fs::path dir = sources(std::string("writing-") + c.tool, {{"x.bas", "print \"x\"\n"}});
    fs::path tmp = root / (std::string("tmp-") + c.tool);
    fs::create_directories(tmp);
    fs::path pidFile = root / (std::string("pid-") + c.tool);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      quietChildIn(dir);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      signal(SIGINT, SIG_DFL);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv(c.tool, stub.c_str(), 1);
      setenv("STUB_PID", pidFile.c_str(), 1);
      execl(kZqc.c_str(), kZqc.c_str(), "-gen", c.backend, "x.bas", static_cast<char*>(nullptr));
      _exit(98);
    }
    for (int i = 0; i < 1000 && !fs::exists(pidFile); i++) usleep(10000);
    pid_t tool = static_cast<pid_t>(std::atoi(readFile(pidFile).c_str()));
    EXPECT_GT(tool, 0) << "the tool never started";
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"x.bas"});
    EXPECT_TRUE(fs::is_empty(tmp));
    if (tool > 0 && kill(tool, 0) == 0) {
      ADD_FAILURE() << "the tool still runs";
      kill(tool, SIGKILL);
    }
  }
}

}  // namespace

namespace {

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Nothing the run deletes is made beside the source: a build with the
// program sent elsewhere adds nothing to the source's folder (so a read-only
// folder builds too), and links planted at the intermediates' names lead
// nowhere; a kept file replaces a planted link instead of writing through it.
TEST_F(DriverPipeline, IntermediatesNeverGoBesideTheSource) {
  for (const char* backend : {"gcc", "llvm", "gas64"}) {
    SCOPED_TRACE(backend);
    fs::path dir = sources(std::string("src-") + backend, {{"x.bas", "PRINT \"x\"\n"}});
    if (std::string(backend) == "llvm" && !haveLlc(dir)) {
      if (zqcUnderCi()) ADD_FAILURE() << "missing under CI=true: llc";
      continue;
    }
    fs::path out = root / (std::string("out-") + backend);
    fs::create_directories(out);
    std::ofstream(out / "victim") << "keep\n";
    for (const char* name : {"x.c", "x.ll", "x.asm", "x.o"}) fs::create_symlink(out / "victim", dir / name);
    std::vector<std::string> before = entries(dir);
    RunResult r = runIn(kZqc, {"-gen", backend, "x.bas", "-x", (out / "prog").string()}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(entries(dir), before);
    EXPECT_EQ(readFile(out / "victim"), "keep\n");
    EXPECT_EQ(runIn(out / "prog", {}, dir).out, "x\n");

    const char* kept = std::string(backend) == "gcc" ? "x.c" : std::string(backend) == "llvm" ? "x.ll" : "x.asm";
    r = runIn(kZqc, {"-gen", backend, "-R", "-C", "x.bas", "-x", (out / "prog").string()}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(out / "victim"), "keep\n");
    EXPECT_FALSE(fs::is_symlink(dir / kept));
    EXPECT_FALSE(fs::is_symlink(dir / "x.o"));
    EXPECT_EQ(runIn(out / "prog", {}, dir).out, "x\n");
    EXPECT_NE(readFile(dir / kept).find("x"), std::string::npos);
  }
}

// Builds of one source in one folder at once do not meet in any file.
TEST_F(DriverPipeline, BuildsOfOneSourceAtOnceStayApart) {
  fs::path dir = sources("together", {{"x.bas", "PRINT \"x\"\n"}});
  for (int round = 0; round < 6; round++) {
    SCOPED_TRACE(round);
    std::vector<pid_t> children;
    for (const char* name : {"a", "b", "c"}) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        quietChildIn(dir);
        execl(kZqc.c_str(), kZqc.c_str(), "-gen", round % 2 ? "gas64" : "gcc", "x.bas", "-x", name,
              static_cast<char*>(nullptr));
        _exit(98);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(runIn(dir / name, {}, dir).out, "x\n") << name;
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a", "b", "c", "x.bas"}));
  }
}

// A program named like one of the module's own files is refused before
// anything is built.
TEST_F(DriverPipeline, ProgramNamedLikeAnIntermediateIsRefused) {
  for (const char* name : {"x.c", "x.asm", "x.ll", "./x.o"}) {
    SCOPED_TRACE(name);
    fs::path dir = sources(std::string("clash") + std::to_string(name[2]), {{"x.bas", "PRINT \"x\"\n"}});
    RunResult r = runIn(kZqc, {"x.bas", "-x", name}, dir);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.out, std::string("error: output file is also an intermediate file: ") + name + "\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"x.bas"});
  }
}

}  // namespace
