// Every fixture under tests/e2e/{run,diag,pp}, compiled with the built zqc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "e2e_fixture.h"

namespace {

class Fixture : public testing::TestWithParam<e2e::Fixture> {};

void expectMatch(const e2e::Fixture& fixture, const e2e::Config& config) {
  auto outcome = e2e::runFixture(fixture, config);
  if (outcome.verdict == e2e::Verdict::Skip) GTEST_SKIP() << outcome.message;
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
// (or NAME.B.out where a back end differs by design). A back end leaves a
// fixture out only with the reason beside it.
struct LeftOut {
  const char* path;    // below run/: a folder ("asm/") or one fixture ("asm/va_sum")
  const char* reason;
};

struct Backend {
  const char* name;  // test-name prefix and the B of NAME.B.out
  std::vector<std::string> args;
  const char* tool;  // an outside tool it needs on PATH, or nullptr
  std::vector<LeftOut> leftOut;
  const char* runtime = nullptr;  // the lib/ folder of the target's runtime, when not the host's
};

const std::vector<Backend>& backends() {
  static const std::vector<Backend> table = {
      {"c", {}, nullptr, {{"asm32/", "32-bit x86 inline assembly"}}},
      {"llvm", {"-gen", "llvm"}, "llc",
       {{"asm/", "writes no variadic lists or operand-referencing inline assembly yet"},
        {"asm32/", "32-bit x86 inline assembly"}}},
      {"gas64", {"-gen", "gas64"}, nullptr,
       {{"asm/", "writes no variadic lists or inline assembly yet"},
        {"asm32/", "32-bit x86 inline assembly"},
        {"types/edge_ops", "NaN comparisons and ULONGINT to floating-point conversions are not right yet"}}},
      {"gas", {"-target", "linux-x86", "-gen", "gas"}, nullptr,
       {{"asm/asm_add", "names frame variables without brackets, which only the C back end's translation takes; "
                        "asm32/asm_add is its 32-bit form"},
        {"threads/threadcall", "the 32-bit runtime's THREADCALL does not pass the arguments yet (C back end alike)"}},
       "linux-x86"},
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
    GTEST_SKIP() << "needs " << run.backend->tool;
  if (run.backend->runtime != nullptr) {
    std::string compiler = ZQC_COMPILER;
    std::string lib = compiler.substr(0, compiler.rfind('/')) + "/lib/" + run.backend->runtime + "/libzq.a";
    if (::access(lib.c_str(), R_OK) != 0) GTEST_SKIP() << "needs the " << run.backend->runtime << " runtime";
  }
  e2e::Config config{ZQC_COMPILER, 20};
  config.extraArgs = run.backend->args;
  config.backend = run.backend->name;
  expectMatch(run.fixture, config);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendFixture, testing::ValuesIn(backendRuns()),
                         [](const testing::TestParamInfo<BackendRun>& info) {
                           return std::string(info.param.backend->name) + "_" +
                                  e2e::testName(E2E_ROOT, info.param.fixture);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BackendFixture);

}  // namespace
