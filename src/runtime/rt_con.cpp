// The console device (file number 0) and the PRINT separators. Console bytes
// go to the standard output stream unchanged; a terminal interprets BEL, BS,
// TAB, CR and LF, wraps and scrolls itself, and VIEW PRINT becomes its scroll
// region; our idea of its cursor row follows its line ends and its wraps. A
// Windows console gets the classic cell writer of the platform layer
// instead, which does all of that on the screen buffer. The console's
// column starts at 0 and follows what PRINT writes, so redirected output has
// the same print zones as a fresh terminal line.
#include "rt_io.h"
#include "platform/zq_plat.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#ifdef _WIN32
#include <wchar.h>
#include <windows.h>
#endif

namespace {

constexpr int32_t kZoneWidth = 14;
constexpr size_t kDeviceRecordSize = 20;
constexpr uint32_t kFlagForce = 8;  // write even with no bytes: flush

// Service hooks that a program may set to take the console over.
constexpr int kHookCursorX = 7;
constexpr int kHookConsoleSize = 10;
constexpr int kHookConsolePrint = 11;

struct RtConsoleState {
  int32_t viewFirst;  // first VIEW PRINT row, 0-based; -1 unset
  int32_t viewLast;   // last VIEW PRINT row, 0-based; -1 unset
  int32_t terminal;   // -1 not asked yet, 0 redirected, 1 a terminal
  int32_t row;        // 1-based cursor row as our own output moved it; 0 unknown
  bool wrapped;       // a terminal's last column was just written: the next character starts the next row
};

RtConsoleState consoleState = {-1, -1, -1, 0, false};

int32_t consoleDevWrite(RtFileHandle* handle, const void* bytes, size_t count) {
  (void)handle;
  zq_hConsolePrint(bytes, count, 0);
  return 0;
}

// Only write is filled in; it is installed when the console is first used.
RtFileHooks consoleHooks = {};

// Whether the standard output is a terminal (on Windows: a console), asked
// once.
bool onTerminal() {
  if (consoleState.terminal < 0)
    consoleState.terminal = zq_hPlatTermSize(STDOUT_FILENO, nullptr, nullptr);
  return consoleState.terminal != 0;
}

int32_t terminalHeight() {
  int32_t height;
  zq_hConsoleGetSize(nullptr, &height);
  return height;
}

// The row as our output left it; the view's top before any.
int32_t storedRow() {
  if (consoleState.row == 0)
    consoleState.row = zq_hViewTop();
  return consoleState.row;
}

// The end of an escape sequence that starts at text[i], and whether it may
// move the cursor (colours and modes, such as the cursor's visibility, do
// not).
size_t escapeEnd(const char* text, size_t count, size_t i, bool* moves) {
  *moves = true;
  if (i + 1 >= count)
    return count;
  if (text[i + 1] != '[')
    return i + 2;
  size_t end = i + 2;
  while (end < count && !((unsigned char)text[end] >= 0x40 && (unsigned char)text[end] <= 0x7E))
    ++end;
  if (end < count) {
    char final = text[end];
    *moves = final != 'm' && final != 'h' && final != 'l';
    ++end;
  }
  return end;
}

// Moves our idea of a terminal's cursor over bytes it shows, as the terminal
// moves: to the next row on LF and when a character follows one written into
// the last column, to the row's start on CR, back on BS, to the next stop on
// TAB. UTF-8 continuation bytes take no cell. Escape sequences move nothing
// here (LOCATE, CLS and VIEW PRINT set the place themselves) but end a wrap
// that waits. The console's column moves too when setColumn; a PRINT sets
// it itself after the write.
void followTerminal(const char* text, size_t count, bool setColumn) {
  RtFileHandle* console = zq_hConsoleHandle();
  int32_t width;
  zq_hConsoleGetSize(&width, nullptr);
  int32_t column = consoleState.wrapped ? width : console->column;
  if (column > width)
    column = width;
  int32_t rows = 0;
  for (size_t i = 0; i < count;) {
    unsigned char c = (unsigned char)text[i];
    if (c == 0x1B) {
      bool moves;
      i = escapeEnd(text, count, i, &moves);
      if (moves && column >= width)
        column = width - 1;
      continue;
    }
    ++i;
    if (c == '\n') {
      ++rows;
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column >= width)
        column = width - 1;
      if (column > 0)
        --column;
    } else if (c == '\t') {
      if (column < width - 1)
        column = (column / 8 + 1) * 8 < width - 1 ? (column / 8 + 1) * 8 : width - 1;
    } else if (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xC0)) {
      if (column >= width) {
        ++rows;
        column = 0;
      }
      ++column;
    }
  }
  if (rows)
    zq_hConsoleSetRow(storedRow() + rows);
  consoleState.wrapped = column >= width;
  if (setColumn)
    console->column = column >= width ? 0 : column;
}

}  // namespace

