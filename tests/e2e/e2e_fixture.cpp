// The fixture runner: finds fixtures, compiles them in a private temporary
// directory, runs what was built, and compares against the expectation files.
// Children are started with argument vectors and killed at the time limit.
#include "e2e_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What runChild learned of one child. When started is false the other fields tell nothing of a
// run, and err may hold the reason. A child killed at the time limit normally has signal set too,
// so timedOut is looked at first.
struct ChildResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Leaves text untouched when the file cannot be opened. runFixture relies on this to try optional
// files in turn and keep its defaults. Binary mode keeps every CR for the byte comparison.
bool readFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  text = buf.str();
  return true;
}

// Splits at any whitespace, line ends included, and knows no quoting: -d "a b" gives the three
// words -d, "a and b".
std::vector<std::string> splitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Runs argv in cwd with stdin from stdinPath (or /dev/null), collecting both
// output streams, and kills the child when the time limit passes.
ChildResult runChild(const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& stdinPath, int timeoutSeconds,
                     const std::vector<std::string>& extraEnv = {}) {
  ChildResult result;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe's own descriptors out of the started program; the copies that
  // dup2 makes on 1 and 2 lack the flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added, so the directory changes before stdin is opened.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the call; the cast only satisfies posix_spawn's
  // signature.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; e++) envp.push_back(*e);
  for (const auto& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  // Unlike posix_spawnp this does not search PATH, so args[0] must already be a path. That is why
  // runFixture passes the C compiler through findOnPath first.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write ends, or read would never report the end of the stream and
  // the loop below would run until the deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    // posix_spawn returns the error number, so the text comes from rc and not from errno.
    result.err = std::string("cannot start ") + args[0] + ": " + std::strerror(rc);
    return result;
  }
  result.started = true;

  // One deadline covers the whole run, so a child that keeps printing is stopped as well as a
  // silent one. The steady clock is unaffected by changes to the system time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Goes on until both streams have ended, not until the child exits. Both are drained together,
  // because a child blocked on a full stderr pipe would never finish its stdout.
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // When the time runs out here, no revents are set, and the next pass finds the deadline gone
    // and kills the child.
    int n = poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP can arrive while data is still in the pipe, so it leads to a read too; the stream
      // counts as ended only when read returns 0 or fails.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll ignores a negative descriptor, so the other stream can go on in the same array.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Descriptors are still open here only after a timeout.
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);

  int status = 0;
  // Reaps the child, killed or not, so that no zombie is left; a signal to the runner only
  // restarts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// The tool's path as PATH finds it, or "" when it is not there.
std::string findOnPath(const std::string& tool) {
  // A name with a slash is taken as a path and not searched for, as a shell does.
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0 ? tool : "";
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::istringstream in(path);
  for (std::string dir; std::getline(in, dir, ':');) {
    // An empty entry in PATH means the current directory: /bin::/usr/bin is searched as /bin, .
    // and /usr/bin.
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return dir + "/" + tool;
  }
  return "";
}

bool onPath(const std::string& tool) { return !findOnPath(tool).empty(); }

std::string describe(const ChildResult& r) {
  std::ostringstream s;
  if (!r.started) return r.err;
  if (r.timedOut) s << "timed out; ";
  if (r.signal) s << "killed by signal " << r.signal << "; ";
  else s << "exit code " << r.exitCode << "; ";
  s << "stdout:\n" << r.out << "\nstderr:\n" << r.err;
  return s.str();
}

Outcome fail(std::string message) { return {Verdict::Fail, std::move(message)}; }

// A private directory that is removed with everything in it.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable string. On failure
    // path stays empty, which runFixture checks and the destructor skips.
    std::string templ = (fs::temp_directory_path() / "zqc-e2e-XXXXXX").string();
    if (mkdtemp(templ.data())) path = templ;
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the test process.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

Outcome compare(const std::string& what, const std::string& expected, const std::string& actual) {
  if (expected == actual) return {Verdict::Pass, ""};
  return fail(what + " differs\n--- expected\n" + expected + "--- actual\n" + actual);
}

