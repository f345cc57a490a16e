// File numbers and the device-independent file statements: OPEN, CLOSE,
// FREEFILE, EOF, GET, PUT, SEEK, LOF, KILL. Every routine selects a handle by
// its number and then works only through the handle's device operations, so
// the same code serves disk files, pipes and the console. Results that are
// error numbers are also made the current error.

// 64-bit file offsets on 32-bit hosts too.
#define _FILE_OFFSET_BITS 64

#include "rt_io.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#if defined(ZQ_MT) && ZQ_MT && defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr int kFileCount = ZQ_FILE_HANDLES;

// Follows the redirections to the handle that really does the output. The chain must end in a
// handle without a redirect.
RtFileHandle* lastOfChain(RtFileHandle* handle) {
  while (handle->redirect)
    handle = handle->redirect;
  return handle;
}

// Also called with 0 for success, which clears the current error, so a routine that ends through
// here leaves no stale number behind.
int32_t fail(int32_t code) {
  return zq_ErrorSetNum(code);
}

// Takes pending put-back bytes into dst; returns how many were delivered.
size_t takePutBack(RtFileHandle* handle, uint8_t* dst, size_t count) {
  // Put-back bytes are stored one per character in ASCII and as 16-bit units in the other
  // encodings, of which only the first byte is delivered. With 6 bytes pending in a 16-bit
  // encoding and count 2, two bytes go to dst, 4 are used up and one unit stays.
  size_t unit = handle->encoding == RtFileEncodingAscii ? 1 : 2;
  size_t pending = (size_t)handle->putBackLength / unit;
  size_t k = count < pending ? count : pending;
  for (size_t i = 0; i < k; ++i)
    dst[i] = handle->putBack[i * unit];
  size_t used = k * unit;
  // The rest moves to the front because pending bytes are always read from offset 0.
  memmove(handle->putBack, handle->putBack + used, sizeof handle->putBack - used);
  handle->putBackLength -= used;
  return k;
}

// The file table in the multithreaded library: OPEN, CLOSE and FREEFILE
// hold the lock, and a number that FREEFILE handed to a thread stays that
// thread's until it opens it, so two threads never get the same number.
// The same thread asking again gets the same number, as without threads.
#if defined(ZQ_MT) && ZQ_MT
#ifdef _WIN32
// A critical section is recursive, as the lock must be; made on first use.
CRITICAL_SECTION tableSection;
INIT_ONCE tableOnce = INIT_ONCE_STATIC_INIT;
BOOL CALLBACK makeTableSection(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&tableSection);
  return TRUE;
}
void lockTable() {
  InitOnceExecuteOnce(&tableOnce, makeTableSection, nullptr, nullptr);
  EnterCriticalSection(&tableSection);
}
void unlockTable() { LeaveCriticalSection(&tableSection); }
using ThreadId = DWORD;
ThreadId thisThread() { return GetCurrentThreadId(); }
#else
// Statically initialised, so the lock works before any set-up code has run.
pthread_mutex_t tableLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
void lockTable() { pthread_mutex_lock(&tableLock); }
void unlockTable() { pthread_mutex_unlock(&tableLock); }
using ThreadId = pthread_t;
ThreadId thisThread() { return pthread_self(); }
#endif

// The owner means something only while taken is true. The array starts zeroed, so no number is
// reserved at first, and it is read and changed under the table lock.
struct Reservation {
  bool taken;
  ThreadId owner;
};
Reservation reservations[kFileCount];

// The hold is a member, so it is made before the constructor body takes the lock and ends after
// the destructor body has released it. The signal hold thus covers the whole time the table is
// locked.
struct TableLock {
  TableLock() { lockTable(); }
  ~TableLock() { unlockTable(); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  RtSignalHold hold;  // CLOSE flushes
};

bool reservedElsewhere(int index) {
  const Reservation& r = reservations[index];
#ifdef _WIN32
  return r.taken && r.owner != thisThread();
#else
  // pthread_t is opaque, so the threads are compared with pthread_equal and not with an operator.
  return r.taken && !pthread_equal(r.owner, thisThread());
#endif
}

void reserve(int index) { reservations[index] = {true, thisThread()}; }

// Called once an open has succeeded, when the handle's hooks mark the number as used. A failed
// open keeps the reservation. The range test skips handles outside the table, such as the reserved
// one.
void release(const RtFileHandle* handle) {
  ptrdiff_t index = handle - zq_hContext.fileHandles;
  if (index >= 0 && index < kFileCount)
    reservations[index].taken = false;
}
#else
// Without threads only the signal hold is left, and the empty functions below let FREEFILE return
// the lowest closed number.
struct TableLock {
  TableLock() {}
  RtSignalHold hold;  // CLOSE flushes
};
bool reservedElsewhere(int) { return false; }
void reserve(int) {}
void release(const RtFileHandle*) {}
#endif

// The lock of a handle: one for the console, the reserved handle and each
// file number.
int handleIndex(const RtFileHandle* handle) {
  // The console has lock 0, the reserved handle lock 1 and file number n lock n + 1, so #1 uses
  // lock 2. A handle from elsewhere gets -1 and is not locked.
  if (handle == &zq_hContext.consoleHandle)
    return 0;
  if (handle == &zq_hContext.reservedHandle)
    return 1;
  ptrdiff_t i = handle - zq_hContext.fileHandles;
  return i >= 0 && i < kFileCount ? (int)i + 2 : -1;
}

#if defined(ZQ_MT) && ZQ_MT
// Two more than the file numbers, for the console and the reserved handle; handleIndex must stay
// within this range.
constexpr int kHandleLocks = kFileCount + 2;
#ifdef _WIN32
CRITICAL_SECTION handleSections[kHandleLocks];
INIT_ONCE handleOnce = INIT_ONCE_STATIC_INIT;
BOOL CALLBACK makeHandleSections(PINIT_ONCE, PVOID, PVOID*) {
  for (CRITICAL_SECTION& section : handleSections)
    InitializeCriticalSection(&section);
  return TRUE;
}
void lockHandle(int index) {
  InitOnceExecuteOnce(&handleOnce, makeHandleSections, nullptr, nullptr);
  EnterCriticalSection(&handleSections[index]);
}
void unlockHandle(int index) { LeaveCriticalSection(&handleSections[index]); }
#else
pthread_mutex_t handleMutexes[kHandleLocks];
pthread_once_t handleOnce = PTHREAD_ONCE_INIT;
void makeHandleMutexes() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive because the read and write cores hold the handle's lock while they call
  // zq_hFileSeekCore, which takes it again. A plain mutex would deadlock on every GET or PUT with
  // a position.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  for (pthread_mutex_t& mutex : handleMutexes)
    pthread_mutex_init(&mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}
void lockHandle(int index) {
  pthread_once(&handleOnce, makeHandleMutexes);
  pthread_mutex_lock(&handleMutexes[index]);
}
void unlockHandle(int index) { pthread_mutex_unlock(&handleMutexes[index]); }
#endif
#else
void lockHandle(int) {}
void unlockHandle(int) {}
#endif

}  // namespace

