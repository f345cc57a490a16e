// Internals shared by the runtime library's sources: the runtime context, the
// context records, error raising and the string helpers. Runtime code is
// C-like C++: no exceptions, RTTI, standard containers or global objects with
// constructors, so a program links with the plain C driver.
#ifndef ZQ_RT_H
#define ZQ_RT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "zq.h"

// ---- Locking in the multithreaded library -------------------------------

#if defined(ZQ_MT) && ZQ_MT && defined(_WIN32)
// Guards the temporary pool and the context slots (a slim lock, statically
// initialised, in rt_init.cpp).
void zq_hRtLockAcquire(void);
void zq_hRtLockRelease(void);
#define ZQ_RT_LOCK() zq_hRtLockAcquire()
#define ZQ_RT_UNLOCK() zq_hRtLockRelease()
#elif defined(ZQ_MT) && ZQ_MT
#include <pthread.h>
// Guards the temporary pool and the context slots; a static initialiser, so
// no constructor runs for it.
extern pthread_mutex_t zq_hRtLock;
#define ZQ_RT_LOCK() pthread_mutex_lock(&zq_hRtLock)
#define ZQ_RT_UNLOCK() pthread_mutex_unlock(&zq_hRtLock)
#else
#define ZQ_RT_LOCK() ((void)0)
#define ZQ_RT_UNLOCK() ((void)0)
#endif

#ifdef _WIN32
#include <stdlib.h>
#include <string.h>
// The MinGW C library has no strndup.
static inline char* strndup(const char* text, size_t limit) {
  size_t n = strnlen(text, limit);
  char* copy = (char*)malloc(n + 1);
  if (copy) {
    memcpy(copy, text, n);
    copy[n] = 0;
  }
  return copy;
}
#endif

// ---- Context (rt_init.cpp) ------------------------------------------------

struct RtFileHooks; // device operations, defined by the file layer

// One open file or device; free (all zero) while not open.
struct RtFileHandle {
  int32_t mode;
  int32_t recordLength;
  int32_t encoding;
  int64_t sizeAtOpen;
  int32_t deviceKind;
  int32_t access;
  int32_t lock;
  int32_t column;
  int32_t width;
  uint8_t putBack[4];
  uint64_t putBackLength;
  const RtFileHooks* hooks; // null: not open
  void* stream;
  RtFileHandle* redirect;
};

constexpr int ZQ_FILE_HANDLES = 255;
constexpr int ZQ_SERVICE_HOOKS = 28;

// The library's one global record, cleared by the start routine.
struct RtContext {
  int32_t argc;
  char** argv;
  ZQSTRING emptyStr;                    // shared empty result, stays {0}
  ZQSTRING failedStr;                   // an empty result that could not be allocated, stays {0}
  const char* abortMessage;             // pending abort message or null
  void* serviceHooks[ZQ_SERVICE_HOOKS]; // replaceable services, null unless set
  RtFileHandle consoleHandle;           // file number 0
  RtFileHandle reservedHandle;          // file number -1
  RtFileHandle fileHandles[ZQ_FILE_HANDLES]; // file numbers 1..255
  int32_t anyFileOpened;                // an open was attempted since close-all
  int32_t dialect;                      // dialect number of the main module
  void (*exitHook)(int32_t code);       // called by zq_End when set
};

