// File-system statements and the programs a program hands over to: MKDIR,
// RMDIR, CHDIR, DIR, RUN, CHAIN and BEEP. DIR lists the matches of one pattern
// at a time in name order, so that a listing reads the same on every file
// system.
#include "rt_io.h"
#include "platform/zq_plat.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fnmatch.h>
#endif

namespace {

// Attribute bits of a DIR entry, as the language numbers them.
enum : int32_t {
  kAttrReadOnly = 1,
  kAttrHidden = 2,
  kAttrDirectory = 16,
  kAttrArchive = 32,
};

struct RtDirEntry {
  char* name;
  int32_t attrs;
};

struct RtDirState {
  RtDirEntry* entries;  // matches of the last DIR pattern, sorted by name
  size_t count;         // number of matches
  size_t next;          // index of the next match to hand out
};

RtDirState dirState;

void dirClear() {
  for (size_t i = 0; i < dirState.count; ++i)
    free(dirState.entries[i].name);
  free(dirState.entries);
  dirState = RtDirState{};
}

int compareEntries(const void* a, const void* b) {
  return strcmp(((const RtDirEntry*)a)->name, ((const RtDirEntry*)b)->name);
}

#ifdef _WIN32
bool addEntry(const char* name, int32_t attrs, size_t* room) {
  if (dirState.count == *room) {
    size_t grown = *room ? *room * 2 : 16;
    RtDirEntry* entries = (RtDirEntry*)realloc(dirState.entries, grown * sizeof(RtDirEntry));
    if (!entries)
      return false;
    dirState.entries = entries;
    *room = grown;
  }
  char* copy = strdup(name);
  if (!copy)
    return false;
  dirState.entries[dirState.count++] = RtDirEntry{copy, attrs};
  return true;
}

// The system matches the pattern (without regard to case, as the file
// system names) and reports the attributes, whose bits are the language's.
void dirCollect(const char* pattern, int32_t mask) {
  dirClear();
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  size_t room = 0;
  for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
    const char* name = found.cFileName;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
      continue;
    int32_t attrs = (int32_t)(found.dwFileAttributes & (kAttrReadOnly | kAttrHidden | 4 | kAttrDirectory | kAttrArchive));
    if ((attrs & ~(mask | kAttrArchive | kAttrReadOnly)) != 0)
      continue;
    if (!addEntry(name, attrs, &room))
      break;
  }
  if (search != INVALID_HANDLE_VALUE)
    FindClose(search);
  if (dirState.count > 1)
    qsort(dirState.entries, dirState.count, sizeof(RtDirEntry), compareEntries);
}
#else
int32_t attributesOf(const char* path, const char* name) {
  struct stat info;
  if (stat(path, &info) != 0)
    return -1;
  int32_t attrs = S_ISDIR(info.st_mode) ? kAttrDirectory : kAttrArchive;
  if (access(path, W_OK) != 0)
    attrs |= kAttrReadOnly;
  if (name[0] == '.')
    attrs |= kAttrHidden;
  return attrs;
}

char* joinPath(const char* dir, const char* name) {
  size_t a = strlen(dir), b = strlen(name);
  char* path = (char*)malloc(a + b + 2);
  if (!path)
    return nullptr;
  memcpy(path, dir, a);
  path[a] = '/';
  memcpy(path + a + 1, name, b + 1);
  return path;
}

// Collects the entries of the pattern's directory that match its last part
// and carry no attribute outside the mask.
void dirCollect(const char* pattern, int32_t mask) {
  dirClear();
  const char* slash = strrchr(pattern, '/');
  char* dir = slash ? strndup(pattern, slash == pattern ? 1 : (size_t)(slash - pattern)) : strdup(".");
  const char* match = slash ? slash + 1 : pattern;
  DIR* stream = dir ? opendir(dir) : nullptr;
  size_t room = 0;
  while (stream) {
    struct dirent* entry = readdir(stream);
    if (!entry)
      break;
    const char* name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || fnmatch(match, name, 0) != 0)
      continue;
    char* path = joinPath(dir, name);
    int32_t attrs = path ? attributesOf(path, name) : -1;
    free(path);
    if (attrs < 0 || (attrs & ~(mask | kAttrArchive | kAttrReadOnly)) != 0)
      continue;
    if (dirState.count == room) {
      size_t grown = room ? room * 2 : 16;
      RtDirEntry* entries = (RtDirEntry*)realloc(dirState.entries, grown * sizeof(RtDirEntry));
      if (!entries)
        break;
      dirState.entries = entries;
      room = grown;
    }
    char* copy = strdup(name);
    if (!copy)
      break;
    dirState.entries[dirState.count++] = RtDirEntry{copy, attrs};
  }
  if (stream)
    closedir(stream);
  free(dir);
  if (dirState.count > 1)
    qsort(dirState.entries, dirState.count, sizeof(RtDirEntry), compareEntries);
}