// A null handle is accepted and locks nothing, so a routine can take the lock first and check the
// handle afterwards. The destructor uses the stored index and so undoes exactly what was done
// here.
RtHandleLock::RtHandleLock(RtFileHandle* handle) : index(handle ? handleIndex(handle) : -1) {
  if (index >= 0)
    lockHandle(index);
}

RtHandleLock::~RtHandleLock() {
  if (index >= 0)
    unlockHandle(index);
}

// Maps 0 to the console, -1 to the reserved handle and 1 to kFileCount to the table, where number
// n is entry n - 1. Other numbers give null.
RtFileHandle* zq_hFileHandle(int32_t fnum) {
  if (fnum == 0)
    return &zq_hContext.consoleHandle;
  if (fnum == -1)
    return &zq_hContext.reservedHandle;
  if (fnum >= 1 && fnum <= kFileCount)
    return &zq_hContext.fileHandles[fnum - 1];
  return nullptr;
}

RtFileHandle* zq_hConsoleHandle() {
  return &zq_hContext.consoleHandle;
}

// Size -1 marks a string descriptor, other sizes a zero-terminated text. The result points into
// the argument, so it must be used or copied before the string is released. A descriptor without
// data gives null and length 0.
const char* zq_hStrArgText(const void* s, intptr_t size, size_t* length) {
  *length = 0;
  if (!s)
    return nullptr;
  if (size == -1) {
    const ZQSTRING* str = (const ZQSTRING*)s;
    *length = str->data ? zq_hStrLength(str) : 0;
    return str->data;
  }
  *length = strlen((const char*)s);
  return (const char*)s;
}

// All opens end here. The table lock is held from the test for an open handle until the device has
// filled it in, so two threads cannot open the same number. The mode, encoding and record length
// are set before the device function runs, and a failure clears the handle again.
int32_t zq_hFileOpenCore(RtFileHandle* handle, const char* name, size_t length, uint32_t mode, uint32_t access,
                         uint32_t lock, int32_t recordLength, uint32_t encoding, RtDevOpenFn open) {
  TableLock table;
  if (!handle || zq_hFileIsOpen(handle))
    return fail(1);
  // Set before the result is known; closing or flushing all files skips the table while it is 0.
  zq_hContext.anyFileOpened = 1;
  *handle = RtFileHandle{};
  handle->mode = mode;
  handle->deviceKind = RtDeviceFile;
  handle->encoding = encoding;
  handle->access = access;
  handle->lock = lock;
  // A missing or negative length becomes 128, so a random file never has record length 0 and
  // zq_hFileTellCore can divide by it. Binary and append files keep 0.
  if (mode == RtFileModeRandom || mode == RtFileModeInput || mode == RtFileModeOutput)
    handle->recordLength = recordLength > 0 ? recordLength : 128;
  // Null stands for a device that is not available, as the printer and serial opens pass it.
  if (!open) {
    *handle = RtFileHandle{};
    return fail(1);
  }
  // A mark for "not set": a device function that fills in the size itself changes it, and the
  // measuring below is then skipped.
  handle->sizeAtOpen = -1;
  int32_t result = open(handle, name, length);
  if (result != 0) {
    *handle = RtFileHandle{};
    return fail(result);
  }
  if (handle->sizeAtOpen == -1) {
    const RtFileHooks* hooks = handle->hooks;
    int64_t size = 0;
    if (hooks->seek && hooks->tell) {
      // These modes are measured by going to the end and back to the start. A failed measurement
      // stores -1, while a device without positions stores 0.
      if (mode == RtFileModeBinary || mode == RtFileModeRandom || mode == RtFileModeInput) {
        if (hooks->seek(handle, 0, SEEK_END) != 0 || hooks->tell(handle, &size) != 0)
          size = -1;
        hooks->seek(handle, 0, SEEK_SET);
      } else if (mode == RtFileModeAppend) {
        // Append only asks for the position and does not seek, because a rewind would move it away
        // from the end.
        hooks->tell(handle, &size);
      }
    }
    handle->sizeAtOpen = size;
  }
  // From here the handle's hooks show that the number is in use, so the reservation is no longer
  // needed.
  release(handle);
  return fail(0);
}

