// Every fixture under tests/e2e/{run,diag,pp}, compiled with the built zqc.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "e2e_fixture.h"
#include "../ci_skip.h"

namespace {

class Fixture : public testing::TestWithParam<e2e::Fixture> {};

void expectMatch(const e2e::Fixture& fixture, const e2e::Config& config) {
  auto outcome = e2e::runFixture(fixture, config);
  if (outcome.verdict == e2e::Verdict::Skip) ZQC_SKIP_WITHOUT(outcome.message);
  EXPECT_EQ(outcome.verdict, e2e::Verdict::Pass) << outcome.message;
}

TEST_P(Fixture, Matches) { expectMatch(GetParam(), {ZQC_COMPILER, 20}); }

std::vector<e2e::Fixture> allFixtures() {
  std::vector<e2e::Fixture> all;
  for (const char* area : {"diag", "pp"}) {
    auto found = e2e::findFixtures(std::string(E2E_ROOT) + "/" + area);
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(E2E, Fixture, testing::ValuesIn(allFixtures()),
                         [](const testing::TestParamInfo<e2e::Fixture>& info) {
                           return e2e::testName(E2E_ROOT, info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Fixture);

// Every run fixture under every back end, against the same expected output
// (or NAME.B.out where a back end differs by design, else NAME.T.out where
// its target, system or processor T does, as NAME.windows.out for CR LF in
// files and NAME.x86.out for INTEGER's width on 32-bit x86). A back end leaves a
// fixture out only with the reason beside it.
struct LeftOut {
  const char* path;    // below run/: a folder ("asm/") or one fixture ("asm/va_sum")
  const char* reason;
};

struct Backend {
  const char* name;  // test-name prefix and the B of NAME.B.out
  std::vector<std::string> args = {};
  const char* tool = nullptr;  // an outside tool it needs on PATH, or nullptr
  std::vector<LeftOut> leftOut = {};
  const char* target = nullptr;  // a cross target: its lib/<target>/ must exist; NAME.<target>.out
  const char* system = nullptr;  // NAME.<system>.out where NAME.<target>.out is missing
  const char* cpu = nullptr;     // NAME.<cpu>.out where both are missing
  bool generatesC = false;       // gcc must not warn about the generated C
  const char* wine = nullptr;    // a Windows program: the Wine loader that runs it ("" when missing)
  std::vector<std::string> compilerEnv = {};  // a test hook of the compiler, NAME=VALUE
  const char* outName = nullptr;              // the B of NAME.B.out when it differs from name
};

const std::vector<Backend>& backends() {
  const LeftOut asm32 = {"asm32/", "inline assembly written for 32-bit x86"};
  const LeftOut gMacros = {"pp/builtin_macros", "-g turns ASSERT on, and the fixture shows ASSERT off"};
  const std::vector<LeftOut> windows = {
      {"builtin/command_args", "COMMAND(0) is the program's Windows path under Wine"},
      {"gfx/", "the graphics library draws through X11 and is built for Linux only"},
      {"crash/", "a Windows program that faults ends with an exception code, not a POSIX signal"},
      {"io/write_full_device", "Windows has no /dev/full"},
      {"io/unseekable_files", "Windows has no named pipes in the file system"},
  };
  // MinGW's gcc passes these the way it does on Linux; the 32-bit Windows
  // back ends keep the Microsoft rule, where they use up no register.
  const LeftOut wideRegisterArgs = {"calls/register_calls_wide",
                                    "FASTCALL's LONGINT and record arguments follow the Microsoft rule on win32"};
  auto plus = [](std::vector<LeftOut> list, std::initializer_list<LeftOut> more) {
    list.insert(list.end(), more);
    return list;
  };
  static const std::vector<Backend> table = {
      {.name = "c", .leftOut = {asm32}, .generatesC = true},
      {.name = "llvm", .args = {"-gen", "llvm"}, .tool = "llc", .leftOut = {asm32}},
      {.name = "llvmO2",
       .args = {"-gen", "llvm", "-O", "2"},
       .tool = "llc",
       .leftOut = {asm32}},
      // Debug information for every variable and type still verifies and runs.
      {.name = "llvmg",
       .args = {"-gen", "llvm", "-g"},
       .tool = "llc",
       .leftOut = {asm32, gMacros},
       .outName = "llvm"},
      {.name = "gas64", .args = {"-gen", "gas64"}, .leftOut = {asm32}},
      // Optimised: frame slots live in callee-saved registers.
      {.name = "gas64O2", .args = {"-gen", "gas64", "-O", "2"}, .leftOut = {asm32}, .outName = "gas64"},
      // With debug information every module still assembles, links and runs.
      {.name = "gas64g", .args = {"-gen", "gas64", "-g"}, .leftOut = {asm32, gMacros}, .outName = "gas64"},
      // The same code with the peephole optimiser off must print the same.
      {.name = "gas64nopeep",
       .args = {"-gen", "gas64"},
       .leftOut = {asm32},
       .compilerEnv = {"ZQC_X64_NO_PEEPHOLE=1"},
       .outName = "gas64"},
      {.name = "c32", .args = {"-target", "linux-x86", "-gen", "gcc"}, .target = "linux-x86", .cpu = "x86", .generatesC = true},
      {.name = "llvm32",
       .args = {"-target", "linux-x86", "-gen", "llvm"},
       .tool = "llc",
       .target = "linux-x86",
       .cpu = "x86"},
      {.name = "gas", .args = {"-target", "linux-x86", "-gen", "gas"}, .target = "linux-x86", .cpu = "x86"},
      {.name = "gasg",
       .args = {"-target", "linux-x86", "-gen", "gas", "-g"},
       .leftOut = {gMacros},
       .target = "linux-x86",
       .cpu = "x86",
       .outName = "gas"},
      // SSE arithmetic must print what the x87 prints.
      {.name = "gassse",
       .args = {"-target", "linux-x86", "-gen", "gas", "-fpu", "sse"},
       .target = "linux-x86",
       .cpu = "x86"},
      {.name = "win64",
       .args = {"-target", "win64", "-gen", "gcc"},
       .leftOut = plus(windows, {asm32}),
       .target = "win64",
       .system = "windows",
       .generatesC = true,
       .wine = ZQC_WINE64},
      {.name = "gas64win64",
       .args = {"-target", "win64", "-gen", "gas64"},
       .leftOut = plus(windows, {asm32}),
       .target = "win64",
       .system = "windows",
       .wine = ZQC_WINE64},
      {.name = "llvmwin64",
       .args = {"-target", "win64", "-gen", "llvm"},
       .tool = "llc",
       .leftOut = plus(windows, {asm32}),
       .target = "win64",
       .system = "windows",
       .wine = ZQC_WINE64},
      {.name = "llvmwin32",
       .args = {"-target", "win32", "-gen", "llvm"},
       .tool = "llc",
       .leftOut = plus(windows, {wideRegisterArgs}),
       .target = "win32",
       .system = "windows",
       .cpu = "x86",
       .wine = ZQC_WINE32},
      {.name = "gaswin32",
       .args = {"-target", "win32", "-gen", "gas"},
       .leftOut = plus(windows, {wideRegisterArgs}),
       .target = "win32",
       .system = "windows",
       .cpu = "x86",
       .wine = ZQC_WINE32,
       .outName = "gas"},
      {.name = "win32c",
       .args = {"-target", "win32", "-gen", "gcc"},
       .leftOut = windows,
       .target = "win32",
       .system = "windows",
       .cpu = "x86",
       .generatesC = true,
       .wine = ZQC_WINE32},
  };
  return table;
}

bool onPath(const char* tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The runtime of a cross target, beside the zqc under test.
bool hasRuntime(const char* target) {
  std::string compiler = ZQC_COMPILER;
  std::string prefix = compiler.substr(0, compiler.rfind('/'));
  return ::access((prefix + "/lib/" + target + "/libzq.a").c_str(), R_OK) == 0;
}

// The C compiler of a fixture's C helper, by the row's target.
std::vector<std::string> helperCompiler(const char* target) {
  if (target == nullptr) return {"cc"};
  std::string t = target;
  if (t == "linux-x86") return {"cc", "-m32"};
  if (t == "win64") return {"x86_64-w64-mingw32-gcc"};
  if (t == "win32") return {"i686-w64-mingw32-gcc"};
  return {};
}

struct BackendRun {
  const Backend* backend;
  e2e::Fixture fixture;
};

void PrintTo(const BackendRun& run, std::ostream* out) {
  *out << run.backend->name << ": ";
  e2e::PrintTo(run.fixture, out);
}

std::vector<BackendRun> backendRuns() {
  std::string root = std::string(E2E_ROOT) + "/run/";
  std::vector<BackendRun> runs;
  for (const Backend& backend : backends())
    for (const auto& fixture : e2e::findFixtures(root)) {
      std::string rel = fixture.dir.substr(root.size() - 1) + "/" + fixture.name;  // "/asm/va_sum"
      bool left = std::any_of(backend.leftOut.begin(), backend.leftOut.end(), [&](const LeftOut& l) {
        return rel.compare(1, std::strlen(l.path), l.path) == 0;
      });
      if (!left) runs.push_back({&backend, fixture});
    }
  return runs;
}

class BackendFixture : public testing::TestWithParam<BackendRun> {};

TEST_P(BackendFixture, Matches) {
  const BackendRun& run = GetParam();
  if (run.backend->tool != nullptr && !onPath(run.backend->tool))
    ZQC_SKIP_WITHOUT(run.backend->tool);
  if (run.backend->target != nullptr && !hasRuntime(run.backend->target)) {
    // A build configured without the Windows runtimes (the sanitizer pass) leaves their rows out.
    if (run.backend->system != nullptr && std::strcmp(run.backend->system, "windows") == 0 && !ZQC_WINDOWS_RUNTIMES)
      GTEST_SKIP() << "this build leaves the Windows runtimes out";
    ZQC_SKIP_WITHOUT("lib/" << run.backend->target << "/ (the build found no toolchain for it)");
  }
  e2e::Config config{ZQC_COMPILER, 20};
  config.extraArgs = run.backend->args;
  config.backend = run.backend->outName != nullptr ? run.backend->outName : run.backend->name;
  config.compilerEnv = run.backend->compilerEnv;
  for (const char* t : {run.backend->target, run.backend->system, run.backend->cpu})
    if (t != nullptr) config.targets.push_back(t);
  config.generatesC = run.backend->generatesC;
  config.cc = helperCompiler(run.backend->target);
  if (run.backend->wine != nullptr) {
    if (std::strlen(run.backend->wine) == 0) ZQC_SKIP_WITHOUT("wine (the loader for " << run.backend->target << ")");
    // Headless, quiet, in the build tree's own prefix.
    ::setenv("WINEPREFIX", ZQC_WINEPREFIX, 1);
    ::setenv("WINEDEBUG", "-all", 1);
    // Wine keeps its server's files in TMPDIR while the prefix is in use:
    // a folder of the build tree's own, not the tests' checked one.
    config.launcher = {"/usr/bin/env", "TMPDIR=" ZQC_WINEPREFIX "-tmp", run.backend->wine};
    config.crlf = true;
    config.launcherRetries = 2;
  }
  expectMatch(run.fixture, config);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendFixture, testing::ValuesIn(backendRuns()),
                         [](const testing::TestParamInfo<BackendRun>& info) {
                           return std::string(info.param.backend->name) + "_" +
                                  e2e::testName(E2E_ROOT, info.param.fixture);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BackendFixture);

}  // namespace
