// Internal interface of the runtime's I/O half: the device operation table
// behind every file handle (the handle record itself lives in rt.h, in the
// runtime context) and the helpers that the file, device, console, PRINT and
// INPUT sources share. A handle is open exactly when its hooks pointer is set.
#ifndef RT_IO_H
#define RT_IO_H

#include "rt.h"

#include <stdint.h>
#include <stdio.h>

// The fopen mode letter that keeps a stream from child processes.
#ifdef _WIN32
#define ZQ_NOINHERIT "N"
#else
#define ZQ_NOINHERIT "e"
#endif

enum RtFileMode : int32_t {
  RtFileModeBinary = 0,
  RtFileModeRandom = 1,
  RtFileModeInput = 2,
  RtFileModeOutput = 3,
  RtFileModeAppend = 4,
};

enum RtFileAccess : int32_t {
  RtFileAccessAny = 0,
  RtFileAccessRead = 1,
  RtFileAccessWrite = 2,
  RtFileAccessReadWrite = 3,
};

enum RtFileEncoding : int32_t {
  RtFileEncodingAscii = 0,
  RtFileEncodingUtf8 = 1,
  RtFileEncodingUtf16 = 2,
  RtFileEncodingUtf32 = 3,
};

enum RtDeviceKind : int32_t {
  RtDeviceDiskCon = 1,
  RtDevicePipe = 3,
  RtDeviceFile = 4,
};

using RtEofFn = int32_t (*)(RtFileHandle*);
using RtCloseFn = int32_t (*)(RtFileHandle*);
using RtSeekFn = int32_t (*)(RtFileHandle*, int64_t offset, int32_t origin);
using RtTellFn = int32_t (*)(RtFileHandle*, int64_t* pos);
using RtReadFn = int32_t (*)(RtFileHandle*, void* dst, size_t* count);
using RtReadWstrFn = int32_t (*)(RtFileHandle*, wchar_t* dst, size_t* count);
using RtWriteFn = int32_t (*)(RtFileHandle*, const void* src, size_t count);
using RtWriteWstrFn = int32_t (*)(RtFileHandle*, const wchar_t* src, size_t count);
using RtLockFn = int32_t (*)(RtFileHandle*, int64_t offset, int64_t length);
using RtReadLineFn = int32_t (*)(RtFileHandle*, ZQSTRING* dst);
using RtReadLineWstrFn = int32_t (*)(RtFileHandle*, wchar_t* dst, intptr_t chars);
using RtFlushFn = int32_t (*)(RtFileHandle*);

struct RtFileHooks {
  RtEofFn eof;
  RtCloseFn close;
  RtSeekFn seek;
  RtTellFn tell;
  RtReadFn read;
  RtReadWstrFn readWstr;
  RtWriteFn write;
  RtWriteWstrFn writeWstr;
  RtLockFn lock;
  RtLockFn unlock;
  RtReadLineFn readLine;
  RtReadLineWstrFn readLineWstr;
  void* reserved;
  RtFlushFn flush;
};

// Device open operation: installs hooks and stream, may adjust access and
// measure sizeAtOpen.
using RtDevOpenFn = int32_t (*)(RtFileHandle*, const char* name, size_t length);

// The file numbers: 0 the console, -1 reserved, 1..255 files.
RtFileHandle* zq_hFileHandle(int32_t fnum);
RtFileHandle* zq_hConsoleHandle();
inline bool zq_hFileIsOpen(const RtFileHandle* handle) {
  return handle && handle->hooks;
}

// The file's own state (its column, its put-back bytes, the position its
// operations rely on) changes under the file's lock in the multithreaded
// library; the lock is recursive, and nothing is locked without threads.
struct RtHandleLock {
  explicit RtHandleLock(RtFileHandle* handle);
  ~RtHandleLock();
  RtHandleLock(const RtHandleLock&) = delete;
  RtHandleLock& operator=(const RtHandleLock&) = delete;
  RtSignalHold hold;  // first in, last out: the lock is free when a held signal ends the program
  int index;  // -1: no lock taken
};