int32_t zq_hFileOpenName(RtFileHandle* handle, ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock,
                         int32_t recordLength, uint32_t encoding, RtDevOpenFn open) {
  // A C string ends at the first NUL, so a name containing one would open a different, shorter
  // name. It is refused before any device sees it.
  if (zq_hStrHasNul(name)) {
    zq_hStrDelTemp(name);
    return fail(1);
  }
  size_t length;
  const char* text = zq_hStrArgText(name, -1, &length);
  // The copy lets the descriptor be released before the open, so the paths after it need not care
  // about the string.
  char* copy = (char*)malloc(length + 1);
  if (!copy) {
    zq_hStrDelTemp(name);
    return fail(4);
  }
  // An empty string may have no data pointer at all, and memcpy must not be given null.
  if (length)
    memcpy(copy, text, length);
  copy[length] = 0;
  zq_hStrDelTemp(name);
  int32_t result = zq_hFileOpenCore(handle, copy, length, mode, access, lock, recordLength, encoding, open);
  free(copy);
  return result;
}

int32_t zq_hFileOpenOnHandle(RtFileHandle* handle, ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock,
                             int32_t recordLength) {
  return zq_hFileOpenName(handle, name, mode, access, lock, recordLength, RtFileEncodingAscii, zq_hFileOpenDisk);
}

extern "C" int32_t zq_FileOpen(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                               int32_t len) {
  // Checked before the lookup because zq_hFileHandle also accepts 0 and -1, and OPEN must not take
  // over the console or the reserved handle. The name is released on this path too: the callee
  // owns it whatever the outcome.
  if (fnum < 1 || fnum > kFileCount) {
    zq_hStrDelTemp(name);
    return fail(1);
  }
  return zq_hFileOpenName(zq_hFileHandle(fnum), name, mode, access, lock, len, RtFileEncodingAscii,
                          zq_hFileOpenDisk);
}

extern "C" int32_t zq_FileOpenEncod(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                    int32_t len, const char* encoding) {
  if (fnum < 1 || fnum > kFileCount) {
    zq_hStrDelTemp(name);
    return fail(1);
  }
  return zq_hFileOpenName(zq_hFileHandle(fnum), name, mode, access, lock, len, zq_hParseEncoding(encoding),
                          zq_hFileOpenDisk);
}

extern "C" int32_t zq_FileOpenQB(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                 int32_t len) {
  return zq_FileOpen(name, mode, access, lock, fnum, len);
}

// The command travels the same way as a file name, with the same NUL check and copy; only the
// device function differs.
extern "C" int32_t zq_FileOpenPipe(ZQSTRING* command, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                   int32_t len, const char* encoding) {
  if (fnum < 1 || fnum > kFileCount) {
    zq_hStrDelTemp(command);
    return fail(1);
  }
  return zq_hFileOpenName(zq_hFileHandle(fnum), command, mode, access, lock, len, zq_hParseEncoding(encoding),
                          zq_hFileOpenPipe);
}

namespace {

// Common path of the named devices. A null open function is passed on and becomes error 1 in
// zq_hFileOpenCore, after the name was released.
int32_t openDevice(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                   const char* encoding, RtDevOpenFn open) {
  if (fnum < 1 || fnum > kFileCount) {
    zq_hStrDelTemp(name);
    return fail(1);
  }
  return zq_hFileOpenName(zq_hFileHandle(fnum), name, mode, access, lock, len, zq_hParseEncoding(encoding), open);
}

}  // namespace

extern "C" int32_t zq_FileOpenCons(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                   int32_t len, const char* encoding) {
  return openDevice(name, mode, access, lock, fnum, len, encoding, zq_hFileOpenCons);
}

extern "C" int32_t zq_FileOpenScrn(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                   int32_t len, const char* encoding) {
  return openDevice(name, mode, access, lock, fnum, len, encoding, zq_hFileOpenCons);
}

extern "C" int32_t zq_FileOpenErr(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                  int32_t len, const char* encoding) {
  return openDevice(name, mode, access, lock, fnum, len, encoding, zq_hFileOpenErr);
}

// Printer and serial ports do not exist here: illegal function call.
extern "C" int32_t zq_FileOpenLpt(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                  int32_t len, const char* encoding) {
  return openDevice(name, mode, access, lock, fnum, len, encoding, nullptr);
}

extern "C" int32_t zq_FileOpenCom(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum,
                                  int32_t len, const char* encoding) {
  return openDevice(name, mode, access, lock, fnum, len, encoding, nullptr);
}

namespace {

// The upper-cased text of a descriptor with its blanks trimmed, bounded.
void keyword(ZQSTRING* s, char* out, size_t room) {
  // Only a to z are changed, and blanks inside the text stay, so " read write " becomes "READ
  // WRITE" while two blanks in the middle match no keyword. The string is released here, so the
  // caller must not use it again.
  size_t length;
  const char* text = zq_hStrArgText(s, -1, &length);
  while (length > 0 && *text == ' ') {
    ++text;
    --length;
  }
  while (length > 0 && text[length - 1] == ' ')
    --length;
  // One place is kept for the terminator. Text that does not fit is turned into something no table
  // contains, so a cut word cannot match by accident.
  size_t n = 0;
  for (; n < length && n + 1 < room; ++n)
    out[n] = (char)(text[n] >= 'a' && text[n] <= 'z' ? text[n] - 32 : text[n]);
  out[n] = 0;
  if (n < length)
    out[0] = '?';  // too long to be a keyword
  zq_hStrDelTemp(s);
}

}  // namespace