extern "C" {

extern RtContext zq_hContext;

// The shared empty descriptor that string routines return for nothing.
inline ZQSTRING* zq_hEmptyStr() { return &zq_hContext.emptyStr; }
// The result that could not be allocated: it reads as empty, and assigning
// it leaves the destination as it was.
inline ZQSTRING* zq_hFailedStr() { return &zq_hContext.failedStr; }

enum RtContextSlot : int32_t {
  RT_CTX_ERROR = 0, // RtErrorContext
  RT_CTX_INPUT = 2, // RtInputContext
  RT_CTX_STARTUP = 5,
  RT_CTX_SLOTS = 6
};

typedef void (*RtCtxDestructor)(void* record);

void zq_hRtlibInit(void);
void zq_hRtlibExit(void);
void zq_hFpuInit(void);
void zq_hExitHook(void* arg);
// The record of a slot, made zero-filled on first use; null when out of memory.
void* zq_hCtxGet(int32_t index, size_t size, RtCtxDestructor dtor);
void zq_hCtxFree(int32_t index);
void zq_hCtxFreeAll(void);
// Frees the records that the ending thread had of its own.
void zq_hCtxThreadEnd(void);
void* zq_hCtxSlot5Init(void);
void* zq_hCtxSlot5Get(void);
int32_t zq_hStartCount(void);

// A termination request (SIGINT, SIGTERM, SIGQUIT) that reaches a thread
// while it is inside a file operation waits for the end of the outermost
// one: the abort's flush must find each stream's buffer as a finished
// operation left it, or what an interrupted write took is written again.
void zq_hSignalHoldEnter(void);
void zq_hSignalHoldLeave(void);

// Provided by the file and console layer; rt_init.cpp carries empty weak
// defaults for programs that link none of it.
void zq_hFileCloseAllHandles(void);
void zq_hConsoleDevFree(void);
void zq_hConsoleStateClear(void);

// ---- Errors (rt_error.cpp) ----------------------------------------------

struct RtErrorContext {
  void* handler;
  int32_t errNum;
  int32_t lineNum;
  const char* modName;
  const char* funcName;
  void* resumeLabel;
  void* resumeNextLabel;
  int32_t noMemory; // a result could not be allocated since the last check
};

RtErrorContext* zq_hErrorCtx(void);
// The message text of an error number, null outside the table.
const char* zq_hErrorText(int32_t errNum);
[[noreturn]] void zq_hErrorAbort(uint32_t errNum, int32_t line, const char* module, const char* function);
// Ends the program with error 4 when an allocation that must not fail failed.
[[noreturn]] void zq_hOutOfMemory(void);
// A result that could not be allocated: error 4, which code compiled with
// error checking (-e) raises at the end of the statement.
void zq_hNoMemory(void);

// ---- Strings and temporaries (rt_str.cpp) ------------------------------

// True when a descriptor's text holds a NUL before its end: as a file name
// or command it would name something else than the program wrote.
bool zq_hStrHasNul(const ZQSTRING* s);

// Length of a string argument under the size convention (null is empty).
intptr_t zq_hStrArgLen(const void* str, intptr_t size);
// Text of a string argument (null for none).
const char* zq_hStrArgData(const void* str, intptr_t size);

ZQSTRING* zq_hStrRealloc(ZQSTRING* str, intptr_t length, int keepContent);
ZQSTRING* zq_hStrAllocBuf(ZQSTRING* str, intptr_t length);
// Gives a fresh descriptor a kept buffer for 1 to 32 bytes when one is at
// hand (the single-threaded library only); false leaves it untouched.
bool zq_hStrTakeSmall(ZQSTRING* str, intptr_t length);
// Sets a descriptor that holds nothing yet to a copy of the text, which
// lies elsewhere.
void zq_hStrInitText(ZQSTRING* str, const char* text, intptr_t length);
void zq_hStrCopy(char* to, const char* from, intptr_t count);
ZQSTRING* zq_hStrAllocTempDesc(void);
int32_t zq_hStrFreeTempDesc(ZQSTRING* str);
// A temporary of the given length (text and NUL written by the caller), or
// null when the pool or memory is exhausted.
ZQSTRING* zq_hStrAllocTemp(ZQSTRING* str, intptr_t length);
// A temporary holding a copy of the bytes, or the empty descriptor.
ZQSTRING* zq_hStrMakeTemp(const char* text, intptr_t length);
// Sets a temporary's final length (flag kept) and writes the NUL.
void zq_hStrSetLen(ZQSTRING* str, intptr_t length);
// Sets a descriptor to length bytes of text, which may lie in its own
// buffer; with init the descriptor holds nothing yet.
void zq_hStrAssignText(ZQSTRING* str, const char* text, intptr_t length, bool init);
// Appends length bytes to a descriptor; the text may lie in its own buffer.
void zq_hStrAppend(ZQSTRING* str, const char* text, intptr_t length);
// True when the descriptor is one of the pool's.
bool zq_hStrIsPoolDesc(const ZQSTRING* str);
// The first and the last descriptor of the temporary pool (rt_str.cpp).
extern ZQSTRING* const zq_hTempPoolFirst;
extern ZQSTRING* const zq_hTempPoolLast;
// Releases a string argument after use, as zq_hStrDelTemp does; an ordinary
// variable, the most common argument, returns without a call.
static inline void zq_hStrRelease(ZQSTRING* s) {
  if (s && (ZQ_STR_ISTEMP(s) || ((uintptr_t)s >= (uintptr_t)zq_hTempPoolFirst &&
                                 (uintptr_t)s <= (uintptr_t)zq_hTempPoolLast)))
    zq_hStrDelTemp(s);
}

// Buffers grow in granules of this many bytes.
constexpr intptr_t ZQ_STR_GRANULE = 32;
// The capacity given to a text of length bytes: whole granules and an eighth
// more for growth; -1 when that does not fit.
constexpr intptr_t zq_hStrCapacityFor(intptr_t length) {
  if (length < 0 || length > INTPTR_MAX - (ZQ_STR_GRANULE - 1))
    return -1;
  intptr_t rounded = (length + ZQ_STR_GRANULE - 1) & ~(ZQ_STR_GRANULE - 1);
  return rounded <= INTPTR_MAX - rounded / 8 ? rounded + rounded / 8 : -1;
}
// A buffer of size bytes keeps a text of length bytes, unless it is much
// larger than that text's capacity and goes back to the allocator.
constexpr bool zq_hStrKeepsBuffer(intptr_t size, intptr_t length) {
  intptr_t capacity = zq_hStrCapacityFor(length);
  return size >= length && !(capacity >= 0 && capacity < size - size / 8);
}

// Writes count bytes at `at` of dst, its room already checked, then the NUL
// and the length; from may lie in dst. Out of line, so that the one-byte
// paths of appends and slice copies calling it save no registers.
ZQSTRING* zq_hStrPlaceBytes(ZQSTRING* dst, intptr_t at, const char* from, intptr_t count);

// Checked size arithmetic: false on overflow.
[[nodiscard]] bool zq_hSizeAdd(intptr_t a, intptr_t b, intptr_t* sum);
[[nodiscard]] bool zq_hSizeMul(intptr_t a, intptr_t b, intptr_t* product);

// Generic node pool behind the temporary descriptors.
struct RtPoolNode {
  RtPoolNode* prev;
  RtPoolNode* next;
};
struct RtNodePool {
  int32_t count; // nodes in use
  RtPoolNode* first;
  RtPoolNode* last;
  RtPoolNode* freeHead;
};
int32_t zq_hPoolInit(RtNodePool* pool, void* nodes, size_t nodeSize, int32_t count);
void* zq_hPoolTake(RtNodePool* pool);
void zq_hPoolGiveBack(RtNodePool* pool, void* node);

// ---- String functions (rt_strfn.cpp) ------------------------------------

const char* zq_hSkipCharFwd(const char* text, intptr_t length, int ch);
const char* zq_hSkipCharBack(const char* text, intptr_t length, int ch);
intptr_t zq_hStrSearchBM(intptr_t start, const char* text, intptr_t textLength, const char* pattern,
                         intptr_t patternLength);

// ---- Number texts (rt_num.cpp) -----------------------------------------

double zq_hStrToDouble(const char* text, intptr_t length);
int32_t zq_hStrToInt(const char* text, intptr_t length);
int64_t zq_hStrToLongint(const char* text, intptr_t length);
uint64_t zq_hStrToULongint(const char* text, intptr_t length);
int8_t zq_hStrToBool(const char* text, intptr_t length);
uint64_t zq_hParseRadix(const char* text, intptr_t length, int radix);
uint32_t zq_hParseRadix32(const char* text, intptr_t length, int radix);
const char* zq_hBoolName(int value);
int32_t zq_hIntLog10_32(uint32_t value);
int32_t zq_hIntLog10_64(uint64_t value);
// Text forms shared with PRINT and the wide forms; each writes a NUL-terminated
// text into buf (room bytes) and returns its length.
int zq_hFormatSingle(char* buf, size_t room, float x);
int zq_hFormatDouble(char* buf, size_t room, double x);
int zq_hFormatSingleQB(char* buf, size_t room, float x);
int zq_hFormatDoubleQB(char* buf, size_t room, double x);
int zq_hFormatLongint(char* buf, size_t room, int64_t n);
int zq_hFormatULongint(char* buf, size_t room, uint64_t n);
// Digits of value in groups of bits (4 hex, 3 octal, 1 binary); count < 1 gives
// the minimal count. Writes count characters and a NUL into buf when it has
// room for them, returns count.
int zq_hRadixDigits(char* buf, size_t room, uint64_t value, int bits, int32_t count);

// ---- Wide strings (rt_wstr.cpp) ----------------------------------------

intptr_t zq_hMbToWide(wchar_t* dst, intptr_t n, const char* src);
intptr_t zq_hWideToMb(char* dst, intptr_t n, const wchar_t* src);

// ---- Date serials and locale texts (rt_date.cpp) ------------------------

// A date serial counts days from 1899-12-30 in its whole part (Gregorian
// calendar throughout); its fraction is the time of day.
void zq_hDateDecode(double serial, int32_t* year, int32_t* month, int32_t* day);
int32_t zq_hYear(double serial);
int32_t zq_hMonth(double serial);
int32_t zq_hDay(double serial);
// Weekday 1..7 counted from firstDay (0 or 1: Sunday is 1, 2: Monday is 1...).
int32_t zq_hWeekday(double serial, int32_t firstDay);
// negativeDay: a negative fraction of day 0 is a time before its midnight.
void zq_hTimeDecode(double serial, int32_t* hour, int32_t* minute, int32_t* second, int32_t negativeDay);
int32_t zq_hHour(double serial);
int32_t zq_hMinute(double serial);
int32_t zq_hSecond(double serial);
int32_t zq_hIsLeapYear(int32_t year);
int32_t zq_hDaysInMonth(int32_t month, int32_t year);
int32_t zq_hDaysInFebruary(int32_t year);
// Brings a day and month outside their ranges into a valid date.
void zq_hDateNormalize(int32_t* day, int32_t* month, int32_t* year);
int32_t zq_hDateSerial(int32_t year, int32_t month, int32_t day);
double zq_hTimeSerial(int32_t hour, int32_t minute, int32_t second);
// The local date and time now; 0 when the local time cannot be had.
double zq_hNowSerial(void);
// Names as temporaries; an index out of range gives error 1 and emptyStr.
ZQSTRING* zq_hMonthName(int32_t month, int32_t abbreviated);
ZQSTRING* zq_hWeekdayName(int32_t weekday, int32_t abbreviated, int32_t firstDay);

// Whether the user's locale is asked before the built-in English texts.
int32_t zq_hUseLocale(void);
int32_t zq_hSetUseLocale(int32_t flag);
// Kind 0 date, 1 time, 2 decimal, 3 thousands: a text whose first character
// is the separator (a static buffer that each call overwrites), null for any
// other kind.
const char* zq_hLocaleSep(int32_t kind, int32_t defaultsOnly);
// Fill buffer with a FORMAT pattern; 0 when it does not fit.
int32_t zq_hLocaleShortDate(char* buffer, intptr_t size, int32_t defaultsOnly);
int32_t zq_hLocaleTimeFormat(char* buffer, intptr_t size, int32_t defaultsOnly);
// Month 1..12 / weekday 1..7 (Sunday first) as a temporary, or null.
ZQSTRING* zq_hLocaleMonthName(int32_t month, int32_t abbreviated, int32_t defaultsOnly);
ZQSTRING* zq_hLocaleWeekdayName(int32_t weekday, int32_t abbreviated, int32_t defaultsOnly);
// A C-library date or time format as a FORMAT pattern (0 for a conversion
// that has no token, or when it does not fit).
int32_t zq_hStrftimePattern(const char* fmt, char* out, intptr_t room);
// One langinfo item of a locale (0: the user's, else the C locale): copied
// into buffer (null when it does not fit), or, without a buffer, a malloc
// block the caller frees. Null for an empty or unknown item.
char* zq_hLocaleInfo(int32_t locale, int32_t item, char* buffer, intptr_t size);
// The text converted between two code page numbers; the source temporary is
// released. emptyStr when the conversion fails.
ZQSTRING* zq_hStrConvertCodePage(ZQSTRING* text, int32_t fromCodePage, int32_t toCodePage);

// ---- FORMAT (rt_format.cpp) ---------------------------------------------

// What the first pass learns of a pattern; all zero before it.
struct RtFormatLayout {
  int32_t kind; // 0 not classified yet, 1 number, 2 date/time
  int32_t hasPoint;
  int32_t grouping;
  int32_t percent;
  int32_t exponent;
  int32_t exponentPlus;
  int32_t hasSign;
  int32_t signPlus;
  int32_t intDigits;
  int32_t fracDigits;
  int32_t scale; // the value is divided by 10 to this power
  int32_t expDigits;
  int32_t hasAmPm; // "h" is a 12-hour field
  intptr_t fixedLength;
  intptr_t varLength;
  int32_t nesting; // 1 inside a locale pattern, which expands no further
};

ZQSTRING* zq_hStrFormat(double value, const char* pattern, intptr_t length);
// Null result: the first pass, which fills layout. Returns 0 after error 1.
int32_t zq_hFormatEngine(ZQSTRING* result, const char* pattern, intptr_t length, double value,
                         RtFormatLayout* layout, char thousands, char decimal, char dateSep, char timeSep);
// Digits of a value rounded to decimals places: integer digits (none for a
// nonzero value below 1), fraction digits without trailing zeros, and the sign
// ('-', '+', or NUL for zero). The buffers hold intRoom and fracRoom bytes.
void zq_hFormatSplit(double value, char* intDigits, intptr_t intRoom, intptr_t* intCount, char* fracDigits,
                     intptr_t fracRoom, intptr_t* fracCount, char* sign, int32_t decimals);

} // extern "C"

// Holds termination requests for the scope of a file operation.
struct RtSignalHold {
  RtSignalHold() { zq_hSignalHoldEnter(); }
  ~RtSignalHold() { zq_hSignalHoldLeave(); }
  RtSignalHold(const RtSignalHold&) = delete;
  RtSignalHold& operator=(const RtSignalHold&) = delete;
};

#endif
