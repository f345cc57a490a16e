// Every fixture under tests/e2e/{run,diag,pp}, compiled with the built zqc.
#include <gtest/gtest.h>

#include <filesystem>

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

TEST_P(LlvmFixture, Matches) {
  auto outcome = e2e::runFixture(GetParam(), e2e::Config{ZQC_COMPILER, 20}, {"-gen", "llvm"});
  if (outcome.verdict == e2e::Verdict::Skip) GTEST_SKIP() << outcome.message;
  EXPECT_EQ(outcome.verdict, e2e::Verdict::Pass) << outcome.message;
}

// Fixtures whose programs use what the LLVM back end does not write yet:
// label addresses (GOSUB, ON ERROR) and procedure addresses as values.
constexpr const char* llvmNotYet[] = {
    "builtin/arrays",   "builtin/errors",      "builtin/gosub",         "builtin/gosub_opt",
    "builtin/proc_gosub", "calls/args_results", "data/dynamic_arrays",  "decl/object_arrays",
    "decl/object_ctor_args", "decl/objects",    "procs/arrays",         "procs/string_kinds",
    "tree/array_objects", "tree/object_lifetimes", "tree/objects",      "udt/string_fields",
};

std::vector<e2e::Fixture> llvmFixtures() {
  std::vector<e2e::Fixture> all;
  std::string root = std::string(E2E_ROOT) + "/run";
  for (auto& f : e2e::findFixtures(root)) {
    std::string rel = std::filesystem::relative(std::filesystem::path(f.dir) / f.name, root).string();
    bool skip = false;
    for (const char* name : llvmNotYet) skip = skip || rel == name;
    if (!skip) all.push_back(f);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(E2ELlvm, LlvmFixture, testing::ValuesIn(llvmFixtures()),
                         [](const testing::TestParamInfo<e2e::Fixture>& info) {
                           return e2e::testName(E2E_ROOT, info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LlvmFixture);

}  // namespace