// OPEN mode$, #n, name$ [, len]: the classic short form, "I", "O", "A", "B"
// or "R" for the mode, with access and lock as words.
extern "C" int32_t zq_FileOpenShort(ZQSTRING* mode, int32_t fnum, ZQSTRING* name, int32_t len, ZQSTRING* access,
                                    ZQSTRING* lock) {
  // The longest keyword, "LOCK READ WRITE", has 15 characters and just fits with its terminator. A
  // longer keyword needs a bigger buffer.
  char modeText[8], accessText[16], lockText[16];
  keyword(mode, modeText, sizeof modeText);
  keyword(access, accessText, sizeof accessText);
  keyword(lock, lockText, sizeof lockText);
  // The position of the letter is the mode number passed on: B is 0, R 1, I 2, O 3 and A 4. The
  // order must therefore agree with the file mode constants.
  static const char kModes[] = "BRIOA";
  // The first test is needed because strchr also finds the terminator: an empty mode would
  // otherwise count as position 5.
  const char* found = modeText[0] && !modeText[1] ? strchr(kModes, modeText[0]) : nullptr;
  struct Word {
    const char* text;
    uint32_t value;
  };
  // The empty word stands for a clause that was left out. A text that matches no entry leaves the
  // value at -1, which is refused below.
  static const Word kAccess[] = {{"", 0}, {"READ", 1}, {"WRITE", 2}, {"READ WRITE", 3}};
  static const Word kLock[] = {{"", 0}, {"SHARED", 0}, {"LOCK READ", 1}, {"LOCK WRITE", 2}, {"LOCK READ WRITE", 3}};
  int accessValue = -1, lockValue = -1;
  for (const Word& word : kAccess)
    if (strcmp(word.text, accessText) == 0)
      accessValue = (int)word.value;
  for (const Word& word : kLock)
    if (strcmp(word.text, lockText) == 0)
      lockValue = (int)word.value;
  // The other three strings were released by keyword, so only the name is left to release here. On
  // success zq_FileOpen does it.
  if (!found || accessValue < 0 || lockValue < 0) {
    zq_hStrDelTemp(name);
    return fail(1);
  }
  return zq_FileOpen(name, (uint32_t)(found - kModes), (uint32_t)accessValue, (uint32_t)lockValue, fnum, len);
}

// Clearing the handle takes away its hooks, which is what zq_FileFree looks at to find a free
// number. The result of the device's close is still reported.
int32_t zq_hFileCloseHandle(RtFileHandle* handle) {
  TableLock table;
  if (!zq_hFileIsOpen(handle))
    return fail(1);
  // The number is free again even when the final flush failed.
  int32_t result = handle->hooks->close ? handle->hooks->close(handle) : 0;
  *handle = RtFileHandle{};
  return fail(result);
}

extern "C" int32_t zq_FileClose(int32_t fnum) {
  // Number 0 is the console, which CLOSE refuses to close.
  if (fnum == 0)
    return fail(1);
  return zq_hFileCloseHandle(zq_hFileHandle(fnum));
}

// Closes the numbered files only; the console and the reserved handle stay as they are. A second
// call returns at once until another open sets the flag. The results of the single closes are
// dropped.
extern "C" void zq_hFileCloseAllHandles(void) {
  TableLock table;
  if (!zq_hContext.anyFileOpened)
    return;
  // Closing a pipe waits for its command: what we printed comes first.
  zq_hConsoleFlush();
  // Cleared before the loop, so a call that comes back here from a close operation finds nothing
  // to do.
  zq_hContext.anyFileOpened = 0;
  for (RtFileHandle& handle : zq_hContext.fileHandles)
    if (handle.hooks && handle.hooks->close)
      handle.hooks->close(&handle);
  memset(zq_hContext.fileHandles, 0, sizeof zq_hContext.fileHandles);
}

// Writes out buffered output, console first, and leaves the files open. Devices without a flush
// operation are passed over.
void zq_hFileFlushAll() {
  RtSignalHold hold;
  zq_hConsoleFlush();
  if (!zq_hContext.anyFileOpened)
    return;
  for (RtFileHandle& handle : zq_hContext.fileHandles)
    if (handle.hooks && handle.hooks->flush)
      handle.hooks->flush(&handle);
}

extern "C" int32_t zq_FileCloseAll(void) {
  zq_hFileCloseAllHandles();
  return fail(0);
}

extern "C" void zq_FileReset(void) {
  zq_FileCloseAll();
}

extern "C" void zq_FileResetEx(int32_t streamno) {
  // RESET of a standard stream: forget its end-of-file and error state.
  if (streamno == 0)
    clearerr(stdin);
  else
    zq_hConsoleFlush();
}

// Gives the lowest number that is neither open nor reserved by another thread, or 0 when there is
// none. With #1 open and #2 reserved elsewhere the answer is 3. The thread's own reservation does
// not count against it.
extern "C" int32_t zq_FileFree(void) {
  TableLock table;
  for (int i = 0; i < kFileCount; ++i)
    if (!zq_hContext.fileHandles[i].hooks && !reservedElsewhere(i)) {
      reserve(i);
      return i + 1;
    }
  return 0;
}

int32_t zq_hFileEofCore(RtFileHandle* handle) {
  RtHandleLock locked(handle);
  // A closed file or a device without the operation reports the end, so a loop that reads until
  // EOF stops.
  if (!zq_hFileIsOpen(handle) || !handle->hooks->eof)
    return -1;
  // Bytes put back can still be read, even if the device itself is at its end.
  if (handle->putBackLength)
    return 0;
  return handle->hooks->eof(handle);
}

extern "C" int32_t zq_FileEof(int32_t fnum) {
  return zq_hFileEofCore(zq_hFileHandle(fnum));
}

// Positions count from 1, in bytes or, for random files, in records. Record 3 with length 128
// becomes offset (3 - 1) * 128 = 256.
int32_t zq_hFileSeekCore(RtFileHandle* handle, int64_t pos) {
  RtHandleLock locked(handle);
  if (!zq_hFileIsOpen(handle))
    return fail(1);
  // Pending bytes belong to the old position; if they stayed, the next read would return them
  // instead of the data at the new one.
  handle->putBackLength = 0;
  int64_t offset = pos - 1;
  // A record number whose byte position does not fit must not wrap onto an
  // earlier record.
  if (handle->mode == RtFileModeRandom && __builtin_mul_overflow(offset, (int64_t)handle->recordLength, &offset))
    return fail(1);
  if (!handle->hooks->seek)
    return fail(1);
  return fail(handle->hooks->seek(handle, offset, SEEK_SET));
}

