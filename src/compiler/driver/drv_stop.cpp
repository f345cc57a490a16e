// Ending on SIGINT, SIGTERM or SIGHUP: the handler stops the running tool
// and waits for it, deletes the registered temporary files and the private
// directory with what is in it, then ends by the same signal. The handler
// only reads state that the rest of the driver changes with these signals
// blocked, and calls only async-signal-safe functions. A crash of zqc itself
// (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL) cleans up the same way, on a
// stack of its own; those signals are blocked alike while the state
// changes, so that a fault there ends the process the default way.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "driver/drv.h"

extern char** environ;

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

sigset_t callerMask;                    // the signal mask zqc started with
bool heldInCaller = false;              // drvStopHoldInCaller blocked the signals
volatile sig_atomic_t runningTool = 0;  // pid of the tool being waited for, 0 when none
std::string privateDir;                 // the private directory, empty when none
std::vector<std::string> tempFiles;     // the registered temporary files
struct sigaction fatalBefore[std::size(kFatalSignals)];  // the actions before ours
alignas(16) char fatalStack[64 * 1024];                  // for a crash that overflowed the stack

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStopSignals) sigaddset(&set, sig);
  return set;
}

// The stop signals and the crash signals.
sigset_t handledSet() {
  sigset_t set = stopSet();
  for (int sig : kFatalSignals) sigaddset(&set, sig);
  return set;
}

// Deletes what dir (a name relative to the directory at) holds, depth
// levels of folders deep, then dir itself; true when dir is gone.
// getdents64 rather than readdir: opendir allocates.
bool removeTree(int at, const char* dir, int depth) {
  int fd = openat(at, dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct Entry {
      uint64_t ino;
      int64_t off;
      unsigned short reclen;
      unsigned char type;
      char name[1];
    };
    alignas(8) char buffer[4096];
    // Deleting while reading may skip names: read again until a pass
    // deletes nothing.
    for (bool removed = true; removed;) {
      removed = false;
      lseek(fd, 0, SEEK_SET);
      long n;
      while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
        for (long start = 0; start < n;) {
          const Entry* entry = reinterpret_cast<const Entry*>(buffer + start);
          const char* name = buffer + start + offsetof(Entry, name);
          start += entry->reclen;
          if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
          if (unlinkat(fd, name, 0) == 0) {
            removed = true;
          } else if ((errno == EISDIR || errno == EPERM) && depth > 0) {
            removed |= removeTree(fd, name, depth - 1);
          }
        }
      }
    }
    close(fd);
  }
  return unlinkat(at, dir, AT_REMOVEDIR) == 0;
}

// Stops the running tool by toolSig and deletes what the driver made.
void cleanUp(int toolSig) {
  pid_t tool = runningTool;
  if (tool > 0) {
    kill(tool, toolSig);
    int status;
    while (waitpid(tool, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (const std::string& file : tempFiles) unlink(file.c_str());
  if (!privateDir.empty()) removeTree(AT_FDCWD, privateDir.c_str(), 2);
}

extern "C" void onStopSignal(int sig) {
  cleanUp(sig);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  // Blocked while the handler runs: delivered as it returns.
  raise(sig);
}

// The tool is asked to end as by a user (SIGTERM), so that it removes its
// own files. A fault then goes to the action from before ours (the default,
// or a sanitizer's report) as the instruction that caused it runs again; a
// signal sent by another process ends zqc the default way once this
// handler returns.
extern "C" void onFatalSignal(int sig, siginfo_t* info, void*) {
  cleanUp(SIGTERM);
  bool fault = info && info->si_code > 0;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); i++) {
    if (kFatalSignals[i] != sig) continue;
    const struct sigaction& next = fault ? fatalBefore[i] : fallback;
    sigaction(sig, &next, nullptr);
    if (next.sa_handler == SIG_DFL) raise(sig);
  }
}

}  // namespace

DrvStopBlock::DrvStopBlock() {
  sigset_t set = handledSet();
  pthread_sigmask(SIG_BLOCK, &set, &saved);
}

DrvStopBlock::~DrvStopBlock() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

void drvStopHoldInCaller() {
  // The crash signals too, when sent by another process: the handler must
  // run in the thread that changes its state, not beside it.
  sigset_t set = handledSet();
  pthread_sigmask(SIG_BLOCK, &set, &callerMask);
  heldInCaller = true;
}

void drvStopInstall() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  action.sa_mask = handledSet();
  for (int sig : kStopSignals) {
    struct sigaction old {};
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
  stack_t current {};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t own {};
    own.ss_sp = fatalStack;
    own.ss_size = sizeof fatalStack;
    sigaltstack(&own, nullptr);
  }
  struct sigaction fatal {};
  fatal.sa_sigaction = onFatalSignal;
  fatal.sa_flags = SA_SIGINFO | SA_ONSTACK;
  fatal.sa_mask = handledSet();
  for (size_t i = 0; i < std::size(kFatalSignals); i++) {
    struct sigaction old {};
    // Installed again (another run of the driver): the action before ours stays.
    if (sigaction(kFatalSignals[i], &fatal, &old) == 0 && old.sa_sigaction != onFatalSignal) fatalBefore[i] = old;
  }
  // Signals that came in since the caller held them arrive now, handled.
  if (heldInCaller) pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
}

void drvStopTrackDir(const std::string& dir) {
  DrvStopBlock block;
  privateDir = dir;
}

void drvStopTrackFile(std::string_view name, bool add) {
  DrvStopBlock block;
  auto it = std::find(tempFiles.begin(), tempFiles.end(), name);
  if (add && it == tempFiles.end())
    tempFiles.emplace_back(name);
  else if (!add && it != tempFiles.end())
    tempFiles.erase(it);
}

int32_t drvStopSpawnWait(const char* path, char* const* argv, bool quiet, int errFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  pid_t pid = 0;
  int failed;
  {
    // The handler must know the tool as soon as it exists; the tool itself
    // starts with the caller's signal mask.
    DrvStopBlock block;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &block.saved);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    failed = posix_spawn(&pid, path, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0) runningTool = pid;
  }
  if (failed != 0) return -1;
  // Waited for without reaping, so that the pid the handler may signal
  // cannot name another process before it is forgotten.
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  int status = 0;
  {
    DrvStopBlock block;
    runningTool = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}