// Length of a descriptor without its temporary flag.
inline size_t zq_hStrLength(const ZQSTRING* s) {
  return s ? (size_t)ZQ_STRLEN(s) : 0;
}

// Text and length of a string argument under the size convention.
const char* zq_hStrArgText(const void* s, intptr_t size, size_t* length);

// File-number cores (rt_file.cpp).
int32_t zq_hFileOpenCore(RtFileHandle* handle, const char* name, size_t length, uint32_t mode, uint32_t access,
                         uint32_t lock, int32_t recordLength, uint32_t encoding, RtDevOpenFn open);
int32_t zq_hFileOpenName(RtFileHandle* handle, ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock,
                         int32_t recordLength, uint32_t encoding, RtDevOpenFn open);
int32_t zq_hFileOpenOnHandle(RtFileHandle* handle, ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock,
                             int32_t recordLength);
int32_t zq_hFileCloseHandle(RtFileHandle* handle);
// Writes out what the console and every open file hold, before a child runs.
void zq_hFileFlushAll();
// A program's path cut in place to its directory at the last separator; a
// root keeps it ("/", or a drive's letter, ":" and a backslash). False when
// the path holds no separator.
bool zq_hCutToDir(char* path, char separator);
int32_t zq_hFileEofCore(RtFileHandle* handle);
int32_t zq_hFileGetCore(RtFileHandle* handle, int64_t pos, void* dst, size_t count, size_t* got, bool records);
int32_t zq_hFilePutCore(RtFileHandle* handle, int64_t pos, const void* src, size_t count, bool records, bool text);
int32_t zq_hFilePutBack(RtFileHandle* handle, const void* bytes, size_t count);
int32_t zq_hFileGetNum(int32_t fnum, int64_t pos, void* dst, size_t count, bool records);
int32_t zq_hFilePutNum(int32_t fnum, int64_t pos, const void* src, size_t count, bool records, bool text);
int32_t zq_hFilePutBackNum(int32_t fnum, const void* bytes, size_t count);
int32_t zq_hFileSeekCore(RtFileHandle* handle, int64_t pos);
int64_t zq_hFileTellCore(RtFileHandle* handle);
int64_t zq_hFileSizeCore(RtFileHandle* handle);

// Devices (rt_dev.cpp).
int32_t zq_hFileOpenDisk(RtFileHandle* handle, const char* name, size_t length);
int32_t zq_hFileOpenPipe(RtFileHandle* handle, const char* command, size_t length);
int32_t zq_hFileOpenCons(RtFileHandle* handle, const char* name, size_t length);
int32_t zq_hFileOpenErr(RtFileHandle* handle, const char* name, size_t length);
uint32_t zq_hParseEncoding(const char* text);
int32_t zq_hFileReadLineCore(FILE* stream, ZQSTRING* dst, char* (*reader)(char*, int, FILE*));

// Console and PRINT (rt_con.cpp).
void zq_hConsoleDevInit();
void zq_hConsoleDevSetWrite();
void zq_hConsolePrint(const void* bytes, size_t count, uint32_t flags);
void zq_hConsolePrintRaw(const void* bytes, size_t count, uint32_t flags);
void zq_hConsoleFlush();
void zq_hConsoleGetSize(int32_t* width, int32_t* height);
int32_t zq_hPrintRaw(RtFileHandle* handle, const void* bytes, size_t count);
bool zq_hNewlineIsLF(RtFileHandle* handle);  // a line end is the one byte "\n" there
int32_t zq_hPrintNewline(RtFileHandle* handle);  // "\n", or CR LF in a Windows file
int32_t zq_hPrintRawZ(int32_t fnum, const char* text);
int32_t zq_hPrintNextZoneNum(int32_t fnum);
void zq_hConsolePrintZ(const char* text, uint32_t flags);
void zq_hConsolePrintRawZ(const char* text, uint32_t flags);
int32_t zq_hConsoleGetX();
int32_t zq_hViewTop();
int32_t zq_hConsoleGetRow();
#ifdef _WIN32
// PRINT of wide text to the console (file number 0, not taken over by a
// hook): UTF-16 cells on a console, UTF-8 when the output is redirected;
// false for anything else.
bool zq_hConsolePrintWide(int32_t fnum, const wchar_t* text, int32_t mask);
#endif
void zq_hConsoleSetRow(int32_t row);
// What a terminal in line mode echoed of a line typed on it (and its Enter
// when lineEnd): our idea of the cursor follows as if we had written it.
void zq_hConsoleFollowEcho(const char* text, size_t count, bool lineEnd);
// Shows keys typed while the terminal's echo is off, as that echo would.
void zq_hConsoleEcho(const char* text, size_t count);
int32_t zq_hViewBottom();
void zq_hPrintSeparator(RtFileHandle* handle, int32_t mask);
// The handle PRINT and WRITE go to: null, with ERR 1, for a file number
// that is not open.
RtFileHandle* zq_hPrintTarget(int32_t fnum);
int32_t zq_hPrintNextZone(RtFileHandle* handle);
void zq_hPrintStringCore(RtFileHandle* handle, ZQSTRING* text, int32_t mask);
void zq_hViewSet(int32_t first, int32_t last);
void zq_hViewGet(int32_t* first, int32_t* last);