extern "C" int32_t zq_FileSeek(int32_t fnum, int32_t pos) {
  return zq_hFileSeekCore(zq_hFileHandle(fnum), pos);
}

extern "C" int32_t zq_FileSeekLarge(int32_t fnum, int64_t pos) {
  return zq_hFileSeekCore(zq_hFileHandle(fnum), pos);
}

// The counterpart of zq_hFileSeekCore, so its result can be passed back to it. Offset 256 with
// record length 128 is record 3. The value 0 is free to mean failure because real positions start
// at 1.
int64_t zq_hFileTellCore(RtFileHandle* handle) {
  RtHandleLock locked(handle);
  if (!zq_hFileIsOpen(handle) || !handle->hooks->tell)
    return 0;
  int64_t pos;
  if (handle->hooks->tell(handle, &pos) != 0 || pos == -1)
    return 0;
  // The program has these bytes still ahead of it, though the device has passed them: at device
  // offset 10 with 2 bytes put back the position is 9.
  pos -= (int64_t)handle->putBackLength;
  if (handle->mode == RtFileModeRandom)
    return pos / handle->recordLength + 1;
  return pos + 1;
}

namespace {

// SEEK() and LOF() of a file that has no positions report it.
bool positioned(RtFileHandle* handle) {
  // Only an open file without positions sets error 1; a closed number is left without a report
  // here. The callers ignore the result and want just the recorded error.
  bool yes = zq_hFileIsOpen(handle) && handle->hooks->seek && handle->hooks->tell;
  if (!yes && zq_hFileIsOpen(handle))
    fail(1);
  return yes;
}

}  // namespace

extern "C" int64_t zq_FileTell(int32_t fnum) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  positioned(handle);
  return zq_hFileTellCore(handle);
}

extern "C" int64_t zq_FileLocation(int32_t fnum) {
  // LOC: the position of the last byte (or record) read or written.
  int64_t pos = zq_hFileTellCore(zq_hFileHandle(fnum));
  // Tell names the next byte, so after 3 bytes it gives 4 and LOC gives 3. A failed tell gives 0
  // and stays 0.
  return pos > 0 ? pos - 1 : 0;
}

// Measures by seeking to the end and back, all under the handle's lock, so other threads using
// that lock do not see the moved position. It calls the device directly because zq_hFileSeekCore
// would drop the put-back bytes.
int64_t zq_hFileSizeCore(RtFileHandle* handle) {
  RtHandleLock locked(handle);
  if (!zq_hFileIsOpen(handle) || !handle->hooks->seek || !handle->hooks->tell)
    return 0;
  int64_t here, size;
  if (handle->hooks->tell(handle, &here) != 0)
    return 0;
  if (handle->hooks->seek(handle, 0, SEEK_END) != 0)
    return 0;
  if (handle->hooks->tell(handle, &size) != 0)
    size = 0;
  handle->hooks->seek(handle, here, SEEK_SET);
  return size;
}

extern "C" int64_t zq_FileSize(int32_t fnum) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  positioned(handle);
  return zq_hFileSizeCore(handle);
}

// All GET forms end here. Position 0 means to go on from the current place and a negative one is
// refused. Put-back bytes are delivered first and the device supplies the rest. The count in got
// is set even when an error is returned, so a caller can tell how much of dst is filled.
int32_t zq_hFileGetCore(RtFileHandle* handle, int64_t pos, void* dst, size_t count, size_t* got, bool records) {
  RtHandleLock locked(handle);
  if (got)
    *got = 0;
  if (!zq_hFileIsOpen(handle) || pos < 0)
    return fail(1);
  int32_t error = 0;
  if (pos > 0)
    error = zq_hFileSeekCore(handle, pos);
  uint8_t* out = (uint8_t*)dst;
  // After a seek nothing is pending any more, so these bytes appear only in a read that continues
  // from the current place.
  size_t delivered = takePutBack(handle, out, count);
  size_t remaining = count - delivered;
  if (remaining > 0 && error == 0) {
    if (!handle->hooks->read) {
      error = 1;
    } else {
      // In and out: the device gets the number of bytes wanted and replaces it with the number
      // read.
      size_t n = remaining;
      error = handle->hooks->read(handle, out + delivered, &n);
      delivered += n;
    }
  }
  int32_t reclen = handle->recordLength;
  // A random file moves on by whole records, whatever was read. With length 128 and a 100-byte
  // variable, 100 bytes are delivered, the remaining 28 are skipped and error 3 is returned,
  // although the data is in place.
  if (records && error == 0 && handle->mode == RtFileModeRandom && reclen != 0 && handle->hooks->seek) {
    if (count != (size_t)reclen)
      error = 3;
    // The outer remainder turns a full 128 into 0, so a read that ends exactly on a record
    // boundary, or delivers nothing, skips nothing.
    size_t skip = ((size_t)reclen - delivered % (size_t)reclen) % (size_t)reclen;
    if (skip > 0) {
      size_t unit = handle->encoding == RtFileEncodingAscii ? 1 : 2;
      size_t pending = (size_t)handle->putBackLength / unit;
      // Pending bytes come before the device position, so they are used for the skip first. With
      // 28 to skip and 5 pending, the 5 are dropped and the device moves by 23.
      size_t dropped = skip < pending ? skip : pending;
      memmove(handle->putBack, handle->putBack + dropped * unit, sizeof handle->putBack - dropped * unit);
      handle->putBackLength -= dropped * unit;
      skip -= dropped;
      if (skip > 0)
        handle->hooks->seek(handle, (int64_t)skip, SEEK_CUR);
    }
  }
  if (got)
    *got = delivered;
  return fail(error);
}

int32_t zq_hFileGetNum(int32_t fnum, int64_t pos, void* dst, size_t count, bool records) {
  return zq_hFileGetCore(zq_hFileHandle(fnum), pos, dst, count, nullptr, records);
}