void zq_hConsoleGetSize(int32_t* width, int32_t* height) {
  auto hook = (void (*)(int32_t*, int32_t*))zq_hContext.serviceHooks[kHookConsoleSize];
  if (hook) {
    hook(width, height);
    return;
  }
  int w = 0, h = 0;
  if (!zq_hPlatTermSize(STDOUT_FILENO, &w, &h) || w <= 0 || h <= 0) {
    w = 80;
    h = 25;
  }
  if (width)
    *width = w;
  if (height)
    *height = h;
}

void zq_hConsoleDevInit() {
  RtFileHandle* console = zq_hConsoleHandle();
  if (console->hooks)
    return;
  *console = RtFileHandle{};
  console->mode = RtFileModeAppend;
  console->deviceKind = RtDeviceFile;
  console->access = RtFileAccessReadWrite;
  int32_t width;
  zq_hConsoleGetSize(&width, nullptr);
  console->width = (uint32_t)width;
  auto cursorX = (int32_t (*)())zq_hContext.serviceHooks[kHookCursorX];
  console->column = cursorX ? cursorX() - 1 : 0;
  console->stream = calloc(1, kDeviceRecordSize);
  console->hooks = &consoleHooks;
}

void zq_hConsoleDevSetWrite() {
  zq_hConsoleDevInit();
  if (!consoleHooks.write)
    consoleHooks.write = consoleDevWrite;
}

extern "C" void zq_hConsoleStateClear(void) {
  consoleState = RtConsoleState{-1, -1, -1, 0, false};
}

extern "C" void zq_hConsoleDevFree(void) {
  zq_hConsoleFlush();
  RtFileHandle* console = zq_hConsoleHandle();
  free(console->stream);
  console->stream = nullptr;
}

void zq_hConsoleFlush() {
  fflush(stdout);
}

void zq_hConsolePrint(const void* bytes, size_t count, uint32_t flags) {
  auto hook = (void (*)(const void*, size_t, uint32_t))zq_hContext.serviceHooks[kHookConsolePrint];
  if (hook)
    hook(bytes, count, flags);
  else
    zq_hConsolePrintRaw(bytes, count, flags);
}

void zq_hConsolePrintRaw(const void* bytes, size_t count, uint32_t flags) {
#ifdef _WIN32
  if (onTerminal() && (count > 0 || (flags & kFlagForce))) {
    // What C code put into the stream shows first.
    fflush(stdout);
    int32_t first, last;
    zq_hViewGet(&first, &last);
    zq_hPlatConsoleWrite((const char*)bytes, count, first, last);
    return;
  }
#endif
  if (count == 0) {
    if (flags & kFlagForce)
      zq_hConsoleFlush();
    return;
  }
  fwrite(bytes, 1, count, stdout);
  const char* text = (const char*)bytes;
  if (onTerminal()) {
    followTerminal(text, count, false);
    // A terminal shows every write at once, as a console does.
    fflush(stdout);
    return;
  }
  int32_t lines = 0;
  for (size_t i = 0; i < count; ++i)
    lines += text[i] == '\n';
  if (lines)
    zq_hConsoleSetRow(zq_hConsoleGetRow() + lines);
}

void zq_hConsoleFollowEcho(const char* text, size_t count, bool lineEnd) {
#ifndef _WIN32
  if (onTerminal()) {
    followTerminal(text, count, true);
    if (lineEnd)
      followTerminal("\n", 1, true);
    return;
  }
#else
  (void)text;
  (void)count;
  (void)lineEnd;
#endif
  zq_hConsoleHandle()->column = 0;
}

