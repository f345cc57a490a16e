// Screen statements beside PRINT: VIEW PRINT, WIDTH, LOCATE, POS, CSRLIN, CLS,
// COLOR, INKEY, GETKEY and the page calls. On a terminal they become its
// control sequences, on a Windows console calls of its screen buffer; on
// redirected output they change nothing but our own bookkeeping. Printer output has no device on this host: every LPRINT call
// fails with an illegal function call.
#include "rt_io.h"
#include "platform/zq_plat.h"

#include <errno.h>
#include <strings.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#ifdef _WIN32
#include <conio.h>
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <termios.h>
#endif

namespace {

struct RtScreenState {
  int32_t foreground;  // COLOR foreground, 0..15
  int32_t background;  // COLOR background, 0..15
  int32_t widthSet;    // columns given to WIDTH, 0 when never set
};

RtScreenState screenState = {7, 0, 0};

bool onTerminal() {
  return zq_hPlatTermSize(STDOUT_FILENO, nullptr, nullptr) != 0;
}

void emit(const char* text) {
  zq_hConsolePrint(text, strlen(text), 0);
}

// The classic colour numbers in the order the terminal numbers them.
int ansiColor(int32_t color) {
  static const int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOrder[color & 7] + ((color & 8) ? 60 : 0);
}

// Fails a call that has no device here: an error for a handler to take, the
// program's end when there is none.
void illegalOnHost() {
  RtErrorContext* ctx = zq_hErrorCtx();
  zq_ErrorSetNum(1);
  if (!ctx || !ctx->handler)
    zq_ErrorThrowEx(1, -1, nullptr, nullptr, nullptr);
}

#ifdef _WIN32
void sleepMs(int milliseconds) { Sleep((DWORD)milliseconds); }

bool consoleInput() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// Whether a byte (or the end) can be read within waitMs (< 0: forever). The
// console is asked for a key press, a pipe for bytes; a file always has one.
bool inputReady(int waitMs) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  bool console = consoleInput();
  if (!console && (waitMs < 0 || GetFileType(in) != FILE_TYPE_PIPE))
    return true;
  for (int waited = 0;; waited += 10) {
    DWORD available = 0;
    if (console ? _kbhit() != 0 : !PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) || available > 0)
      return true;
    if (waitMs >= 0 && waited >= waitMs)
      return false;
    Sleep(10);
  }
}

// One byte of the standard input; waitMs < 0 waits, 0 only looks. The
// console is read key by key without echo.
int readKey(int waitMs) {
  zq_hConsoleFlush();
  if (!inputReady(waitMs))
    return -1;
  if (consoleInput())
    return _getch();
  unsigned char byte;
  return _read(0, &byte, 1) == 1 ? byte : -1;
}

// count keys of the console into out, without echo; -1 when the standard
// input is no console.
intptr_t readKeys(char* out, intptr_t count) {
  if (!consoleInput())
    return -1;
  zq_hConsoleFlush();
  for (intptr_t i = 0; i < count; ++i)
    out[i] = (char)_getch();
  return count;
}

// The console's own line input echoes its Enter.
int32_t readLineInPlace(ZQSTRING*) {
  return -1;
}

// Waits up to waitMs (forever when negative) or until a key is pressed on
// the console; the key stays for the next read. Redirected input is no
// keyboard: an endless wait ends at once. Whether a key ended it.
bool waitForKey(int waitMs) {
  zq_hConsoleFlush();
  if (!consoleInput()) {
    if (waitMs > 0)
      Sleep((DWORD)waitMs);
    return false;
  }
  return inputReady(waitMs);
}
#else
void sleepMs(int milliseconds) { poll(nullptr, 0, milliseconds); }

// The terminal's key mode: each key is read as it is pressed, without echo.
void keyMode(const struct termios& saved) {
  struct termios keys = saved;
  keys.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

// One byte of the standard input; waitMs < 0 waits, 0 only looks. A terminal
// is read key by key without echo.
int readKey(int waitMs) {
  zq_hConsoleFlush();
  struct termios saved;
  bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    keyMode(saved);
  }
  int key = -1;
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, waitMs) > 0) {
    unsigned char byte;
    if (read(STDIN_FILENO, &byte, 1) == 1)
      key = byte;
  }
  if (terminal)
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