int32_t zq_hFilePutNum(int32_t fnum, int64_t pos, const void* src, size_t count, bool records, bool text) {
  return zq_hFilePutCore(zq_hFileHandle(fnum), pos, src, count, records, text);
}

int32_t zq_hFilePutBackNum(int32_t fnum, const void* bytes, size_t count) {
  return zq_hFilePutBack(zq_hFileHandle(fnum), bytes, count);
}

extern "C" int32_t zq_FileGet(int32_t fnum, int32_t pos, void* dst, size_t count) {
  return zq_hFileGetCore(zq_hFileHandle(fnum), pos, dst, count, nullptr, true);
}

extern "C" int32_t zq_FileGetLarge(int32_t fnum, int64_t pos, void* dst, size_t count) {
  return zq_hFileGetCore(zq_hFileHandle(fnum), pos, dst, count, nullptr, true);
}

extern "C" int32_t zq_FileGetIOB(int32_t fnum, int32_t pos, void* dst, size_t count, size_t* got) {
  return zq_hFileGetCore(zq_hFileHandle(fnum), pos, dst, count, got, true);
}

extern "C" int32_t zq_FileGetLargeIOB(int32_t fnum, int64_t pos, void* dst, size_t count, size_t* got) {
  return zq_hFileGetCore(zq_hFileHandle(fnum), pos, dst, count, got, true);
}

namespace {

// The number of bytes to read comes from the target. A descriptor (-1) is filled to its present
// length, a plain string (0) to its present strlen, and a buffer of N bytes gets at most N - 1,
// leaving room for the terminator.
int32_t getStrCore(RtFileHandle* handle, int64_t pos, void* dst, intptr_t size, size_t* got) {
  if (got)
    *got = 0;
  int32_t result;
  char* buffer = nullptr;
  size_t count = 0;
  if (dst) {
    if (size == -1) {
      ZQSTRING* str = (ZQSTRING*)dst;
      buffer = str->data;
      count = zq_hStrLength(str);
    } else if (size == 0) {
      buffer = (char*)dst;
      count = strlen(buffer);
    } else {
      buffer = (char*)dst;
      count = (size_t)size - 1;
    }
  }
  // An empty target gives no length to read and is an error, not a read of nothing.
  if (!zq_hFileIsOpen(handle) || !buffer || count == 0) {
    result = fail(1);
  } else {
    size_t delivered = 0;
    result = zq_hFileGetCore(handle, pos, buffer, count, &delivered, true);
    // A short read ends the text early, but a descriptor keeps its length; the caller learns the
    // real count through got.
    buffer[delivered] = 0;
    if (got)
      *got = delivered;
  }
  // Released only now because the buffer points into the string, and on the error path as well.
  if (size == -1 && dst)
    zq_hStrDelTemp((ZQSTRING*)dst);
  return result;
}

// The room is given in wide characters with the terminator included, and 0 means the present
// text's length. The file's bytes are copied as they are, without conversion, and got counts
// bytes, not characters. On an error got stays 0 and no terminator is written.
int32_t getWstrCore(RtFileHandle* handle, int64_t pos, wchar_t* dst, intptr_t chars, size_t* got) {
  if (got)
    *got = 0;
  if (!zq_hFileIsOpen(handle) || !dst || chars < 0)
    return fail(1);
  if (chars == 0)
    chars = (intptr_t)wcslen(dst) + 1;
  if (chars <= 1)
    return fail(1);
  size_t delivered = 0;
  int32_t error =
      zq_hFileGetCore(handle, pos, dst, sizeof(wchar_t) * (size_t)(chars - 1), &delivered, true);
  if (error != 0)
    return error;
  if (got)
    *got = delivered;
  // Rounded up, so a last character read only in part is kept: 6 bytes with a 4-byte wchar_t put
  // the terminator at index 2.
  dst[(delivered + sizeof(wchar_t) - 1) / sizeof(wchar_t)] = 0;
  return fail(0);
}

}  // namespace

extern "C" int32_t zq_FileGetStr(int32_t fnum, int32_t pos, void* dst, intptr_t dstSize) {
  return getStrCore(zq_hFileHandle(fnum), pos, dst, dstSize, nullptr);
}

extern "C" int32_t zq_FileGetStrLarge(int32_t fnum, int64_t pos, void* dst, intptr_t dstSize) {
  return getStrCore(zq_hFileHandle(fnum), pos, dst, dstSize, nullptr);
}

// The forms with a got argument differ from the others only in handing back the byte count; a
// 32-bit position is simply widened.
extern "C" int32_t zq_FileGetStrIOB(int32_t fnum, int32_t pos, void* dst, intptr_t dstSize, size_t* got) {
  return getStrCore(zq_hFileHandle(fnum), pos, dst, dstSize, got);
}

extern "C" int32_t zq_FileGetStrLargeIOB(int32_t fnum, int64_t pos, void* dst, intptr_t dstSize, size_t* got) {
  return getStrCore(zq_hFileHandle(fnum), pos, dst, dstSize, got);
}

extern "C" int32_t zq_FileGetWstr(int32_t fnum, int32_t pos, wchar_t* dst, intptr_t chars) {
  return getWstrCore(zq_hFileHandle(fnum), pos, dst, chars, nullptr);
}

extern "C" int32_t zq_FileGetWstrLarge(int32_t fnum, int64_t pos, wchar_t* dst, intptr_t chars) {
  return getWstrCore(zq_hFileHandle(fnum), pos, dst, chars, nullptr);
}

extern "C" int32_t zq_FileGetWstrIOB(int32_t fnum, int32_t pos, wchar_t* dst, intptr_t chars, size_t* got) {
  return getWstrCore(zq_hFileHandle(fnum), pos, dst, chars, got);
}

extern "C" int32_t zq_FileGetWstrLargeIOB(int32_t fnum, int64_t pos, wchar_t* dst, intptr_t chars, size_t* got) {
  return getWstrCore(zq_hFileHandle(fnum), pos, dst, chars, got);
}