void zq_hConsoleEcho(const char* text, size_t count) {
  fwrite(text, 1, count, stdout);
  fflush(stdout);
  zq_hConsoleFollowEcho(text, count, false);
}

#ifdef _WIN32
bool zq_hConsolePrintWide(int32_t fnum, const wchar_t* text, int32_t mask) {
  RtFileHandle* console = zq_hConsoleHandle();
  if (fnum != 0 || zq_hContext.serviceHooks[kHookConsolePrint] || console->redirect)
    return false;
  zq_hConsoleDevSetWrite();
  size_t count = wcslen(text);
  if (onTerminal()) {
    fflush(stdout);
    int32_t first, last;
    zq_hViewGet(&first, &last);
    zq_hPlatConsoleWriteWide(text, count, first, last);
    int column;
    if (zq_hPlatConsoleCursor(&column, nullptr))
      console->column = column - 1;
  } else if (count > 0) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, (int)count, nullptr, 0, nullptr, nullptr);
    char* utf8 = bytes > 0 ? (char*)malloc((size_t)bytes) : nullptr;
    if (utf8 && WideCharToMultiByte(CP_UTF8, 0, text, (int)count, utf8, bytes, nullptr, nullptr) == bytes)
      zq_hPrintRaw(console, utf8, (size_t)bytes);
    free(utf8);
  }
  zq_hPrintSeparator(console, mask);
  return true;
}
#endif

int32_t zq_hConsoleGetRow() {
#ifdef _WIN32
  int cursorRow;
  if (onTerminal() && zq_hPlatConsoleCursor(nullptr, &cursorRow))
    return cursorRow;
#endif
  int32_t row = storedRow();
  // A wrap that waits puts the next character on the next row.
  if (consoleState.wrapped && row < zq_hViewBottom())
    return row + 1;
  return row;
}

// Rows beyond the text region scroll it: the cursor stays on its last row.
void zq_hConsoleSetRow(int32_t row) {
  int32_t first, last;
  zq_hViewGet(&first, &last);
  consoleState.row = row < first ? first : row > last ? last : row;
  consoleState.wrapped = false;
}

void zq_hViewSet(int32_t first, int32_t last) {
  consoleState.viewFirst = first - 1;
  consoleState.viewLast = last - 1;
  consoleState.row = first;
  if (zq_hGfxHooks && zq_hGfxHooks->locate) {
    zq_hGfxHooks->locate(first, 1);
    zq_hConsoleHandle()->column = 0;
    if (zq_hGfxHooks->readKey)
      return;
  }
#ifdef _WIN32
  if (onTerminal()) {
    zq_hPlatConsoleLocate(first, 1, -1);
    zq_hConsoleHandle()->column = 0;
    return;
  }
#endif
  if (zq_hPlatTermSize(STDOUT_FILENO, nullptr, nullptr)) {
    char text[48];
    int n = snprintf(text, sizeof text, "\x1b[%d;%dr\x1b[%d;1H", (int)first, (int)last, (int)first);
    zq_hConsolePrintRaw(text, (size_t)n, 0);
    zq_hConsoleFlush();
  }
}

void zq_hViewGet(int32_t* first, int32_t* last) {
  if (consoleState.viewFirst < 0)
    consoleState.viewFirst = 0;
  if (consoleState.viewLast < 0) {
    int32_t height = terminalHeight();
    consoleState.viewLast = height > 0 ? height - 1 : 24;
  }
  if (first)
    *first = consoleState.viewFirst + 1;
  if (last)
    *last = consoleState.viewLast + 1;
}

int32_t zq_hPrintRaw(RtFileHandle* handle, const void* bytes, size_t count) {
  // The console is set up on the first write only.
  if (!consoleHooks.write || !zq_hContext.consoleHandle.hooks)
    zq_hConsoleDevSetWrite();
  return zq_hFilePutCore(handle, 0, bytes, count, true, true);
}

// A line end. Windows files get CR LF; the console and the standard streams
// are in the C library's text mode there, which makes the CR itself (for C
// code that shares them too).
bool zq_hNewlineIsLF(RtFileHandle* handle) {
#ifdef _WIN32
  RtFileHandle* last = handle;
  while (last && last->redirect)
    last = last->redirect;
  return !last || last == zq_hConsoleHandle() || last->stream == stdin || last->stream == stdout ||
         last->stream == stderr;
#else
  (void)handle;
  return true;
#endif
}