// Up to count keys of the keyboard (a graphics window's, or the terminal's or
// console's), read without echo and without waiting for Enter; -1 when the
// standard input is a file or a pipe (rt_scrn.cpp).
extern "C" intptr_t zq_hConsoleReadKeys(char* out, intptr_t count);
// A line typed on the terminal, read key by key so that Enter leaves the
// cursor on the line: the keys are echoed through the console writer,
// Backspace takes back a character and the line-kill key all of them, and
// the end-of-file key ends an empty line. -1 when the standard input or
// output is no terminal (or a Windows console); else 1 for a line, 0 at the
// end of the input.
extern "C" int32_t zq_hConsoleReadLineInPlace(ZQSTRING* line);

// INPUT (rt_input.cpp).
void zq_hInputContextFree(void* record);
int32_t zq_hInputNextItem(char* buffer, int32_t maximum, bool stringMode, bool* isFloat);
int32_t zq_hFileLineInputCore(RtFileHandle* handle, void* dst, intptr_t dstSize, int32_t fillRest);

// The graphics library's way into the console statements: while a graphics
// screen is open, libzqgfx points zq_hGfxHooks at its table and the keyboard,
// mouse, page, CLS, COLOR and port procedures of this library go through it.
// Without it (no graphics linked, or no screen) they keep their console
// behaviour; so do INKEY, GETKEY and the mouse while a screen has no window
// (their slots are null then).
struct RtGfxHooks {
  int32_t (*pageCopy)(int32_t from, int32_t to);
  int32_t (*pageSet)(int32_t active, int32_t visible);
  void (*cls)(int32_t mode);
  uint32_t (*color)(int32_t foreground, int32_t background, uint32_t flags);
  // -1 when no key is waiting (wait 0) ; an extended key is scancode << 8 | 255.
  int32_t (*readKey)(int32_t wait);
  // Whether a key waits to be read (it stays for the next read).
  bool (*keyWaiting)(void);
  // The text cursor of the screen (LOCATE, VIEW PRINT; 0 keeps a coordinate).
  void (*locate)(int32_t row, int32_t column);
  // A line typed in the window, echoed on the screen (null without a window).
  bool (*readLine)(ZQSTRING* line);
  // Shows bytes at the text cursor of the screen only (INPUT's echo).
  void (*echo)(const char* bytes, size_t count);
  int32_t (*multikey)(int32_t scancode);
  int32_t (*getMouse)(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clip);
  int32_t (*setMouse)(int32_t x, int32_t y, int32_t visibility, int32_t clip);
  // The classic palette and retrace ports; false for any other port.
  bool (*portOut)(uint16_t port, uint8_t value);
  bool (*portIn)(uint16_t port, int32_t* value);
  bool (*portWait)(uint16_t port, int32_t andMask, int32_t xorMask);
};
extern "C" RtGfxHooks* zq_hGfxHooks;

#endif
