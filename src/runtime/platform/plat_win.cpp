// Windows side of the runtime: console size, whole writes, directories and
// child processes. A child is started from its program path and one command
// line, which is what the system hands to a program; an argument vector is
// quoted into that line the way the C start-up code splits it again. The
// command interpreter runs only texts whose job is to be run by it (SHELL,
// OPEN PIPE). Our own handles are not inheritable, so children get none but
// the standard ones.
#include "zq_plat.h"

#include <direct.h>
#include <errno.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace {

// A growable text for command lines.
struct Text {
  char* data;
  size_t length;
  size_t room;
  bool failed;
};

void put(Text* t, const char* bytes, size_t n) {
  if (t->failed)
    return;
  if (t->length + n + 1 > t->room) {
    size_t room = t->room ? t->room : 64;
    while (room < t->length + n + 1)
      room *= 2;
    char* grown = (char*)realloc(t->data, room);
    if (!grown) {
      t->failed = true;
      return;
    }
    t->data = grown;
    t->room = room;
  }
  memcpy(t->data + t->length, bytes, n);
  t->length += n;
  t->data[t->length] = 0;
}

void putChar(Text* t, char c) { put(t, &c, 1); }

// One argument as the C start-up code reads it back: quoted when it holds a
// blank or a quote or is empty, backslashes doubled before a quote.
void putArgument(Text* t, const char* arg) {
  if (*arg && !strpbrk(arg, " \t\n\v\"")) {
    put(t, arg, strlen(arg));
    return;
  }
  putChar(t, '"');
  for (const char* p = arg;; p++) {
    size_t slashes = 0;
    while (*p == '\\') {
      slashes++;
      p++;
    }
    if (!*p) {
      for (size_t i = 0; i < slashes * 2; i++)
        putChar(t, '\\');
      break;
    }
    size_t count = *p == '"' ? slashes * 2 + 1 : slashes;
    for (size_t i = 0; i < count; i++)
      putChar(t, '\\');
    putChar(t, *p);
  }
  putChar(t, '"');
}

int waitProcess(HANDLE process) {
  DWORD code = 0;
  WaitForSingleObject(process, INFINITE);
  bool known = GetExitCodeProcess(process, &code) != 0;
  CloseHandle(process);
  return known ? (int)code : -1;
}

// The command interpreter: COMSPEC, else cmd.exe from the path.
char* interpreter() {
  DWORD n = GetEnvironmentVariableA("COMSPEC", nullptr, 0);
  char* path = n ? (char*)malloc(n) : nullptr;
  if (path && GetEnvironmentVariableA("COMSPEC", path, n) == n - 1)
    return path;
  free(path);
  return _strdup("cmd.exe");
}

}  // namespace

extern "C" int zq_hPlatTermSize(int fd, int* width, int* height) {
  if (width)
    *width = 0;
  if (height)
    *height = 0;
  HANDLE handle = (HANDLE)_get_osfhandle(fd);
  DWORD mode;
  if (handle == INVALID_HANDLE_VALUE || !_isatty(fd) || !GetConsoleMode(handle, &mode))
    return 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(handle, &info)) {
    if (width)
      *width = info.srWindow.Right - info.srWindow.Left + 1;
    if (height)
      *height = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  return 1;
}

extern "C" int zq_hPlatWriteAll(int fd, const void* bytes, size_t count) {
  const char* p = (const char*)bytes;
  while (count > 0) {
    unsigned chunk = count > 0x40000000 ? 0x40000000u : (unsigned)count;
    int n = _write(fd, p, chunk);
    if (n <= 0)
      return -1;
    p += n;
    count -= (size_t)n;
  }
  return 0;
}

extern "C" char* zq_hPlatExePath(void) {
  for (DWORD size = 260;; size *= 2) {
    char* buffer = (char*)malloc(size);
    if (!buffer)
      return nullptr;
    DWORD n = GetModuleFileNameA(nullptr, buffer, size);
    if (n > 0 && n < size)
      return buffer;
    free(buffer);
    if (n == 0 || size > 0x100000)
      return nullptr;
  }
}

extern "C" char* zq_hPlatCurDir(void) { return _getcwd(nullptr, 0); }

extern "C" int zq_hPlatDecodeStatus(int status) { return status; }

extern "C" int zq_hPlatSpawnLine(const char* path, const char* commandLine) {
  size_t n = strlen(commandLine);
  char* line = (char*)malloc(n + 1);  // the system may write into it
  if (!line)
    return -1;
  memcpy(line, commandLine, n + 1);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(path, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  free(line);
  if (!started)
    return -1;
  CloseHandle(process.hThread);
  return waitProcess(process.hProcess);
}

extern "C" int zq_hPlatSpawnWait(const char* path, char* const* argv) {
  Text line = {};
  for (char* const* arg = argv; *arg; arg++) {
    if (arg != argv)
      putChar(&line, ' ');
    putArgument(&line, *arg);
  }
  int code = line.failed || !line.data ? -1 : zq_hPlatSpawnLine(path, line.data);
  free(line.data);
  return code;
}

extern "C" int zq_hPlatShell(const char* command) {
  char* shell = interpreter();
  Text line = {};
  if (shell) {
    putArgument(&line, shell);
    put(&line, " /c ", 4);
    put(&line, command, strlen(command));
  }
  int code = !shell || line.failed ? -1 : zq_hPlatSpawnLine(shell, line.data);
  free(line.data);
  free(shell);
  return code;
}

extern "C" FILE* zq_hPlatPipeOpen(const char* command, int forWrite) {
  return _popen(command, forWrite ? "wb" : "rb");
}

extern "C" int zq_hPlatPipeClose(FILE* stream) { return _pclose(stream); }

extern "C" int zq_hPlatRealtime(int64_t* seconds, int32_t* nanoseconds) {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  // 100-nanosecond units since 1601.
  uint64_t ticks = ((uint64_t)now.dwHighDateTime << 32 | now.dwLowDateTime) - 116444736000000000ull;
  *seconds = (int64_t)(ticks / 10000000u);
  *nanoseconds = (int32_t)(ticks % 10000000u * 100u);
  return 0;
}

extern "C" int zq_hPlatSetLocalTime(const struct tm* when, int32_t milliseconds) {
  SYSTEMTIME local = {};
  local.wYear = (WORD)(when->tm_year + 1900);
  local.wMonth = (WORD)(when->tm_mon + 1);
  local.wDay = (WORD)when->tm_mday;
  local.wHour = (WORD)when->tm_hour;
  local.wMinute = (WORD)when->tm_min;
  local.wSecond = (WORD)when->tm_sec;
  local.wMilliseconds = (WORD)milliseconds;
  if (SetLocalTime(&local))
    return 0;
  errno = GetLastError() == ERROR_PRIVILEGE_NOT_HELD ? EPERM : EINVAL;
  return -1;
}