// The first line where gcc warns about the generated C ("x.c:12:5: warning: ..."),
// or empty: generated declarations must compile cleanly.
std::string gccWarning(const std::string& output) {
  // Warnings about what the program itself does are gcc's to give.
  static const char* const programLogic[] = {
      "[-Winfinite-recursion]", "[-Wdiv-by-zero]", "[-Woverflow]", "[-Warray-bounds",
      "[-Wstringop-overflow", "[-Wuninitialized]", "[-Wmaybe-uninitialized]", "[-Wnonnull]",
  };
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // In "x.c:12:5: warning: ..." this finds offset 8, leaving "x.c:12:5". After ".c:" only digits
    // and colons may follow, so warnings located in headers or given by other tools are passed
    // over.
    size_t at = line.find(": warning: ");
    if (at == std::string::npos) continue;
    std::string_view where(line.data(), at);  // "x.c:12:5"
    size_t colon = where.find(".c:");
    if (colon == std::string_view::npos || where.find_first_not_of("0123456789:", colon + 3) != std::string_view::npos)
      continue;
    // List entries without a closing bracket also match options that carry a level, such as
    // [-Warray-bounds=].
    if (std::none_of(std::begin(programLogic), std::end(programLogic),
                     [&](const char* option) { return line.find(option) != std::string::npos; }))
      return line;
  }
  return {};
}

}  // namespace

std::vector<Fixture> findFixtures(const std::string& root) {
  std::vector<Fixture> fixtures;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return fixtures;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || p.extension() != ".bas") continue;
    std::string stem = p.stem().string();
    if (stem.size() > 3 && stem.ends_with(".pp")) continue;  // an expectation, not a source
    Fixture f{p.parent_path().string(), stem, Kind::Missing};
    fs::path base = p.parent_path() / stem;
    // The first expectation found decides the kind: .out before .err before .pp.bas. With none the
    // fixture stays Missing and is still listed, so that runFixture fails it. Suffixes are
    // appended to the name, since replacing an extension would damage a name with a dot in it.
    if (fs::exists(base.string() + ".out")) f.kind = Kind::Run;
    else if (fs::exists(base.string() + ".err")) f.kind = Kind::Diag;
    else if (fs::exists(base.string() + ".pp.bas")) f.kind = Kind::Pp;
    fixtures.push_back(f);
  }
  // Directory iteration has no fixed order; sorting keeps the list the same from run to run.
  std::sort(fixtures.begin(), fixtures.end(), [](const Fixture& a, const Fixture& b) {
    return std::tie(a.dir, a.name) < std::tie(b.dir, b.name);
  });
  return fixtures;
}

void PrintTo(const Fixture& fixture, std::ostream* out) {
  *out << fixture.dir << '/' << fixture.name << ".bas";
}

// Makes a name of letters, digits and underscores from the path below root: sub/a-b becomes
// sub_a_b. Paths that differ only in punctuation give the same name.
std::string testName(const std::string& root, const Fixture& fixture) {
  std::string rel = fs::relative(fs::path(fixture.dir) / fixture.name, root).string();
  for (char& c : rel)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return rel;
}

