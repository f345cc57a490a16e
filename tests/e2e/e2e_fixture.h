// End-to-end fixtures: a NAME.bas beside its expectation, compiled with zqc
// and, for run fixtures, executed and compared.
//
//   NAME.out     expected standard output of the program (exit code 0)
//   NAME.status  how the program must end instead: "exit N" or "signal N"
//   NAME.B.out   the same for back end B alone, where its output differs by design
//   NAME.T.out   the same for a target or processor T (win64, x86, ...), where
//                NAME.B.out is missing
//   NAME.err     expected compiler output, exactly, with exit code 1
//   NAME.pp.bas  expected -pp output
//   NAME.args    extra compiler arguments, blank separated
//   NAME.in      standard input of the program
//   NAME.run-args  the program's own arguments, blank separated
//   NAME.c       a C helper, compiled with the row's C compiler and linked in
//   NAME.needs   outside tools the fixture needs, blank separated; a missing
//                one skips the fixture with its name
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace e2e {

enum class Kind { Run, Diag, Pp, Missing };

struct Fixture {
  std::string dir;   // directory holding the fixture's files
  std::string name;  // NAME, without extension
  Kind kind = Kind::Missing;
};

// How GoogleTest shows a fixture parameter: its path, not its bytes.
void PrintTo(const Fixture& fixture, std::ostream* out);

enum class Verdict { Pass, Fail, Skip };

struct Outcome {
  Verdict verdict = Verdict::Fail;
  std::string message;  // why it failed or was skipped
};

struct Config {
  std::string compiler;      // zqc, or a stand-in for the runner's own tests
  int timeoutSeconds = 10;   // per child process
  std::vector<std::string> extraArgs = {};  // compiler arguments before the fixture's own
  std::string backend = {};  // names the NAME.B.out that overrides NAME.out
  std::vector<std::string> targets = {};  // the NAME.T.out tried in order where NAME.B.out is missing
  bool generatesC = false;   // a gcc warning about the generated C fails the fixture
  std::vector<std::string> launcher = {};  // runs the program (an emulator), given its path
  bool crlf = false;  // the program ends its lines with CR LF: required, then read as LF
  // A launcher (Wine) under load now and then fails a run it passes alone:
  // a failed run is tried again up to this many times.
  int launcherRetries = 0;
  std::vector<std::string> compilerEnv = {};  // NAME=VALUE added to the compiler's environment
  std::vector<std::string> cc = {};  // compiles NAME.c for the target: the program and its options
};

// Every NAME.bas below root (recursively), sorted by path.
std::vector<Fixture> findFixtures(const std::string& root);

Outcome runFixture(const Fixture& fixture, const Config& config);

// A readable test name: the path below root with non-alphanumerics as '_'.
std::string testName(const std::string& root, const Fixture& fixture);

}  // namespace e2e
