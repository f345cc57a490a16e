// Environment, current and program directory, and child processes. EXEC
// starts a program directly from an argument vector, its argument text split
// into words without any shell (on Windows, from the command line the system
// hands over: the path and the argument text as written); SHELL hands its text to the system shell,
// which is its job. Both first write out the console and the open files, so
// that a child sees what we wrote, and return its decoded exit code or -1.
#include "rt_io.h"
#include "platform/zq_plat.h"

#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

ZQSTRING* tempOf(const char* text) {
  if (!text || !*text)
    return zq_hEmptyStr();
  return zq_hStrMakeTemp(text, (intptr_t)strlen(text));
}

// A zero-terminated copy of a string argument, or null for none or no memory.
char* copyOf(ZQSTRING* s) {
  size_t length;
  const char* text = zq_hStrArgText(s, -1, &length);
  char* copy = (char*)malloc(length + 1);
  if (!copy)
    return nullptr;
  if (length)
    memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Splits a command-line tail into words in place, the way programs read their
// command line: blanks separate words, double quotes group blanks into one,
// \" is a quote, and backslashes are literal unless they precede a quote.
// Returns the word count; words points into text.
[[maybe_unused]] size_t splitWords(char* text, char** words, size_t room) {
  size_t count = 0;
  char* in = text;
  char* out = text;
  while (*in) {
    while (isBlank(*in))
      ++in;
    if (!*in)
      break;
    char* word = out;
    bool quoted = false;
    while (*in && (quoted || !isBlank(*in))) {
      if (*in == '\\') {
        size_t slashes = 0;
        while (*in == '\\') {
          ++slashes;
          ++in;
        }
        if (*in == '"') {
          for (size_t i = 0; i < slashes / 2; ++i)
            *out++ = '\\';
          if (slashes % 2) {
            *out++ = '"';
            ++in;
          }
        } else {
          for (size_t i = 0; i < slashes; ++i)
            *out++ = '\\';
        }
      } else if (*in == '"') {
        quoted = !quoted;
        ++in;
      } else {
        *out++ = *in++;
      }
    }
    bool more = *in != 0;
    if (more)
      ++in;
    *out++ = 0;
    if (count < room)
      words[count] = word;
    ++count;
    if (!more)
      break;
  }
  return count;
}

}  // namespace

extern "C" ZQSTRING* zq_CurDir(void) {
  char* path = zq_hPlatCurDir();
  ZQSTRING* result = tempOf(path);
  free(path);
  return result;
}

bool zq_hCutToDir(char* path, char separator) {
  char* slash = strrchr(path, separator);
  if (!slash)
    return false;
  // A root keeps its separator: "/", or a drive's letter, ":" and a backslash.
  char drive = (char)(path[0] | 0x20);
  bool root = slash == path ||
              (separator == '\\' && slash == path + 2 && path[1] == ':' && drive >= 'a' && drive <= 'z');
  slash[root ? 1 : 0] = 0;
  return true;
}

extern "C" ZQSTRING* zq_ExePath(void) {
#ifdef _WIN32
  const char separator = '\\';
#else
  const char separator = '/';
#endif
  char* path = zq_hPlatExePath();
  ZQSTRING* result = path && zq_hCutToDir(path, separator) ? tempOf(path) : zq_hEmptyStr();
  free(path);
  return result;
}

extern "C" ZQSTRING* zq_GetEnviron(ZQSTRING* name) {
  char* key = copyOf(name);
  zq_hStrDelTemp(name);
  ZQSTRING* result = zq_hEmptyStr();
  // A name holding "=" names no variable; the C library would match it
  // against the front of another variable's "name=value".
  if (key && *key && !strchr(key, '='))
    result = tempOf(getenv(key));
  free(key);
  return result;
}