Outcome runFixture(const Fixture& fixture, const Config& config) {
  fs::path base = fs::path(fixture.dir) / fixture.name;
  if (fixture.kind == Kind::Missing)
    return fail("no expectation (.out, .err or .pp.bas) for " + base.string() + ".bas");

  std::string text;
  if (readFile(base.string() + ".needs", text)) {
    for (const auto& tool : splitBlanks(text))
      if (!onPath(tool)) return {Verdict::Skip, "needs " + tool};
  }

  // Lives until the function returns, so the helper, the compiler and every run of the program
  // share this directory.
  TempDir tmp;
  if (tmp.path.empty()) return fail("cannot create a temporary directory");

  // The source and the include files beside it; never the expectations.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fixture.dir, ec)) {
    const fs::path& p = entry.path();
    // Leaving NAME.pp.bas behind matters for -pp: the file found after the compilation can then
    // only be the compiler's own.
    bool isSource = p.filename() == fixture.name + ".bas";
    bool isInclude = p.extension() == ".bi" || p.extension() == ".inc";
    if (entry.is_regular_file() && (isSource || isInclude))
      fs::copy_file(p, tmp.path / p.filename(), ec);
  }

  // NAME.c: a C helper, compiled for the row's target and linked in.
  std::string helper;
  if (fixture.kind == Kind::Run && fs::exists(base.string() + ".c")) {
    if (config.cc.empty()) return fail("no C compiler for " + fixture.name + ".c on this row");
    // A copy, because the command is completed below while config stays constant for other
    // fixtures.
    std::vector<std::string> cc = config.cc;
    cc[0] = findOnPath(cc[0]);
    if (cc[0].empty()) {
      const char* ci = std::getenv("CI");
      std::string why = "needs " + config.cc[0] + " for " + fixture.name + ".c";
      if (ci != nullptr && std::string(ci) == "true") return fail(why);
      return {Verdict::Skip, why};
    }
    fs::copy_file(base.string() + ".c", tmp.path / (fixture.name + ".c"), ec);
    // The suffix keeps this object's name apart from NAME.o.
    helper = fixture.name + "_c.o";
    cc.insert(cc.end(), {"-c", "-O1", fixture.name + ".c", "-o", helper});
    ChildResult built = runChild(cc, tmp.path.string(), "", config.timeoutSeconds);
    if (!built.started || built.timedOut || built.exitCode != 0)
      return fail("C helper: " + describe(built));
  }

  std::vector<std::string> args{config.compiler};
  args.insert(args.end(), config.extraArgs.begin(), config.extraArgs.end());
  if (readFile(base.string() + ".args", text))
    for (auto& a : splitBlanks(text)) args.push_back(a);
  std::string source = fixture.name + ".bas";
  switch (fixture.kind) {
    case Kind::Run:
      args.insert(args.end(), {source, "-x", fixture.name});
      if (!helper.empty()) args.push_back(helper);
      break;
    case Kind::Diag: args.push_back(source); break;
    case Kind::Pp: args.insert(args.end(), {"-pp", source}); break;
    case Kind::Missing: break;
  }

  ChildResult compiled = runChild(args, tmp.path.string(), "", config.timeoutSeconds, config.compilerEnv);
  if (!compiled.started || compiled.timedOut) return fail("compiler: " + describe(compiled));

  // A diagnostic fixture must exit with exactly 1, so a crash does not pass. Only stdout is
  // compared with the expectation.
  if (fixture.kind == Kind::Diag) {
    readFile(base.string() + ".err", text);
    if (compiled.exitCode != 1) return fail("compiler should exit with 1; " + describe(compiled));
    return compare("compiler output", text, compiled.out);
  }
  if (compiled.exitCode != 0) return fail("compiler failed: " + describe(compiled));
  if (config.generatesC) {
    std::string warning = gccWarning(compiled.out + compiled.err);
    if (!warning.empty()) return fail("gcc warns about the generated C: " + warning);
  }

  if (fixture.kind == Kind::Pp) {
    std::string actual;
    if (!readFile(tmp.path / (fixture.name + ".pp.bas"), actual))
      return fail("no " + fixture.name + ".pp.bas was written");
    readFile(base.string() + ".pp.bas", text);
    return compare("-pp output", text, actual);
  }

  std::string input = base.string() + ".in";
  if (!fs::exists(input)) input.clear();
  std::vector<std::string> program = config.launcher;
  program.push_back((tmp.path / fixture.name).string());
  if (readFile(base.string() + ".run-args", text))
    for (auto& a : splitBlanks(text)) program.push_back(a);
  // NAME.status gives how the program must end when not with exit code 0:
  // "exit N" or "signal N".
  std::string wanted = "exit 0";
  // Only the first line counts; without a line end the whole text is taken.
  if (readFile(base.string() + ".status", text)) wanted = text.substr(0, text.find('\n'));
  std::string expected;
  // The first file found wins: NAME.BACKEND.out, then NAME.TARGET.out in the order of
  // config.targets, then NAME.out. Once own is true, the short circuit keeps later files from
  // overwriting expected.
  bool own = !config.backend.empty() && readFile(base.string() + "." + config.backend + ".out", expected);
  for (const std::string& target : config.targets)
    own = own || readFile(base.string() + "." + target + ".out", expected);
  if (!own) readFile(base.string() + ".out", expected);

  auto runOnce = [&]() -> Outcome {
    ChildResult ran = runChild(program, tmp.path.string(), input, config.timeoutSeconds);
    std::string ended = ran.signal ? "signal " + std::to_string(ran.signal) : "exit " + std::to_string(ran.exitCode);
    if (!ran.started || ran.timedOut || ended != wanted)
      return fail("program should end with " + wanted + ": " + describe(ran));
    // Each line end must be CR LF and is reduced to LF: "a\r\n" becomes "a\n", while "a\nb" fails
    // at byte 1. A CR not followed by LF is kept and shows up in the comparison.
    if (config.crlf) {
      std::string lf;
      for (size_t i = 0; i < ran.out.size(); ++i) {
        if (ran.out[i] == '\n' && (i == 0 || ran.out[i - 1] != '\r'))
          return fail("program output has a line end without CR at byte " + std::to_string(i));
        if (ran.out[i] != '\r' || i + 1 >= ran.out.size() || ran.out[i + 1] != '\n') lf += ran.out[i];
      }
      ran.out = lf;
    }
    return compare("program output", expected, ran.out);
  };
  Outcome outcome = runOnce();
  // Runs the program up to launcherRetries more times after any failure, each with a new time
  // limit but in the same directory, where files from the earlier run remain.
  for (int retry = 0; retry < config.launcherRetries && outcome.verdict == Verdict::Fail; ++retry)
    outcome = runOnce();
  return outcome;
}

}  // namespace e2e