// count keys of the terminal into out, without echo and without waiting for
// Enter (fewer at the end of the input); -1 when the standard input is no
// terminal. The terminal stays in key mode for the whole count, so that keys
// typed between two reads are not echoed either.
intptr_t readKeys(char* out, intptr_t count) {
  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0)
    return -1;
  zq_hConsoleFlush();
  keyMode(saved);
  intptr_t got = 0;
  while (got < count) {
    ssize_t n = read(STDIN_FILENO, out + got, (size_t)(count - got));
    if (n <= 0)
      break;
    got += n;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got;
}

bool byteWaiting() {
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

bool readByte(unsigned char* byte) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, byte, 1);
    if (n == 1)
      return true;
    if (n < 0 && errno == EINTR)
      continue;
    return false;
  }
}

// The rest of the sequence that a key such as an arrow sent after its ESC,
// as far as it has come: no part of the line.
void skipKeySequence() {
  unsigned char byte;
  if (!byteWaiting() || !readByte(&byte) || (byte != '[' && byte != 'O'))
    return;
  while (byteWaiting() && readByte(&byte) && !(byte >= 0x40 && byte <= 0x7E)) {
  }
}

// Takes back the line's last character, and its cell on the screen.
void eraseLast(ZQSTRING* line) {
  intptr_t length = ZQ_STRLEN(line);
  if (length == 0)
    return;
  while (length > 1 && ((unsigned char)line->data[length - 1] & 0xC0) == 0x80)
    --length;
  zq_hStrAssignText(line, line->data, length - 1, false);
  zq_hConsoleEcho("\b \b", 3);
}

