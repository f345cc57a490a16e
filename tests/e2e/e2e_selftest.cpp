// The fixture runner against a stand-in compiler: it must pass what matches
// and fail on a wrong output, a wrong exit code and a missing expectation.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_fixture.h"

namespace {

const char* verdictText(e2e::Verdict v) {
  switch (v) {
    case e2e::Verdict::Pass: return "pass";
    case e2e::Verdict::Fail: return "fail";
    case e2e::Verdict::Skip: return "skip";
  }
  return "?";
}

TEST(FixtureRunner, JudgesEachFixture) {
  struct Row {
    const char* name;
    e2e::Verdict verdict;
    const char* messagePart;
  };
  const Row rows[] = {
      {"pass", e2e::Verdict::Pass, ""},
      {"wrong_output", e2e::Verdict::Fail, "program output differs"},
      {"wrong_exit", e2e::Verdict::Fail, "exit code 3"},
      {"no_expectation", e2e::Verdict::Fail, "no expectation"},
      {"diag_match", e2e::Verdict::Pass, ""},
      {"diag_but_compiles", e2e::Verdict::Fail, "should exit with 1"},
      {"diag_other_text", e2e::Verdict::Fail, "compiler output differs"},
      {"pp_match", e2e::Verdict::Pass, ""},
      {"needs_tool", e2e::Verdict::Skip, "needs zqc-no-such-tool"},
      {"stdin_copy", e2e::Verdict::Pass, ""},
      {"run_args", e2e::Verdict::Pass, ""},
      {"extra_args", e2e::Verdict::Pass, ""},
      {"gcc_warning", e2e::Verdict::Pass, ""},
      {"backend_output", e2e::Verdict::Pass, ""},
      {"target_output", e2e::Verdict::Fail, "program output differs"},
      {"crlf_output", e2e::Verdict::Fail, "program output differs"},
      {"c_helper", e2e::Verdict::Fail, "no C compiler for c_helper.c"},
  };
  auto fixtures = e2e::findFixtures(E2E_SELFTEST_DIR);
  ASSERT_EQ(fixtures.size(), std::size(rows));
  e2e::Config config{E2E_STUB_COMPILER, 5};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto it = std::find_if(fixtures.begin(), fixtures.end(),
                           [&](const e2e::Fixture& f) { return f.name == row.name; });
    ASSERT_NE(it, fixtures.end());
    auto outcome = e2e::runFixture(*it, config);
    EXPECT_STREQ(verdictText(outcome.verdict), verdictText(row.verdict)) << outcome.message;
    EXPECT_NE(outcome.message.find(row.messagePart), std::string::npos) << outcome.message;
  }
}

// Run as a given back end: the C back ends' fixtures fail on a gcc warning
// about the generated file; NAME.B.out replaces NAME.out for back end B, and
// the first NAME.T.out of the run's targets where the back end has no
// output of its own.
TEST(FixtureRunner, JudgesPerBackend) {
  struct Row {
    const char* name;
    const char* backend;
    const char* target;
    e2e::Verdict verdict;
    const char* messagePart;
  };
  const Row rows[] = {
      {"gcc_warning", "c", "", e2e::Verdict::Fail, "gcc warns about the generated C: m.c:3:7: warning:"},
      {"gcc_warning", "llvm", "", e2e::Verdict::Pass, ""},
      {"backend_output", "c", "", e2e::Verdict::Pass, ""},
      {"backend_output", "other", "", e2e::Verdict::Fail, "program output differs"},
      {"target_output", "c", "t32", e2e::Verdict::Pass, ""},
      {"target_output", "c", "other t32", e2e::Verdict::Pass, ""},
      {"target_output", "own", "t32", e2e::Verdict::Fail, "program output differs"},
      {"target_output", "c", "t64", e2e::Verdict::Fail, "program output differs"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " as " + row.backend + " for " + row.target);
    e2e::Fixture fixture{E2E_SELFTEST_DIR, row.name, e2e::Kind::Run};
    e2e::Config config{E2E_STUB_COMPILER, 5};
    config.backend = row.backend;
    std::istringstream targets(row.target);
    for (std::string t; targets >> t;) config.targets.push_back(t);
    config.generatesC = config.backend == "c";
    auto outcome = e2e::runFixture(fixture, config);
    EXPECT_STREQ(verdictText(outcome.verdict), verdictText(row.verdict)) << outcome.message;
    EXPECT_NE(outcome.message.find(row.messagePart), std::string::npos) << outcome.message;
  }
}

// A program run through a launcher, with CR LF line ends required and read
// as LF before the comparison.
TEST(FixtureRunner, RunsThroughALauncherWithCrLf) {
  struct Row {
    const char* name;
    bool crlf;
    e2e::Verdict verdict;
    const char* messagePart;
  };
  const Row rows[] = {
      {"crlf_output", true, e2e::Verdict::Pass, ""},
      {"pass", true, e2e::Verdict::Fail, "line end without CR at byte"},
      {"pass", false, e2e::Verdict::Pass, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.crlf ? " with CR LF" : ""));
    e2e::Fixture fixture{E2E_SELFTEST_DIR, row.name, e2e::Kind::Run};
    e2e::Config config{E2E_STUB_COMPILER, 5};
    config.launcher = {"/bin/sh"};
    config.crlf = row.crlf;
    auto outcome = e2e::runFixture(fixture, config);
    EXPECT_STREQ(verdictText(outcome.verdict), verdictText(row.verdict)) << outcome.message;
    EXPECT_NE(outcome.message.find(row.messagePart), std::string::npos) << outcome.message;
  }
}

TEST(FixtureRunner, NamesFollowThePath) {
  e2e::Fixture f{std::string(E2E_SELFTEST_DIR) + "/sub-dir", "a.b", e2e::Kind::Run};
  EXPECT_EQ(e2e::testName(E2E_SELFTEST_DIR, f), "sub_dir_a_b");
}

// NAME.c is compiled with the row's C compiler and its object handed to the
// compiler; a missing C compiler skips, but fails under CI.
TEST(FixtureRunner, BuildsTheCHelper) {
  struct Row {
    const char* cc;
    const char* ci;
    e2e::Verdict verdict;
    const char* messagePart;
  };
  const Row rows[] = {
      {"cc", nullptr, e2e::Verdict::Pass, ""},
      {"zqc-no-such-cc", nullptr, e2e::Verdict::Skip, "needs zqc-no-such-cc for c_helper.c"},
      {"zqc-no-such-cc", "true", e2e::Verdict::Fail, "needs zqc-no-such-cc for c_helper.c"},
  };
  const char* ci = std::getenv("CI");
  std::string savedCi = ci != nullptr ? ci : "";
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.cc) + (row.ci != nullptr ? " under CI" : ""));
    if (row.ci != nullptr)
      ::setenv("CI", row.ci, 1);
    else
      ::unsetenv("CI");
    e2e::Fixture fixture{E2E_SELFTEST_DIR, "c_helper", e2e::Kind::Run};
    e2e::Config config{E2E_STUB_COMPILER, 5};
    config.cc = {row.cc};
    auto outcome = e2e::runFixture(fixture, config);
    EXPECT_STREQ(verdictText(outcome.verdict), verdictText(row.verdict)) << outcome.message;
    EXPECT_NE(outcome.message.find(row.messagePart), std::string::npos) << outcome.message;
  }
  if (ci != nullptr)
    ::setenv("CI", savedCi.c_str(), 1);
  else
    ::unsetenv("CI");
}

}  // namespace