int32_t zq_hPrintNewline(RtFileHandle* handle) {
  return zq_hNewlineIsLF(handle) ? zq_hPrintRaw(handle, "\n", 1) : zq_hPrintRaw(handle, "\r\n", 2);
}

int32_t zq_hPrintNextZone(RtFileHandle* handle) {
  zq_hConsoleDevSetWrite();
  if (!handle)
    return zq_ErrorSetNum(1);
  RtHandleLock locked(handle);
  RtFileHandle* last = handle;
  while (last->redirect)
    last = last->redirect;
  int32_t column = last->column;
  int32_t next = (column + kZoneWidth) / kZoneWidth * kZoneWidth + 1;
  if (last->width != 0 && next > (int32_t)last->width)
    next = 1;
  if (next <= column + 1)
    return zq_hPrintNewline(handle);
  char blanks[kZoneWidth];
  memset(blanks, ' ', sizeof blanks);
  return zq_hPrintRaw(handle, blanks, (size_t)(next - column - 1));
}

void zq_hPrintSeparator(RtFileHandle* handle, int32_t mask) {
  if (mask & (ZQ_PRINT_NEWLINE | ZQ_PRINT_NEWLINE2))
    zq_hPrintNewline(handle);
  else if (mask & ZQ_PRINT_ZONE)
    zq_hPrintNextZone(handle);
}

void zq_hPrintStringCore(RtFileHandle* handle, ZQSTRING* text, int32_t mask) {
  RtHandleLock locked(handle);
  size_t length = text && text->data ? zq_hStrLength(text) : 0;
  char line[256];
  bool lf = zq_hNewlineIsLF(handle);
  if ((mask & (ZQ_PRINT_NEWLINE | ZQ_PRINT_NEWLINE2)) && length + 1 < sizeof line) {
    // A short line goes out with its line end in one write.
    if (length)
      memcpy(line, text->data, length);
    if (!lf)
      line[length++] = '\r';
    line[length] = '\n';
    zq_hPrintRaw(handle, line, length + 1);
  } else {
    if (length)
      zq_hPrintRaw(handle, text->data, length);
    zq_hPrintSeparator(handle, mask);
  }
  zq_hStrDelTemp(text);
}

extern "C" int32_t zq_PrintString(int32_t fnum, ZQSTRING* text, int32_t mask) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle) {
    zq_hStrDelTemp(text);
    return 1;
  }
  zq_hPrintStringCore(handle, text, mask);
  return 0;
}

extern "C" int32_t zq_PrintVoid(int32_t fnum, int32_t mask) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle)
    return 1;
  zq_hPrintSeparator(handle, mask);
  return 0;
}

int32_t zq_hPrintRawZ(int32_t fnum, const char* text) {
  return zq_hPrintRaw(zq_hFileHandle(fnum), text, text ? strlen(text) : 0);
}

int32_t zq_hPrintNextZoneNum(int32_t fnum) {
  return zq_hPrintNextZone(zq_hFileHandle(fnum));
}

void zq_hConsolePrintZ(const char* text, uint32_t flags) {
  zq_hConsolePrint(text, text ? strlen(text) : 0, flags);
}

void zq_hConsolePrintRawZ(const char* text, uint32_t flags) {
  zq_hConsolePrintRaw(text, text ? strlen(text) : 0, flags);
}

int32_t zq_hConsoleGetX() {
  auto cursorX = (int32_t (*)())zq_hContext.serviceHooks[kHookCursorX];
  if (cursorX)
    return cursorX();
#ifdef _WIN32
  int column;
  if (onTerminal() && zq_hPlatConsoleCursor(&column, nullptr))
    return column;
#endif
  zq_hConsoleDevSetWrite();
  return zq_hConsoleHandle()->column + 1;
}

int32_t zq_hViewTop() {
  int32_t first;
  zq_hViewGet(&first, nullptr);
  return first;
}

int32_t zq_hViewBottom() {
  int32_t last;
  zq_hViewGet(nullptr, &last);
  return last;
}