// All PUT forms end here. The size check comes before the seek and the write, so a refused PUT
// changes neither the file nor the put-back bytes. The text flag asks for the print column to be
// kept up to date, which raw data does not need.
int32_t zq_hFilePutCore(RtFileHandle* handle, int64_t pos, const void* src, size_t count, bool records, bool text) {
  RtHandleLock locked(handle);
  if (!zq_hFileIsOpen(handle) || pos < 0)
    return fail(1);
  int32_t reclen = handle->recordLength;
  bool recordRule = records && handle->mode == RtFileModeRandom && reclen != 0 && handle->hooks->seek;
  // More than a record would overwrite the records after it: nothing is written.
  if (recordRule && count > (size_t)reclen)
    return fail(3);
  handle->putBackLength = 0;
  int32_t error = 0;
  if (pos > 0)
    error = zq_hFileSeekCore(handle, pos);
  if (error == 0)
    error = handle->hooks->write ? handle->hooks->write(handle, src, count) : 1;
  // A short record is written and the rest of it is passed over unwritten. 100 bytes into a record
  // of 128 move the position on by another 28 and still return error 3.
  if (recordRule && error == 0) {
    if (count != (size_t)reclen)
      error = 3;
    size_t pad = ((size_t)reclen - count % (size_t)reclen) % (size_t)reclen;
    if (pad > 0)
      handle->hooks->seek(handle, (int64_t)pad, SEEK_CUR);
  }
  if (!text || error != 0)
    return fail(error);
  // The column is kept at the end of the chain, so handles redirected to the same output share one
  // column.
  RtFileHandle* target = lastOfChain(handle);
  const uint8_t* bytes = (const uint8_t*)src;
  // Searches backwards for the last line break; i ends just behind it. For "ab", a line feed and
  // "cde" i is 3 of 6, so the column is 3. Without a break i is 0 and the whole length is added to
  // the old column.
  size_t i = count;
  while (i > 0 && bytes[i - 1] != '\r' && bytes[i - 1] != '\n')
    --i;
  if (i > 0)
    target->column = (int32_t)(count - i);
  else
    target->column += (int32_t)count;
  // Output that passes the width goes on in the next line: column 85 at width 80 is 5. Width 0
  // means no limit and would divide by zero.
  if (target->width != 0)
    target->column = (int32_t)((uint32_t)target->column % (uint32_t)target->width);
  return fail(0);
}

extern "C" int32_t zq_FilePut(int32_t fnum, int32_t pos, const void* src, size_t count) {
  return zq_hFilePutCore(zq_hFileHandle(fnum), pos, src, count, true, false);
}

extern "C" int32_t zq_FilePutLarge(int32_t fnum, int64_t pos, const void* src, size_t count) {
  return zq_hFilePutCore(zq_hFileHandle(fnum), pos, src, count, true, false);
}

namespace {

// A size above 0 is a fixed buffer, written in full except for its last byte even if a NUL comes
// earlier. Size 0 is a zero-terminated text and -1 a descriptor, which is released after the
// write.
int32_t putStrCore(RtFileHandle* handle, int64_t pos, void* src, intptr_t size) {
  const char* text = nullptr;
  size_t length = 0;
  if (src) {
    if (size > 0) {
      text = (const char*)src;
      length = (size_t)size - 1;
    } else {
      text = zq_hStrArgText(src, size, &length);
    }
  }
  int32_t result;
  // Nothing to write counts as success, and the handle is not looked at.
  if (!text || length == 0)
    result = fail(0);
  else
    result = zq_hFilePutCore(handle, pos, text, length, true, true);
  if (size == -1 && src)
    zq_hStrDelTemp((ZQSTRING*)src);
  return result;
}

}  // namespace

extern "C" int32_t zq_FilePutStr(int32_t fnum, int32_t pos, void* src, intptr_t srcSize) {
  return putStrCore(zq_hFileHandle(fnum), pos, src, srcSize);
}

extern "C" int32_t zq_FilePutStrLarge(int32_t fnum, int64_t pos, void* src, intptr_t srcSize) {
  return putStrCore(zq_hFileHandle(fnum), pos, src, srcSize);
}

extern "C" int32_t zq_FilePutArray(int32_t fnum, int32_t pos, ZQARRAY* array) {
  // An array without memory has nothing to write, so PUT succeeds, whereas GET into such an array
  // is an error.
  if (!array || !array->ptr)
    return fail(0);
  return zq_hFilePutCore(zq_hFileHandle(fnum), pos, array->ptr, array->size, true, false);
}

extern "C" int32_t zq_FilePutArrayLarge(int32_t fnum, int64_t pos, ZQARRAY* array) {
  if (!array || !array->ptr)
    return fail(0);
  return zq_hFilePutCore(zq_hFileHandle(fnum), pos, array->ptr, array->size, true, false);
}

// The other three array reads call this one. The whole array is read as one block, so in a random
// file its size is measured against the record length.
extern "C" int32_t zq_FileGetArrayLargeIOB(int32_t fnum, int64_t pos, ZQARRAY* array, size_t* got) {
  if (got)
    *got = 0;
  if (!array || !array->ptr)
    return fail(1);
  return zq_hFileGetCore(zq_hFileHandle(fnum), pos, array->ptr, array->size, got, true);
}

extern "C" int32_t zq_FileGetArray(int32_t fnum, int32_t pos, ZQARRAY* array) {
  return zq_FileGetArrayLargeIOB(fnum, pos, array, nullptr);
}

extern "C" int32_t zq_FileGetArrayLarge(int32_t fnum, int64_t pos, ZQARRAY* array) {
  return zq_FileGetArrayLargeIOB(fnum, pos, array, nullptr);
}

extern "C" int32_t zq_FileGetArrayIOB(int32_t fnum, int32_t pos, ZQARRAY* array, size_t* got) {
  return zq_FileGetArrayLargeIOB(fnum, pos, array, got);
}