#endif

ZQSTRING* dirNext(int64_t* outAttrs) {
  if (dirState.next >= dirState.count) {
    if (outAttrs)
      *outAttrs = 0;
    return zq_hEmptyStr();
  }
  const RtDirEntry& entry = dirState.entries[dirState.next++];
  if (outAttrs)
    *outAttrs = entry.attrs;
  return zq_hStrMakeTemp(entry.name, (intptr_t)strlen(entry.name));
}

ZQSTRING* dirFirst(ZQSTRING* pattern, int32_t mask, int64_t* outAttrs) {
  if (zq_hStrHasNul(pattern)) {
    zq_hStrDelTemp(pattern);
    dirClear();
    zq_ErrorSetNum(1);
    return dirNext(outAttrs);
  }
  size_t length;
  const char* text = zq_hStrArgText(pattern, -1, &length);
  char* copy = strndup(text ? text : "", length);
  zq_hStrDelTemp(pattern);
  if (!copy) {
    dirClear();
  } else {
    dirCollect(*copy ? copy : "*", mask);
    free(copy);
  }
  return dirNext(outAttrs);
}

// A path text from a string argument, or null.
char* pathOf(ZQSTRING* s) {
  size_t length;
  const char* text = zq_hStrArgText(s, -1, &length);
  char* copy = length ? strndup(text, length) : nullptr;
  zq_hStrDelTemp(s);
  return copy;
}

int32_t pathCall(ZQSTRING* s, int (*call)(const char*)) {
  if (zq_hStrHasNul(s)) {
    zq_hStrDelTemp(s);
    zq_ErrorSetNum(1);
    return -1;
  }
  char* path = pathOf(s);
  int32_t result = path && call(path) == 0 ? 0 : -1;
  free(path);
  return result;
}

int makeDirectory(const char* path) {
#ifdef _WIN32
  return _mkdir(path);
#else
  return mkdir(path, 0777);
#endif
}

}  // namespace

extern "C" {

ZQSTRING* zq_Dir(ZQSTRING* pattern, int32_t mask, int32_t* outAttrs) {
  int64_t attrs;
  ZQSTRING* result = dirFirst(pattern, mask, &attrs);
  if (outAttrs)
    *outAttrs = (int32_t)attrs;
  return result;
}

ZQSTRING* zq_Dir64(ZQSTRING* pattern, int32_t mask, int64_t* outAttrs) {
  return dirFirst(pattern, mask, outAttrs);
}

ZQSTRING* zq_DirNext(int32_t* outAttrs) {
  int64_t attrs;
  ZQSTRING* result = dirNext(&attrs);
  if (outAttrs)
    *outAttrs = (int32_t)attrs;
  return result;
}

ZQSTRING* zq_DirNext64(int64_t* outAttrs) {
  return dirNext(outAttrs);
}

int32_t zq_MkDir(ZQSTRING* path) {
  return pathCall(path, makeDirectory);
}

int32_t zq_RmDir(ZQSTRING* path) {
  return pathCall(path, rmdir);
}

int32_t zq_ChDir(ZQSTRING* path) {
  return pathCall(path, chdir);
}

// CHAIN: runs the program and comes back with its exit code.
int32_t zq_Chain(ZQSTRING* program) {
  return (int32_t)zq_Exec(program, nullptr);
}

// RUN: hands over to the program; this one ends with its exit code. Only a
// program that cannot be started comes back, with -1.
int32_t zq_Run(ZQSTRING* program, ZQSTRING* arguments) {
  intptr_t code = zq_Exec(program, arguments);
  if (code < 0)
    return -1;
  zq_End((int32_t)code);
}

void zq_Beep(void) {
  // A sound, not text: only a terminal gets it, and no column moves.
  zq_hConsoleFlush();
  if (zq_hPlatTermSize(STDOUT_FILENO, nullptr, nullptr))
    zq_hPlatWriteAll(STDOUT_FILENO, "\a", 1);
}

}  // extern "C"
