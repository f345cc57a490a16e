// Every fixture under tests/e2e/{run,diag,pp}, compiled with the built zqc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "e2e_fixture.h"

namespace {

class Fixture : public testing::TestWithParam<e2e::Fixture> {};

TEST_P(Fixture, Matches) {
  auto outcome = e2e::runFixture(GetParam(), e2e::Config{ZQC_COMPILER, 20});
  if (outcome.verdict == e2e::Verdict::Skip) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.verdict, e2e::Verdict::Pass) << outcome.message;
}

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

// The run fixtures again through the LLVM IR back end (llc).
class LlvmFixture : public testing::TestWithParam<e2e::Fixture> {};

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

TEST_P(LlvmFixture, Matches) {
  if (!llcOnPath()) GTEST_SKIP() << "needs llc";
  auto outcome = e2e::runFixture(GetParam(), e2e::Config{ZQC_COMPILER, 20}, {"-gen", "llvm"});
  if (outcome.verdict == e2e::Verdict::Skip) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.verdict, e2e::Verdict::Pass) << outcome.message;
}

std::vector<e2e::Fixture> llvmFixtures() { return e2e::findFixtures(std::string(E2E_ROOT) + "/run"); }

INSTANTIATE_TEST_SUITE_P(E2ELlvm, LlvmFixture, testing::ValuesIn(llvmFixtures()),
                         [](const testing::TestParamInfo<e2e::Fixture>& info) {
                           return e2e::testName(E2E_ROOT, info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LlvmFixture);

}  // namespace