// New bytes go in front of those already pending: with "c" pending, putting back "ab" makes the
// next read deliver "abc". If they do not fit, error 3 is returned and the pending bytes stay
// unchanged.
int32_t zq_hFilePutBack(RtFileHandle* handle, const void* bytes, size_t count) {
  RtHandleLock locked(handle);
  if (!zq_hFileIsOpen(handle))
    return fail(1);
  size_t unit = handle->encoding == RtFileEncodingAscii ? 1 : 2;
  size_t space = count * unit;
  if (handle->putBackLength + space > sizeof handle->putBack)
    return fail(3);
  // The old bytes must move before the new ones are stored, or they would be overwritten.
  memmove(handle->putBack + space, handle->putBack, (size_t)handle->putBackLength);
  const uint8_t* in = (const uint8_t*)bytes;
  for (size_t i = 0; i < count; ++i) {
    if (unit == 1) {
      handle->putBack[i] = in[i];
    } else {
      // A 16-bit unit made from the byte widened with its sign.
      uint16_t wide = (uint16_t)(int16_t)(int8_t)in[i];
      // Byte E9 hex is stored as FFE9 in the host's byte order. On a little-endian host the first
      // byte is the original one, which takePutBack delivers.
      memcpy(handle->putBack + 2 * i, &wide, 2);
    }
  }
  handle->putBackLength += space;
  return fail(0);
}

namespace {

// Turns a range of bytes or records, counted from 1, into offset and length. Records 3 to 4 with
// length 128 become offset 256 and length 256.
int32_t lockRange(int32_t fnum, int64_t first, int64_t last, bool unlock) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (!zq_hFileIsOpen(handle) || first < 1)
    return fail(1);
  // A last value below the first, such as 0, locks just the one byte or record.
  if (last < first)
    last = first;
  int64_t unit = handle->mode == RtFileModeRandom ? handle->recordLength : 1;
  RtLockFn op = unlock ? handle->hooks->unlock : handle->hooks->lock;
  int64_t offset, length;
  // With first at least 1 the differences cannot overflow, but the products can, and a wrapped
  // value would lock the wrong range.
  if (!op || __builtin_mul_overflow(first - 1, unit, &offset) || __builtin_mul_overflow(last - first + 1, unit, &length))
    return fail(1);
  return fail(op(handle, offset, length));
}

}  // namespace

extern "C" int32_t zq_FileLock(int32_t fnum, uint32_t first, uint32_t last) {
  return lockRange(fnum, first, last, false);
}

extern "C" int32_t zq_FileLockLarge(int32_t fnum, int64_t first, int64_t last) {
  return lockRange(fnum, first, last, false);
}

extern "C" int32_t zq_FileUnlock(int32_t fnum, uint32_t first, uint32_t last) {
  return lockRange(fnum, first, last, true);
}

extern "C" int32_t zq_FileUnlockLarge(int32_t fnum, int64_t first, int64_t last) {
  return lockRange(fnum, first, last, true);
}

extern "C" int32_t zq_FileKill(ZQSTRING* name) {
  if (zq_hStrHasNul(name)) {
    zq_hStrDelTemp(name);
    return fail(1);
  }
  size_t length;
  const char* text = zq_hStrArgText(name, -1, &length);
  // An empty name removes nothing and is not an error.
  if (!text || length == 0) {
    zq_hStrDelTemp(name);
    return fail(0);
  }
  int status = remove(text);
  // Saved before the string is released, since that call may change errno.
  int code = errno;
  zq_hStrDelTemp(name);
  if (status == 0)
    return fail(0);
  // Indexed by errno - 1: errno 2 becomes runtime error 2, file not found, and errno 1 becomes 8,
  // no privileges. Values outside 1 to 13 give 1.
  static const int32_t kErrnoMap[13] = {8, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
  return fail(code >= 1 && code <= 13 ? kErrnoMap[code - 1] : 1);
}

// NAME: the C library's rename answers -1 on failure; programs need the
// runtime's error number, as KILL gives it.
extern "C" int32_t zq_rename(ZQSTRING* oldName, ZQSTRING* newName) {
  // Stays 1 when either name contains a NUL, so that rename is not called with a shortened name.
  int32_t result = 1;
  if (!zq_hStrHasNul(oldName) && !zq_hStrHasNul(newName)) {
    size_t oldLength, newLength;
    const char* oldText = zq_hStrArgText(oldName, -1, &oldLength);
    const char* newText = zq_hStrArgText(newName, -1, &newLength);
    // An empty descriptor may give a null pointer, which rename must not get; the empty string
    // lets it fail in the normal way.
    if (rename(oldLength ? oldText : "", newLength ? newText : "") == 0) {
      result = 0;
    } else {
      int code = errno;
      static const int32_t kErrnoMap[13] = {8, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
      result = code >= 1 && code <= 13 ? kErrnoMap[code - 1] : 1;
    }
  }
  // Both names are released here on every path, after errno has been read.
  zq_hStrDelTemp(oldName);
  zq_hStrDelTemp(newName);
  return fail(result);
}

// Returns 0 for an empty file and for a failure alike; the current error, 0 or 1, tells them
// apart.
extern "C" int64_t zq_hFileLenByName(const char* name) {
  FILE* stream = name ? fopen(name, "rb" ZQ_NOINHERIT) : nullptr;
  if (!stream) {
    fail(1);
    return 0;
  }
  int64_t length = -1;
  struct stat info;
  // Some systems let a directory be opened for reading, and its end position would not be a file
  // length. It keeps the -1 and is reported as an error, as are a failed seek or tell.
  bool directory = fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode);
  if (!directory && fseeko(stream, 0, SEEK_END) == 0)
    length = ftello(stream);
  fclose(stream);
  if (length < 0) {
    fail(1);
    return 0;
  }
  fail(0);
  return length;
}
