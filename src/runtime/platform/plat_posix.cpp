// POSIX side of the runtime: terminal size, whole writes, directories and
// child processes. Children start with posix_spawn from argument vectors; the
// shell is started only for texts whose job is to be run by it (SHELL, OPEN
// PIPE). Our pipe ends are close-on-exec, so children inherit none but their own.
#include "zq_plat.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Wraps POSIX calls so that callers get whole results: full writes, complete paths and a single
// exit code for a child. Children get this environment and are started with posix_spawn, then
// waited for. A command pipe outlives its opening call, so its stream and process id stay in a
// list until zq_hPlatPipeClose finds them by stream.
extern char** environ;

namespace {

// One open command pipe: the stream we hand out and the child to wait for.
struct PipeChild {
  FILE* stream;
  pid_t pid;
  PipeChild* next;
};

PipeChild* pipeChildren;  // every pipe opened and not yet closed

int waitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs, so only other errors give up.
    if (errno != EINTR)
      return -1;
  }
  return zq_hPlatDecodeStatus(status);
}

char* readLinkAll(const char* path) {
  size_t size = 256;
  for (;;) {
    char* buffer = (char*)malloc(size);
    if (!buffer)
      return nullptr;
    ssize_t n = readlink(path, buffer, size);
    if (n < 0) {
      free(buffer);
      return nullptr;
    }
    // readlink adds no terminator and cuts long targets silently. A result that fills the buffer
    // may be cut, so it is retried at double size; a shorter one leaves room for the zero.
    if ((size_t)n < size) {
      buffer[n] = 0;
      return buffer;
    }
    free(buffer);
    size *= 2;
  }
}

}  // namespace

extern "C" int zq_hPlatTermSize(int fd, int* width, int* height) {
  if (width)
    *width = 0;
  if (height)
    *height = 0;
  if (!isatty(fd))
    return 0;
  struct winsize ws;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0) {
    if (width)
      *width = ws.ws_col;
    if (height)
      *height = ws.ws_row;
  }
  // A terminal whose size cannot be read still returns 1, with width and height left at 0.
  return 1;
}

extern "C" int zq_hPlatWriteAll(int fd, const void* bytes, size_t count) {
  const char* p = (const char*)bytes;
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    // write may accept only part of the bytes, so the loop goes on from where it stopped.
    p += n;
    count -= (size_t)n;
  }
  return 0;
}

extern "C" char* zq_hPlatExePath(void) {
  return readLinkAll("/proc/self/exe");
}

extern "C" char* zq_hPlatCurDir(void) {
  size_t size = 256;
  for (;;) {
    char* buffer = (char*)malloc(size);
    if (!buffer)
      return nullptr;
    if (getcwd(buffer, size))
      return buffer;
    free(buffer);
    if (errno != ERANGE)
      return nullptr;
    size *= 2;
  }
}

extern "C" int zq_hPlatDecodeStatus(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

extern "C" int zq_hPlatSpawnWait(const char* path, char* const* argv) {
  pid_t pid;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0)
    return -1;
  return waitChild(pid);
}

extern "C" int zq_hPlatShell(const char* command) {
  char* argv[] = {(char*)"sh", (char*)"-c", (char*)command, nullptr};
  return zq_hPlatSpawnWait("/bin/sh", argv);
}

extern "C" FILE* zq_hPlatPipeOpen(const char* command, int forWrite) {
  PipeChild* node = (PipeChild*)malloc(sizeof(PipeChild));
  if (!node)
    return nullptr;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    free(node);
    return nullptr;
  }
  int ours = forWrite ? fds[1] : fds[0];
  int theirs = forWrite ? fds[0] : fds[1];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 does not inherit close-on-exec, so it survives into the shell while both
  // original pipe ends close there.
  posix_spawn_file_actions_adddup2(&actions, theirs, forWrite ? 0 : 1);
  char* argv[] = {(char*)"sh", (char*)"-c", (char*)command, nullptr};
  pid_t pid;
  int failed = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // If we kept the child's end open, reading its output would never reach end of file.
  close(theirs);
  FILE* stream = failed ? nullptr : fdopen(ours, forWrite ? "w" : "r");
  if (!stream) {
    close(ours);
    if (!failed)
      waitChild(pid);
    free(node);
    return nullptr;
  }
  node->stream = stream;
  node->pid = pid;
  node->next = pipeChildren;
  pipeChildren = node;
  return stream;
}

extern "C" int zq_hPlatPipeClose(FILE* stream) {
  for (PipeChild** link = &pipeChildren; *link; link = &(*link)->next) {
    PipeChild* node = *link;
    if (node->stream != stream)
      continue;
    *link = node->next;
    // Closing comes before waiting: a child that reads its input to the end would otherwise never
    // exit.
    fclose(stream);
    int code = waitChild(node->pid);
    free(node);
    return code;
  }
  return -1;
}
