/*
 * Runs a callback or a whole program in a child process and returns its exit status, standard
 * output and standard error as text. Both runners take the same path: two temporary files are
 * created, the child's descriptors 1 and 2 are pointed at them, and the parent waits before it
 * reads the files back and unlinks them. Because the output goes to files, the child can write a
 * lot without blocking on a reader.
 */
#include "rt_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

int decodeStatus(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

std::string tempFile() {
  // mkstemp overwrites the six X characters in place, so it needs this writable buffer.
  std::string nameText = ::testing::TempDir() + "zqrt_testXXXXXX";
  char* name = nameText.data();
  int fd = mkstemp(name);
  if (fd >= 0)
    close(fd);
  return name;
}

std::string slurp(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    fclose(f);
  }
  return text;
}

} // namespace

RtChildResult rtRunInChild(const std::function<void()>& body) {
  RtChildResult result;
  std::string outPath = tempFile(), errPath = tempFile();
  // Text still in the stdio buffers would be copied by fork and could be written again into the
  // child's files.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
    int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    body();
    fflush(stdout);
    // _exit skips the exit handlers and static destructors inherited from the parent. Status 100
    // marks a body that returned, as opposed to one that ended the process itself.
    _exit(100);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = decodeStatus(status);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return result;
}

RtChildResult rtRunProgram(const std::vector<std::string>& argv, bool* started) {
  RtChildResult result;
  std::string outPath = tempFile(), errPath = tempFile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  *started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (*started) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = decodeStatus(status);
  }
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return result;
}
