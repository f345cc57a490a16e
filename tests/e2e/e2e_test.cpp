// Every fixture under tests/e2e/{run,diag,pp}, compiled with the built zqc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "e2e_fixture.h"

namespace {

class Fixture : public testing::TestWithParam<e2e::Fixture> {};

void expectMatchWith(const e2e::Fixture& fixture, std::vector<std::string> args) {
  e2e::Config config{ZQC_COMPILER, 20};
  config.extraArgs = std::move(args);
  auto outcome = e2e::runFixture(fixture, config);
  if (outcome.verdict == e2e::Verdict::Skip) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.verdict, e2e::Verdict::Pass) << outcome.message;
}

TEST_P(Fixture, Matches) { expectMatchWith(GetParam(), {}); }

std::vector<e2e::Fixture> allFixtures() {
  std::vector<e2e::Fixture> all;
  for (const char* area : {"run", "diag", "pp"}) {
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

// The run fixtures again through the LLVM IR (llc) and 64-bit assembly back
// ends, against the same expected output. Neither writes variadic lists or
// operand-referencing inline assembly yet, so those fixtures stay with C.
bool llcOnPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/llc").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::vector<e2e::Fixture> otherBackendFixtures() {
  std::vector<e2e::Fixture> chosen;
  for (const auto& fixture : e2e::findFixtures(std::string(E2E_ROOT) + "/run"))
    if (!fixture.dir.ends_with("/run/asm")) chosen.push_back(fixture);
  return chosen;
}

std::string fixtureTestName(const testing::TestParamInfo<e2e::Fixture>& info) {
  return e2e::testName(E2E_ROOT, info.param);
}

class LlvmFixture : public testing::TestWithParam<e2e::Fixture> {};

TEST_P(LlvmFixture, Matches) {
  if (!llcOnPath()) GTEST_SKIP() << "needs llc";
  expectMatchWith(GetParam(), {"-gen", "llvm"});
}

class Gas64Fixture : public testing::TestWithParam<e2e::Fixture> {};

TEST_P(Gas64Fixture, Matches) { expectMatchWith(GetParam(), {"-gen", "gas64"}); }

INSTANTIATE_TEST_SUITE_P(E2ELlvm, LlvmFixture, testing::ValuesIn(otherBackendFixtures()), fixtureTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LlvmFixture);
INSTANTIATE_TEST_SUITE_P(Gas64, Gas64Fixture, testing::ValuesIn(otherBackendFixtures()), fixtureTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Gas64Fixture);

}  // namespace