extern "C" int32_t zq_SetEnviron(ZQSTRING* text) {
  size_t length;
  zq_hStrArgText(text, -1, &length);
  if (length == 0) {
    zq_hStrDelTemp(text);
    return 0;
  }
  char* copy = copyOf(text);
  zq_hStrDelTemp(text);
  if (!copy)
    return -1;
  int32_t result = -1;
  char* equals = strchr(copy, '=');
  if (equals && equals != copy) {
    *equals = 0;
    // name= removes the variable, as the environment-put call does.
#ifdef _WIN32
    // "name=" removes the variable here too.
    *equals = '=';
    result = _putenv(copy) == 0 ? 0 : -1;
#else
    if (equals[1])
      result = setenv(copy, equals + 1, 1) == 0 ? 0 : -1;
    else
      result = unsetenv(copy) == 0 ? 0 : -1;
#endif
  }
  free(copy);
  return result;
}

intptr_t zq_hExecArgv(const char* program, char* const* argv) {
  if (!program || !*program)
    return -1;
  zq_hConsolePrintRaw(nullptr, 0, 8);
  zq_hFileFlushAll();
  return zq_hPlatSpawnWait(program, argv);
}

extern "C" intptr_t zq_Exec(ZQSTRING* program, ZQSTRING* arguments) {
  size_t length;
  zq_hStrArgText(program, -1, &length);
  bool cut = zq_hStrHasNul(program) || zq_hStrHasNul(arguments);
  if (cut)
    zq_ErrorSetNum(1);
  if (length == 0 || cut) {
    zq_hStrDelTemp(program);
    zq_hStrDelTemp(arguments);
    return -1;
  }
  char* path = copyOf(program);
  char* tail = copyOf(arguments);
  zq_hStrDelTemp(program);
  zq_hStrDelTemp(arguments);
  intptr_t result = -1;
#ifdef _WIN32
  // The command line is the program's path, in its short form when it holds
  // a blank, and the argument text as written.
  char* line = nullptr;
  if (path && tail) {
    DWORD n = strchr(path, ' ') ? GetShortPathNameA(path, nullptr, 0) : 0;
    char* shortPath = n ? (char*)malloc(n) : nullptr;
    const char* name = shortPath && GetShortPathNameA(path, shortPath, n) == n - 1 ? shortPath : path;
    size_t a = strlen(name), b = strlen(tail);
    line = (char*)malloc(a + b + 2);
    if (line) {
      memcpy(line, name, a);
      line[a] = ' ';
      memcpy(line + a + 1, tail, b + 1);
      if (!b)
        line[a] = 0;
    }
    free(shortPath);
  }
  if (line) {
    zq_hConsolePrintRaw(nullptr, 0, 8);
    zq_hFileFlushAll();
    result = zq_hPlatSpawnLine(path, line);
  }
  free(line);
  free(tail);
  free(path);
  return result;
#else
  size_t words = tail ? splitWords(tail, nullptr, 0) : 0;
  // splitWords rewrote the tail in place; count again over the packed words.
  char** argv = path && tail ? (char**)malloc((words + 2) * sizeof(char*)) : nullptr;
  if (argv) {
    argv[0] = path;
    char* word = tail;
    for (size_t i = 0; i < words; ++i) {
      argv[i + 1] = word;
      word += strlen(word) + 1;
    }
    argv[words + 1] = nullptr;
    result = zq_hExecArgv(path, argv);
  }
  free(argv);
  free(tail);
  free(path);
  return result;
#endif
}

extern "C" int32_t zq_Shell(ZQSTRING* command) {
  size_t length;
  zq_hStrArgText(command, -1, &length);
  if (zq_hStrHasNul(command)) {
    zq_hStrDelTemp(command);
    zq_ErrorSetNum(1);
    return -1;
  }
  char* text = length ? copyOf(command) : nullptr;
  zq_hStrDelTemp(command);
  if (!text)
    return -1;
  zq_hConsolePrintRaw(nullptr, 0, 8);
  zq_hFileFlushAll();
  int32_t result = zq_hPlatShell(text);
  free(text);
  return result;
}
