// Runs one test process with a temporary directory of its own:
//
//   zqc_test_tmp COMMAND [ARGS...]
//
// TMPDIR names a new directory made below the one the test was given (run-PID-XXXXXX,
// PID this launcher's), removed when the command ends, whether it passed or
// failed; anything the command left there fails it. So two test runs of one
// build tree can go at once without emptying each other's directory. The
// command's exit status (or the signal that ended it) is the launcher's.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

volatile sig_atomic_t child = 0;

// A stop asked of the launcher goes to the command; the launcher cleans up
// when the command has ended.
void forward(int sig) {
  if (child > 0) kill(child, sig);
}

// What the command left, except Wine's own directory (its server may still
// hold it for a moment after the program).
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind("wine-", 0) != 0) names.push_back(name);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  const char* given = getenv("TMPDIR");
  fs::path base = given && *given ? fs::path(given) : fs::temp_directory_path(ec);
  fs::create_directories(base, ec);
  std::string pattern = (base / ("run-" + std::to_string(getpid()) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "%s: cannot make a directory in %s: %s\n", argv[0], base.c_str(), std::strerror(errno));
    return 2;
  }
  const fs::path dir = pattern;
  setenv("TMPDIR", pattern.c_str(), 1);

  struct sigaction sa {};
  sa.sa_handler = forward;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[1], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  if (pid < 0) {
    std::fprintf(stderr, "%s: fork: %s\n", argv[0], std::strerror(errno));
    status = 2 << 8;
  } else {
    child = pid;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }

  std::vector<std::string> left = leftovers(dir);
  fs::remove_all(dir, ec);
  if (!left.empty()) {
    std::fprintf(stderr, "the test left these in its temporary directory (TMPDIR):\n");
    for (const std::string& name : left) std::fprintf(stderr, "  %s\n", name.c_str());
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  return code == 0 && !left.empty() ? 1 : code;
}
