// Every fixture under tests/e2e/{run,diag,pp}, compiled with the built zqc.
#include <gtest/gtest.h>

#include <fstream>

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

// The run fixtures that the 64-bit assembly back end handles so far, each
// compiled a second time with -gen gas64 against the same expected output.
class Gas64Fixture : public testing::TestWithParam<e2e::Fixture> {};

TEST_P(Gas64Fixture, Matches) {
  e2e::Config config{ZQC_COMPILER, 20};
  config.extraArgs = {"-gen", "gas64"};
  auto outcome = e2e::runFixture(GetParam(), config);
  if (outcome.verdict == e2e::Verdict::Skip) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.verdict, e2e::Verdict::Pass) << outcome.message;
}

std::vector<e2e::Fixture> gas64Fixtures() {
  std::vector<e2e::Fixture> chosen;
  std::ifstream list(std::string(E2E_ROOT) + "/gas64_fixtures.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) names.push_back(line);
  for (const auto& fixture : e2e::findFixtures(std::string(E2E_ROOT) + "/run"))
    for (const auto& name : names)
      if (fixture.dir.size() >= name.size() &&
          (fixture.dir + "/" + fixture.name).ends_with("/" + name))
        chosen.push_back(fixture);
  return chosen;
}

INSTANTIATE_TEST_SUITE_P(Gas64, Gas64Fixture, testing::ValuesIn(gas64Fixtures()),
                         [](const testing::TestParamInfo<e2e::Fixture>& info) {
                           return e2e::testName(E2E_ROOT, info.param);
                         });

}  // namespace