// The terminal's line editing with the terminal's keys, done here with its
// echo off, so that the Enter that ends the line is not shown.
int32_t readLineInPlace(ZQSTRING* line) {
  struct termios saved;
  if (!onTerminal() || tcgetattr(STDIN_FILENO, &saved) != 0)
    return -1;
  zq_hConsoleFlush();
  keyMode(saved);
  int32_t got = 0;
  unsigned char key;
  while (readByte(&key)) {
    if (key == '\n' || key == '\r') {
      got = 1;
      break;
    }
    if (key == saved.c_cc[VEOF]) {
      if (ZQ_STRLEN(line) == 0)
        break;
    } else if (key == saved.c_cc[VERASE] || key == '\b') {
      eraseLast(line);
    } else if (key == saved.c_cc[VKILL]) {
      while (ZQ_STRLEN(line) > 0)
        eraseLast(line);
    } else if (key == 0x1B) {
      skipKeySequence();
    } else if (key >= 0x20 && key != 0x7F) {
      zq_hStrAppend(line, (const char*)&key, 1);
      zq_hConsoleEcho((const char*)&key, 1);
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got || ZQ_STRLEN(line) > 0;
}

// Waits up to waitMs (forever when negative) or until a key is pressed on a
// terminal; the key stays for the next read. Input from a file or pipe is no
// keyboard: it is never taken, and an endless wait ends at once. Whether a
// key ended it.
bool waitForKey(int waitMs) {
  zq_hConsoleFlush();
  struct termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    if (waitMs > 0)
      poll(nullptr, 0, waitMs);
    return false;
  }
  keyMode(saved);
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  bool key = poll(&input, 1, waitMs) > 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

#endif

}  // namespace

extern "C" {

// SLEEP: while a graphics window is open, a key pressed in it ends the wait
// as well as one on the terminal; both look in turn, a slice at a time.
static void sleepUntilKey(int32_t milliseconds) {
  if (!(zq_hGfxHooks && zq_hGfxHooks->keyWaiting)) {
    waitForKey(milliseconds);
    return;
  }
  const int32_t slice = 10;
  for (int32_t waited = 0; milliseconds < 0 || waited < milliseconds; waited += slice) {
    if (zq_hGfxHooks && zq_hGfxHooks->keyWaiting && zq_hGfxHooks->keyWaiting())
      return;
    int32_t step = milliseconds < 0 || milliseconds - waited > slice ? slice : milliseconds - waited;
    if (waitForKey(step))
      return;
  }
}

void zq_Sleep(int32_t milliseconds) {
  sleepUntilKey(milliseconds < 0 ? -1 : milliseconds);
}

void zq_SleepQB(int32_t seconds) {
  sleepUntilKey(seconds < 0 ? -1 : seconds > INT32_MAX / 1000 ? INT32_MAX : seconds * 1000);
}

int32_t zq_SleepEx(int32_t milliseconds, int32_t deep) {
  if (!deep) {
    sleepUntilKey(milliseconds < 0 ? -1 : milliseconds);
  } else if (milliseconds > 0) {
    zq_hConsoleFlush();
    sleepMs(milliseconds);
  }
  return 0;
}

int32_t zq_ConsoleView(int32_t top, int32_t bottom) {
  int32_t height;
  zq_hConsoleGetSize(nullptr, &height);
  if (top == 0 && bottom == 0) {
    top = 1;
    bottom = height;
  }
  if (top < 1 || bottom < top || bottom > height)
    return zq_ErrorSetNum(1);
  zq_hViewSet(top, bottom);
  return zq_ErrorSetNum(0);
}

uint32_t zq_ReadXY(int32_t column, int32_t row, int32_t flag) {
#ifdef _WIN32
  uint32_t value;
  zq_hConsoleFlush();
  if (zq_hPlatConsoleRead(column, row, flag != 0, &value)) {
    zq_ErrorSetNum(0);
    return value;
  }
#else
  (void)column;
  (void)row;
  (void)flag;
#endif
  // A terminal cannot be read back.
  zq_ErrorSetNum(1);
  return 0;
}

int32_t zq_Width(int32_t columns, int32_t rows) {
  zq_hConsoleDevSetWrite();
  RtFileHandle* console = zq_hConsoleHandle();
  if (columns == -1 && rows == -1) {
    int32_t height;
    zq_hConsoleGetSize(nullptr, &height);
    return (int32_t)(((uint32_t)height << 16) | ((uint32_t)console->width & 0xFFFF));
  }
  if (columns == 0 || rows == 0 || columns < -1 || rows < -1)
    return zq_ErrorSetNum(1);
  if (columns > 0) {
    console->width = columns;
    screenState.widthSet = columns;
  }
  return zq_ErrorSetNum(0);
}

int32_t zq_WidthDev(ZQSTRING* device, int32_t width) {
  size_t length;
  const char* name = zq_hStrArgText(device, -1, &length);
  bool screen = length >= 4 && (strncasecmp(name, "SCRN", 4) == 0 || strncasecmp(name, "CONS", 4) == 0);
  zq_hStrDelTemp(device);
  if (!screen)
    return zq_ErrorSetNum(1);
  if (width < 0)
    return zq_Width(-1, -1) & 0xFFFF;
  return zq_Width(width, -1);
}

int32_t zq_WidthFile(int32_t fnum, int32_t width) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (fnum == 0)
    zq_hConsoleDevSetWrite();
  if (!zq_hFileIsOpen(handle))
    return zq_ErrorSetNum(1);
  if (width < 0)
    return handle->width;
  handle->width = width;
  return zq_ErrorSetNum(0);
}

int32_t zq_Locate(int32_t row, int32_t column, int32_t cursor, int32_t start, int32_t stop) {
  (void)start;
  (void)stop;
  zq_hConsoleDevSetWrite();
  RtFileHandle* console = zq_hConsoleHandle();
  if (row < 0 || column < 0)
    return zq_ErrorSetNum(1);
  if (zq_hGfxHooks && zq_hGfxHooks->locate) {
    zq_hGfxHooks->locate(row, column);
    if (column > 0)
      console->column = column - 1;
    // With a window the text is only there; without one the console follows.
    if (zq_hGfxHooks->readKey)
      return zq_ErrorSetNum(0);
  }
#ifdef _WIN32
  if (onTerminal()) {
    zq_hConsoleFlush();
    if (zq_hPlatConsoleLocate(row, column, cursor) < 0)
      return zq_ErrorSetNum(1);
    int x;
    if (zq_hPlatConsoleCursor(&x, nullptr))
      console->column = x - 1;
    return zq_ErrorSetNum(0);
  }
#endif
  if (onTerminal()) {
    char text[48];
    if (row > 0 && column > 0)
      snprintf(text, sizeof text, "\x1b[%d;%dH", (int)row, (int)column);
    else if (row > 0)
      snprintf(text, sizeof text, "\x1b[%dd", (int)row);
    else if (column > 0)
      snprintf(text, sizeof text, "\x1b[%dG", (int)column);
    else
      text[0] = 0;
    emit(text);
    if (cursor == 0)
      emit("\x1b[?25l");
    else if (cursor > 0)
      emit("\x1b[?25h");
    if (column > 0)
      console->column = column - 1;
    if (row > 0)
      zq_hConsoleSetRow(row);
  }
  return zq_ErrorSetNum(0);
}

int32_t zq_GetX(void) {
  return zq_hConsoleGetX();
}

int32_t zq_Pos(int32_t dummy) {
  (void)dummy;
  return zq_GetX();
}

int32_t zq_GetY(void) {
  // Rows are not read back from the terminal; we follow our own output.
  return zq_hConsoleGetRow();
}

void zq_Cls(int32_t mode) {
  if (zq_hGfxHooks) {
    zq_hGfxHooks->cls(mode);
    return;
  }
  zq_hConsoleDevSetWrite();
#ifdef _WIN32
  if (onTerminal()) {
    int32_t first, last;
    zq_hViewGet(&first, &last);
    zq_hConsoleFlush();
    zq_hPlatConsoleClear(first, last);
  } else
#endif
  if (onTerminal()) {
    int32_t first, last;
    zq_hViewGet(&first, &last);
    char text[48];
    for (int32_t row = first; row <= last; ++row) {
      snprintf(text, sizeof text, "\x1b[%d;1H\x1b[2K", (int)row);
      emit(text);
    }
    snprintf(text, sizeof text, "\x1b[%d;1H", (int)first);
    emit(text);
  }
  zq_hConsoleHandle()->column = 0;
  zq_hConsoleSetRow(zq_hViewTop());
}

uint32_t zq_Color(int32_t foreground, int32_t background, uint32_t flags) {
  if (zq_hGfxHooks)
    return zq_hGfxHooks->color(foreground, background, flags);
  uint32_t previous = (uint32_t)screenState.foreground | ((uint32_t)screenState.background << 16);
  if (!(flags & 1))
    screenState.foreground = foreground & 15;
  if (!(flags & 2))
    screenState.background = background & 15;
#ifdef _WIN32
  if ((flags & 3) != 3 && onTerminal()) {
    zq_hConsoleFlush();
    zq_hPlatConsoleColor(screenState.foreground, screenState.background);
  } else
#endif
  if ((flags & 3) != 3 && onTerminal()) {
    char text[32];
    snprintf(text, sizeof text, "\x1b[%d;%dm", 30 + ansiColor(screenState.foreground),
             40 + ansiColor(screenState.background));
    emit(text);
  }
  return previous;
}

// A graphics window's keys; what was printed before shows first.
static int32_t windowKey(int32_t wait) {
  zq_hConsoleFlush();
  return zq_hGfxHooks->readKey(wait);
}

ZQSTRING* zq_Inkey(void) {
  int key = zq_hGfxHooks && zq_hGfxHooks->readKey ? windowKey(0) : readKey(0);
  if (key < 0)
    return zq_hEmptyStr();
  if (key > 255) {
    char pair[2] = {(char)255, (char)(key >> 8)};
    return zq_hStrMakeTemp(pair, 2);
  }
  char byte = (char)key;
  return zq_hStrMakeTemp(&byte, 1);
}

ZQSTRING* zq_InkeyQB(void) {
  return zq_Inkey();
}

int32_t zq_Getkey(void) {
  return zq_hGfxHooks && zq_hGfxHooks->readKey ? windowKey(-1) : readKey(-1);
}

intptr_t zq_hConsoleReadKeys(char* out, intptr_t count) {
  if (!(zq_hGfxHooks && zq_hGfxHooks->readKey))
    return readKeys(out, count);
  // A graphics window's keys, an extended one as its two bytes.
  intptr_t got = 0;
  while (got < count) {
    int32_t key = windowKey(-1);
    if (key < 0)
      break;
    out[got++] = (char)(key & 255);
    if (key > 255 && got < count)
      out[got++] = (char)(key >> 8);
  }
  return got;
}

int32_t zq_hConsoleReadLineInPlace(ZQSTRING* line) {
  return readLineInPlace(line);
}

int32_t zq_PageCopy(int32_t from, int32_t to) {
  if (zq_hGfxHooks)
    return zq_hGfxHooks->pageCopy(from, to);
  if ((from == -1 || from == 0) && (to == -1 || to == 0))
    return zq_ErrorSetNum(0);
  return zq_ErrorSetNum(1);
}

int32_t zq_PageSet(int32_t active, int32_t visible) {
  if (zq_hGfxHooks)
    return zq_hGfxHooks->pageSet(active, visible);
  if ((active == -1 || active == 0) && (visible == -1 || visible == 0))
    return 0;
  return zq_ErrorSetNum(1);
}

void zq_LPrintVoid(int32_t, int32_t) { illegalOnHost(); }
void zq_LPrintBool(int32_t, uint8_t, int32_t) { illegalOnHost(); }
void zq_LPrintByte(int32_t, int8_t, int32_t) { illegalOnHost(); }
void zq_LPrintUByte(int32_t, uint8_t, int32_t) { illegalOnHost(); }
void zq_LPrintShort(int32_t, int16_t, int32_t) { illegalOnHost(); }
void zq_LPrintUShort(int32_t, uint16_t, int32_t) { illegalOnHost(); }
void zq_LPrintInt(int32_t, int32_t, int32_t) { illegalOnHost(); }
void zq_LPrintUInt(int32_t, uint32_t, int32_t) { illegalOnHost(); }
void zq_LPrintLongint(int32_t, int64_t, int32_t) { illegalOnHost(); }
void zq_LPrintULongint(int32_t, uint64_t, int32_t) { illegalOnHost(); }
void zq_LPrintSingle(int32_t, float, int32_t) { illegalOnHost(); }
void zq_LPrintDouble(int32_t, double, int32_t) { illegalOnHost(); }
void zq_LPrintWstr(int32_t, const wchar_t*, int32_t) { illegalOnHost(); }

void zq_LPrintString(int32_t, ZQSTRING* text, int32_t) {
  zq_hStrDelTemp(text);
  illegalOnHost();
}

int32_t zq_LPrintUsingInit(ZQSTRING* format) {
  zq_hStrDelTemp(format);
  illegalOnHost();
  return 1;
}

int32_t zq_LPos(int32_t printer) {
  (void)printer;
  illegalOnHost();
  return 0;
}

// Hardware ports are out of a program's reach here; a graphics screen serves
// the classic palette and retrace ports, and the keyboard matrix and mouse.
int32_t zq_Out(uint16_t port, uint8_t value) {
  if (zq_hGfxHooks && zq_hGfxHooks->portOut(port, value))
    return zq_ErrorSetNum(0);
  illegalOnHost();
  return 1;
}

int32_t zq_In(uint16_t port) {
  int32_t value = 0;
  if (zq_hGfxHooks && zq_hGfxHooks->portIn(port, &value))
    return value;
  illegalOnHost();
  return 0;
}

int32_t zq_Wait(uint16_t port, int32_t andMask, int32_t xorMask) {
  if (zq_hGfxHooks && zq_hGfxHooks->portWait(port, andMask, xorMask))
    return zq_ErrorSetNum(0);
  illegalOnHost();
  return 1;
}

int32_t zq_Multikey(int32_t scancode) {
  if (zq_hGfxHooks && zq_hGfxHooks->multikey)
    return zq_hGfxHooks->multikey(scancode);
  illegalOnHost();
  return 0;
}

// A text console has no mouse: the position reads -1 and the call fails.
int32_t zq_GetMouse(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clip) {
  if (zq_hGfxHooks && zq_hGfxHooks->getMouse)
    return zq_hGfxHooks->getMouse(x, y, wheel, buttons, clip);
  int32_t* outs[] = {x, y, wheel, buttons, clip};
  for (int32_t* out : outs)
    if (out)
      *out = -1;
  return zq_ErrorSetNum(1);
}

int32_t zq_GetMouse64(int64_t* x, int64_t* y, int64_t* wheel, int64_t* buttons, int64_t* clip) {
  int32_t values[5];
  int32_t result = zq_GetMouse(&values[0], &values[1], &values[2], &values[3], &values[4]);
  int64_t* outs[] = {x, y, wheel, buttons, clip};
  for (int i = 0; i < 5; ++i)
    if (outs[i])
      *outs[i] = values[i];
  return result;
}

int32_t zq_SetMouse(int32_t x, int32_t y, int32_t visibility, int32_t clip) {
  if (zq_hGfxHooks && zq_hGfxHooks->setMouse)
    return zq_hGfxHooks->setMouse(x, y, visibility, clip);
  return zq_ErrorSetNum(1);
}

RtGfxHooks* zq_hGfxHooks = nullptr;

}  // extern "C"
