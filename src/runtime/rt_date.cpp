// Date serials (days since 1899-12-30, time of day in the fraction), the
// current local time, DATE$/TIME$/TIMER/SETDATE/SETTIME, and the locale texts
// that FORMAT needs. Every locale query falls back to fixed English texts, so
// the answers never depend on the host's locale when the switch is off.
#include <errno.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#endif
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "rt.h"
#include "platform/zq_plat.h"

#ifdef _WIN32
// The user's locale answers through GetLocaleInfo: the items keep the POSIX
// names, and the date and time formats come as Windows pictures, which are
// this runtime's own pattern form already.
typedef int32_t nl_item;
// The values form consecutive runs, days 1 to 7, short days 8 to 14, months 15 to 26 and short
// months 27 to 38, because the name functions add an offset to the first item of a run.
enum : nl_item { DAY_1 = 1, ABDAY_1 = 8, MON_1 = 15, ABMON_1 = 27, D_FMT = 39, T_FMT, RADIXCHAR, THOUSEP };
typedef void* locale_t;
#endif

namespace {

// localeTried is separate from userLocale so that a failed newlocale, which leaves userLocale
// null, is not repeated on each query.
struct DateState {
  int32_t useLocale;   // ask the user's locale first
  locale_t userLocale; // made on first use
  int32_t localeTried; // newlocale was attempted
  char sepBuffer[128]; // the separator answer, overwritten by each query
};

// constinit guarantees static initialisation, so the state is already valid when initialisers of
// other files run.
constinit DateState state = {1, nullptr, 0, {}};

#ifdef _WIN32
LCTYPE windowsItem(nl_item item) {
  // Our day lists begin with Sunday, Windows' with Monday.
  if (item >= DAY_1 && item < DAY_1 + 7)
    return item == DAY_1 ? LOCALE_SDAYNAME7 : LOCALE_SDAYNAME1 + (item - DAY_1 - 1);
  // ABDAY_1 is Sunday and maps to the seventh Windows name; ABDAY_1 + 1, Monday, maps to the
  // first.
  if (item >= ABDAY_1 && item < ABDAY_1 + 7)
    return item == ABDAY_1 ? LOCALE_SABBREVDAYNAME7 : LOCALE_SABBREVDAYNAME1 + (item - ABDAY_1 - 1);
  if (item >= MON_1 && item < MON_1 + 12)
    return LOCALE_SMONTHNAME1 + (item - MON_1);
  if (item >= ABMON_1 && item < ABMON_1 + 12)
    return LOCALE_SABBREVMONTHNAME1 + (item - ABMON_1);
  switch (item) {
    case D_FMT: return LOCALE_SSHORTDATE;
    case T_FMT: return LOCALE_STIMEFORMAT;
    case RADIXCHAR: return LOCALE_SDECIMAL;
    case THOUSEP: return LOCALE_STHOUSAND;
    default: return 0;
  }
}

// One locale text, malloc'ed, or null.
char* windowsLocaleText(nl_item item) {
  LCTYPE type = windowsItem(item);
  // The first call passes no buffer and returns the needed size, terminating NUL included. An item
  // without a mapping has type 0 and ends as null.
  int n = type ? GetLocaleInfoA(LOCALE_USER_DEFAULT, type, nullptr, 0) : 0;
  char* text = n > 0 ? (char*)malloc((size_t)n) : nullptr;
  if (text && GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, n) <= 0) {
    free(text);
    text = nullptr;
  }
  return text;
}
#endif

// 400 * 365 days plus 97 leap days. The Gregorian calendar repeats after this span, which lets the
// functions below skip whole cycles.
constexpr int64_t kDaysIn400Years = 146097;
// Serials beyond this keep every year inside 32 bits; a double has no day
// precision long before it anyway.
constexpr double kSerialLimit = 7.0e11;

const char* const monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const weekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Maps a serial to its day, rounding down so that times before the epoch belong to the right day:
// -1.25 is day -2. NaN becomes day 0, and the clamp, which also catches infinities, keeps the
// conversion to an integer defined.
int64_t dayNumber(double serial) {
  if (!(serial == serial))
    return 0;
  if (serial > kSerialLimit)
    serial = kSerialLimit;
  if (serial < -kSerialLimit)
    serial = -kSerialLimit;
  return (int64_t)floor(serial);
}

int32_t yearLength(int64_t year) { return zq_hIsLeapYear((int32_t)year) ? 366 : 365; }

// Division rounding towards minus infinity; plain C++ division would give 0 for -1 / 400 where the
// cycle arithmetic needs -1.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1900-01-01 to the first of January of year.
int64_t daysBeforeYear(int64_t year) {
  int64_t cycles = floorDiv(year - 1900, 400);
  int64_t days = cycles * kDaysIn400Years;
  // Starts at the cycle's first year, so it runs at most 399 times. For 1899 the cycle is -1:
  // counting starts at 1500 with -146097 days, and adding 1500 to 1898 leaves -365.
  for (int64_t y = 1900 + cycles * 400; y < year; y++)
    days += yearLength(y);
  return days;
}

#ifndef _WIN32
// Made once and kept. After a failure localePattern gives up, while zq_hLocaleInfo goes on with
// the C library's current locale.
locale_t userLocale() {
  if (!state.localeTried) {
    state.localeTried = 1;
    state.userLocale = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", (locale_t)0);
  }
  return state.userLocale;
}
#endif

// The one place that combines the global switch with a caller's wish for the fixed texts.
bool askLocale(int32_t defaultsOnly) { return state.useLocale && !defaultsOnly; }

// Appends text to out (room bytes, NUL kept); false when it does not fit.
bool append(char* out, intptr_t room, intptr_t* length, const char* text) {
  intptr_t n = (intptr_t)strlen(text);
  // Using >= reserves the byte for the NUL: with room 4, three characters fit and four do not. On
  // refusal out is left unchanged.
  if (*length + n >= room)
    return false;
  memcpy(out + *length, text, (size_t)n + 1);
  *length += n;
  return true;
}

// The locale's date or time format as a pattern (at most 89 characters).
bool localePattern(nl_item item, char* out, intptr_t room) {
#ifdef _WIN32
  char* picture = windowsLocaleText(item);
  size_t n = picture ? strlen(picture) : 0;
  // Text of 90 characters or more is refused instead of being cut, since half a pattern would
  // format wrongly.
  bool fits = n > 0 && (intptr_t)n < (room < 90 ? room : 90);
  if (fits)
    memcpy(out, picture, n + 1);
  free(picture);
  return fits;
#else
  locale_t loc = userLocale();
  if (!loc)
    return false;
  const char* fmt = nl_langinfo_l(item, loc);
  // A format holding something that cannot be translated counts as no answer, and callers then use
  // their fixed pattern.
  return fmt && *fmt && zq_hStrftimePattern(fmt, out, room < 90 ? room : 90);
#endif
}

// The separator of a date or time pattern: the character after its first
// token, when that is one plain ASCII mark.
char patternSeparator(const char* pattern) {
  const char* p = pattern;
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
    p++;
  // zq_hStrftimePattern escapes most punctuation, so "%d.%m.%Y" arrives as "dd\.MM\.yyyy";
  // stepping over the backslash finds the dot.
  if (*p == '\\')
    p++;
  bool letter = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z');
  // Zero stands for no usable mark, such as a blank, a letter or a non-ASCII byte, and makes
  // zq_hLocaleSep take its default.
  return *p > ' ' && *p < 127 && !letter ? *p : 0;
}

ZQSTRING* nameTemp(const char* text) {
  ZQSTRING* r = zq_hStrMakeTemp(text, (intptr_t)strlen(text));
  // The shared empty string is turned into null, so that callers can tell a missing name from a
  // real one and fall back.
  return r == zq_hEmptyStr() ? nullptr : r;
}

ZQSTRING* localeName(nl_item item, int32_t defaultsOnly) {
  if (!askLocale(defaultsOnly))
    return nullptr;
  // Without a buffer the answer is a malloc'ed block owned by this function, so it is freed once
  // the temporary string has been made.
  char* text = zq_hLocaleInfo(0, (int32_t)item, nullptr, 0);
  if (!text)
    return nullptr;
  ZQSTRING* r = nameTemp(text);
  free(text);
  return r;
}

// Splits the current time into local calendar fields. The fraction of the second is handed out
// separately, as struct tm has no place for it; pass null when it is not needed.
bool localNow(struct tm* out, int64_t* nanoseconds) {
#ifdef _WIN32
  int64_t wholeSeconds;
  int32_t nanos;
  if (zq_hPlatRealtime(&wholeSeconds, &nanos) != 0)
    return false;
  struct timespec now = {};
  now.tv_sec = (time_t)wholeSeconds;
  now.tv_nsec = nanos;
#else
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0)
    return false;
#endif
  time_t seconds = now.tv_sec;
  if (!localtime_r(&seconds, out))
    return false;
  if (nanoseconds)
    *nanoseconds = now.tv_nsec;
  return true;
}

bool readSeparator(const char** p, const char* end, const char* marks) {
  // strchr also matches the terminating NUL of marks, so a NUL byte in the input needs its own
  // test to be rejected.
  if (*p >= end || !strchr(marks, **p) || !**p)
    return false;
  (*p)++;
  return true;
}

// Reads 1..maxDigits decimal digits.
bool readNumber(const char** p, const char* end, int maxDigits, int32_t* value, int* digits) {
  int n = 0;
  int32_t v = 0;
  // Digits beyond maxDigits stay unread, and the caller's next step trips over them: in "123-"
  // with a limit of two, the separator test meets the 3 and fails.
  while (*p < end && **p >= '0' && **p <= '9' && n < maxDigits) {
    v = v * 10 + (**p - '0');
    (*p)++;
    n++;
  }
  if (n == 0)
    return false;
  *value = v;
  if (digits)
    *digits = n;
  return true;
}

int32_t setClock(struct tm* when, int64_t nanoseconds) {
  // The fields come from localNow, whose daylight saving flag belongs to the old moment. -1 makes
  // mktime work it out for the new one; a stale flag could shift the clock by an hour.
  when->tm_isdst = -1;
  time_t seconds = mktime(when);
  // mktime reports failure as -1, which is also the last second before 1970 UTC, so that moment is
  // refused as well.
  if (seconds == (time_t)-1)
    return zq_ErrorSetNum(RtErrIllegalFunctionCall);
#ifdef _WIN32
  // The system sets the local time itself, from the normalised fields.
  if (zq_hPlatSetLocalTime(when, (int32_t)(nanoseconds / 1000000)) != 0)
#else
  struct timespec ts = {};
  ts.tv_sec = seconds;
  ts.tv_nsec = nanoseconds;
  // Setting the clock needs system privileges; a refusal with EPERM is reported as its own error,
  // other failures as an illegal call.
  if (clock_settime(CLOCK_REALTIME, &ts) != 0)
#endif
    return zq_ErrorSetNum(errno == EPERM ? RtErrNoPrivileges : RtErrIllegalFunctionCall);
  return zq_ErrorSetNum(RtErrOk);
}

} // namespace

extern "C" {

// ---- Calendar -------------------------------------------------------------

int32_t zq_hIsLeapYear(int32_t year) { return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0); }

int32_t zq_hDaysInFebruary(int32_t year) { return zq_hIsLeapYear(year) ? 29 : 28; }

// A month outside 1 to 12 has 0 days, so the table is never indexed out of range.
int32_t zq_hDaysInMonth(int32_t month, int32_t year) {
  static const int8_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  return month == 2 ? zq_hDaysInFebruary(year) : lengths[month - 1];
}

// Turns a serial into a calendar date; null outputs are skipped. Serial 2 is 1900-01-01, so n
// counts days from there. For serial 1, n is -1, which becomes cycle -1 with 146096 days left
// after 1500-01-01, and the loops end at 1899-12-31.
void zq_hDateDecode(double serial, int32_t* year, int32_t* month, int32_t* day) {
  int64_t n = dayNumber(serial) - 2;
  // Whole 400-year cycles first: each is the same number of days.
  int64_t cycles = floorDiv(n, kDaysIn400Years);
  int64_t y = 1900 + cycles * 400;
  n -= cycles * kDaysIn400Years;
  // After the cycle step n is in 0 to 146096, so this takes at most 399 rounds and leaves n as the
  // zero-based day of year y.
  while (n >= yearLength(y)) {
    n -= yearLength(y);
    y++;
  }
  if (year)
    *year = (int32_t)y;
  if (!month && !day)
    return;
  int32_t m = 1;
  while (n >= zq_hDaysInMonth(m, (int32_t)y)) {
    n -= zq_hDaysInMonth(m, (int32_t)y);
    m++;
  }
  if (month)
    *month = m;
  if (day)
    *day = (int32_t)n + 1;
}

int32_t zq_hYear(double serial) {
  int32_t year;
  zq_hDateDecode(serial, &year, nullptr, nullptr);
  return year;
}

int32_t zq_hMonth(double serial) {
  int32_t month;
  zq_hDateDecode(serial, nullptr, &month, nullptr);
  return month;
}

int32_t zq_hDay(double serial) {
  int32_t day;
  zq_hDateDecode(serial, nullptr, nullptr, &day);
  return day;
}

int32_t zq_hWeekday(double serial, int32_t firstDay) {
  // Serial 1 is a Sunday. With firstDay 1, or 0 which means the same, it gives 1; with firstDay 2,
  // Monday, it gives 0 here, and the next step turns that into 7.
  int64_t w = (dayNumber(serial) - 1) % 7 + (firstDay == 0 ? 1 : 2 - (int64_t)firstDay);
  // A plain modulo: adding or taking 7 once leaves some first days out of 1..7.
  w = ((w - 1) % 7 + 7) % 7 + 1;
  return (int32_t)w;
}

// Splits the day fraction into clock fields. Infinities and NaN give 0:00:00, and null outputs are
// skipped.
void zq_hTimeDecode(double serial, int32_t* hour, int32_t* minute, int32_t* second, int32_t negativeDay) {
  int32_t hh = 0, mm = 0, ss = 0;
  if (isfinite(serial)) {
    double whole = trunc(serial);
    double f = serial - whole;
    // For a serial of -1.25 the fraction becomes 0.75, so 18:00 on the day that dayNumber rounds
    // down to. When negativeDay is set and there is no whole day, the sign is dropped instead:
    // -0.25 reads as 6:00.
    if (f < 0)
      f = (negativeDay && whole == 0) ? -f : f + 1;
    // Fractions such as 1/86400 are not exact in binary. Adding a billionth of a day, under a
    // tenth of a millisecond, stops truncation from showing the previous second.
    double h = (f + 1e-9) * 24;
    hh = (int32_t)h;
    double m = (h - hh) * 60;
    mm = (int32_t)m;
    ss = (int32_t)((m - mm) * 60);
    // The nudge can carry the last instant of a day past midnight; seconds
    // are truncated, so it is still the day's last second.
    if (hh >= 24)
      hh = 23, mm = 59, ss = 59;
  }
  if (hour)
    *hour = hh;
  if (minute)
    *minute = mm;
  if (second)
    *second = ss;
}

int32_t zq_hHour(double serial) {
  int32_t hour;
  zq_hTimeDecode(serial, &hour, nullptr, nullptr, 1);
  return hour;
}

int32_t zq_hMinute(double serial) {
  int32_t minute;
  zq_hTimeDecode(serial, nullptr, &minute, nullptr, 1);
  return minute;
}

int32_t zq_hSecond(double serial) {
  int32_t second;
  zq_hTimeDecode(serial, nullptr, nullptr, &second, 1);
  return second;
}

// Brings any day and month into the calendar, carrying into the year. Months go first because the
// length of a month depends on the month and year reached. The work is done in 64 bits so the
// carries cannot overflow.
void zq_hDateNormalize(int32_t* day, int32_t* month, int32_t* year) {
  int64_t d = *day, m = *month, y = *year;
  if (m > 12) {
    // Month 14 adds one year and becomes 2.
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
  } else if (m <= 0) {
    // Month 0 is December of the previous year and -1 its November: 12 - 13 % 12 = 11.
    y -= (12 - m) / 12;
    m = 12 - (12 - m) % 12;
  }
  // 400 years are always the same number of days, whatever the month.
  if (d > kDaysIn400Years) {
    // Taking out whole cycles first bounds the month loop below, which would otherwise walk
    // through a huge day count month by month.
    y += 400 * ((d - 1) / kDaysIn400Years);
    d = (d - 1) % kDaysIn400Years + 1;
  } else if (d <= -kDaysIn400Years) {
    int64_t cycles = (-d) / kDaysIn400Years;
    y -= 400 * cycles;
    d += cycles * kDaysIn400Years;
  }
  while (d > zq_hDaysInMonth((int32_t)m, (int32_t)y)) {
    d -= zq_hDaysInMonth((int32_t)m, (int32_t)y);
    if (++m > 12)
      m = 1, y++;
  }
  // Day 0 is the last day of the month before, so day 0 of March becomes the 28th or 29th of
  // February.
  while (d <= 0) {
    if (--m < 1)
      m = 12, y--;
    d += zq_hDaysInMonth((int32_t)m, (int32_t)y);
  }
  *day = (int32_t)d;
  *month = (int32_t)m;
  *year = (int32_t)y;
}

// Out-of-range days and months are normalised first, then the days are summed: 1900-03-01 gives 2
// + 0 + 31 + 28 + 0 = 61. Results outside 32 bits are held at the nearest limit.
int32_t zq_hDateSerial(int32_t year, int32_t month, int32_t day) {
  zq_hDateNormalize(&day, &month, &year);
  int64_t serial = 2 + daysBeforeYear(year);
  for (int32_t m = 1; m < month; m++)
    serial += zq_hDaysInMonth(m, year);
  serial += day - 1;
  if (serial > INT32_MAX)
    return INT32_MAX;
  if (serial < INT32_MIN)
    return INT32_MIN;
  return (int32_t)serial;
}

// Fields are not range checked: 6:30:00 gives 0.25 + 0.0208 = 0.2708, while hour 25 gives more
// than a whole day.
double zq_hTimeSerial(int32_t hour, int32_t minute, int32_t second) {
  return hour / 24.0 + minute / 1440.0 + second / 86400.0;
}

// Works in whole seconds; the fraction from the system clock is not asked for. A clock failure
// gives 0.
double zq_hNowSerial(void) {
  struct tm now;
  if (!localNow(&now, nullptr))
    return 0;
  return zq_hDateSerial(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday) +
         zq_hTimeSerial(now.tm_hour, now.tm_min, now.tm_sec);
}

// Sets the error number on success too, so an earlier error does not linger. A bad month yields
// the illegal call error and an empty string.
ZQSTRING* zq_hMonthName(int32_t month, int32_t abbreviated) {
  ZQSTRING* name = month >= 1 && month <= 12 ? zq_hLocaleMonthName(month, abbreviated, 0) : nullptr;
  if (!name) {
    zq_ErrorSetNum(RtErrIllegalFunctionCall);
    return zq_hEmptyStr();
  }
  zq_ErrorSetNum(RtErrOk);
  return name;
}

ZQSTRING* zq_hWeekdayName(int32_t weekday, int32_t abbreviated, int32_t firstDay) {
  ZQSTRING* name = nullptr;
  if (weekday >= 1 && weekday <= 7 && firstDay >= 0 && firstDay <= 7) {
    // weekday counts from firstDay, and the name tables from Sunday. Weekday 1 with firstDay 2
    // gives (1 + 2 - 2) % 7 + 1 = 2, Monday; weekday 2 with firstDay 7 gives 1, Sunday.
    int32_t sundayBased = firstDay <= 1 ? weekday : (weekday + firstDay - 2) % 7 + 1;
    name = zq_hLocaleWeekdayName(sundayBased, abbreviated, 0);
  }
  if (!name) {
    zq_ErrorSetNum(RtErrIllegalFunctionCall);
    return zq_hEmptyStr();
  }
  zq_ErrorSetNum(RtErrOk);
  return name;
}

// ---- Locale texts -----------------------------------------------------------

int32_t zq_hStrftimePattern(const char* fmt, char* out, intptr_t room) {
  // Translates a strftime format into the runtime's own pattern tokens, such as "%d/%m/%Y" into
  // "dd/MM/yyyy". Returns 0 when the result does not fit, and out may then hold a partial pattern,
  // so callers must not use it.
  if (!out || room <= 0)
    return 0;
  intptr_t length = 0;
  out[0] = 0;
  for (const char* p = fmt; *p; p++) {
    if (*p != '%') {
      // Letters and marks could read as tokens or make a number pattern;
      // only the separators and blanks stand as they are.
      char lit[3] = {*p, 0, 0};
      bool plain = *p == '/' || *p == ':' || *p == ' ' || (unsigned char)*p >= 128 || (*p >= '1' && *p <= '9');
      if (!plain)
        lit[0] = '\\', lit[1] = *p;
      if (!append(out, room, &length, lit))
        return 0;
      continue;
    }
    p++;
    bool noPadding = false;
    while (*p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#' || *p == 'E' || *p == 'O')
      noPadding = noPadding || *p++ == '-';
    const char* token;
    // An unknown conversion refuses the whole format. A lone percent sign at the end lands in
    // default as well, which returns before the loop could step past the NUL.
    switch (*p) {
    case 'a': token = "ddd"; break;
    case 'A': token = "dddd"; break;
    case 'b':
    case 'h': token = "MMM"; break;
    case 'B': token = "MMMM"; break;
    case 'd': token = "dd"; break;
    case 'e': token = "d"; break;
    case 'm': token = "MM"; break;
    case 'y': token = "yy"; break;
    case 'Y': token = "yyyy"; break;
    case 'H': token = "HH"; break;
    case 'k': token = "H"; break;
    case 'I': token = "hh"; break;
    case 'l': token = "h"; break;
    case 'M': token = "mm"; break;
    case 'S': token = "ss"; break;
    case 'p':
    case 'P': token = "tt"; break;
    case 'D': token = "MM/dd/yy"; break;
    case 'F': token = "yyyy-MM-dd"; break;
    case 'T': token = "HH:mm:ss"; break;
    case 'R': token = "HH:mm"; break;
    case 'r': token = "hh:mm:ss tt"; break;
    case '%': token = "%"; break;
    default: return 0;
    }
    // "%-d" and the like drop the leading zero of a two-digit field.
    char shortToken[2] = {token[0], 0};
    // "dd", "MM", "HH", "hh", "mm" and "ss" have a one-letter form without padding. The two-digit
    // year and the AM/PM token are kept whole.
    if (noPadding && strlen(token) == 2 && token[0] != 'y' && token[0] != 't')
      token = shortToken;
    if (!append(out, room, &length, token))
      return 0;
  }
  return length > 0;
}


int32_t zq_hUseLocale(void) { return state.useLocale; }

int32_t zq_hSetUseLocale(int32_t flag) {
  state.useLocale = flag != 0;
  return state.useLocale;
}

// Kinds 0 to 3 are the date, time, decimal and thousands separators; another kind gives null.
// Callers that need the text beyond the next query must copy it, since the buffer is shared.
const char* zq_hLocaleSep(int32_t kind, int32_t defaultsOnly) {
  static const char* const defaults[4] = {"/", ":", ".", ","};
  if (kind < 0 || kind > 3)
    return nullptr;
  char* out = state.sepBuffer;
  out[0] = 0;
  if (askLocale(defaultsOnly)) {
    if (kind >= 2) {
      // The return value can be ignored: when there is no answer the buffer keeps the NUL set
      // above, and the default is used. A locale without a thousands separator therefore yields a
      // comma.
      zq_hLocaleInfo(0, kind == 2 ? RADIXCHAR : THOUSEP, out, sizeof state.sepBuffer);
    } else {
      // The C library has no separator item: take it from the locale's format.
      char pattern[90];
      if (localePattern(kind == 0 ? D_FMT : T_FMT, pattern, sizeof pattern)) {
        out[0] = patternSeparator(pattern);
        out[1] = 0;
      }
    }
  }
  if (!out[0])
    snprintf(out, sizeof state.sepBuffer, "%s", defaults[kind]);
  return out;
}

// Returns 1 with the pattern in buffer, or 0 with the buffer untouched when it is too small. The
// fixed pattern serves when the locale is off or gives none.
int32_t zq_hLocaleShortDate(char* buffer, intptr_t size, int32_t defaultsOnly) {
  if (!buffer || size <= 0)
    return 0;
  char pattern[90];
  if (!askLocale(defaultsOnly) || !localePattern(D_FMT, pattern, sizeof pattern))
    snprintf(pattern, sizeof pattern, "%s", "MM/dd/yyyy");
  if ((intptr_t)strlen(pattern) >= size)
    return 0;
  memcpy(buffer, pattern, strlen(pattern) + 1);
  return 1;
}

// Same contract as zq_hLocaleShortDate, with a 24-hour pattern to fall back on.
int32_t zq_hLocaleTimeFormat(char* buffer, intptr_t size, int32_t defaultsOnly) {
  if (!buffer || size <= 0)
    return 0;
  char pattern[90];
  if (!askLocale(defaultsOnly) || !localePattern(T_FMT, pattern, sizeof pattern))
    snprintf(pattern, sizeof pattern, "%s", "HH:mm:ss");
  if ((intptr_t)strlen(pattern) >= size)
    return 0;
  memcpy(buffer, pattern, strlen(pattern) + 1);
  return 1;
}

ZQSTRING* zq_hLocaleMonthName(int32_t month, int32_t abbreviated, int32_t defaultsOnly) {
  if (month < 1 || month > 12)
    return nullptr;
  ZQSTRING* name = localeName((abbreviated ? ABMON_1 : MON_1) + month - 1, defaultsOnly);
  if (name)
    return name;
  char text[16];
  // The precision cuts the English name to three letters for the short form, "September" to "Sep".
  // The limit of 15 keeps the full form within the 16 bytes.
  snprintf(text, sizeof text, "%.*s", abbreviated ? 3 : 15, monthNames[month - 1]);
  return nameTemp(text);
}

ZQSTRING* zq_hLocaleWeekdayName(int32_t weekday, int32_t abbreviated, int32_t defaultsOnly) {
  if (weekday < 1 || weekday > 7)
    return nullptr;
  // The C library's day lists begin with Sunday, like our numbering.
  ZQSTRING* name = localeName((abbreviated ? ABDAY_1 : DAY_1) + weekday - 1, defaultsOnly);
  if (name)
    return name;
  char text[16];
  snprintf(text, sizeof text, "%.*s", abbreviated ? 3 : 15, weekdayNames[weekday - 1]);
  return nameTemp(text);
}

// Works in two ways: with a buffer it copies the text there and returns the buffer, or null if it
// does not fit; without one it returns a malloc'ed block that the caller must free. An empty text
// counts as no answer.
char* zq_hLocaleInfo(int32_t locale, int32_t item, char* buffer, intptr_t size) {
#ifdef _WIN32
  // One user locale on Windows, whichever is asked for.
  (void)locale;
  char* text = windowsLocaleText(item);
  if (!text || !*text || !buffer) {
    if (text && !*text) {
      free(text);
      text = nullptr;
    }
    return text;
  }
  size_t n = strlen(text);
  bool fits = size > 0 && n < (size_t)size;
  if (fits)
    memcpy(buffer, text, n + 1);
  free(text);
  return fits ? buffer : nullptr;
#else
  // Locale 0 selects the cached user locale; for another number, or when that locale could not be
  // made, the process's current locale answers.
  locale_t loc = locale == 0 ? userLocale() : (locale_t)0;
  const char* text = loc ? nl_langinfo_l((nl_item)item, loc) : nl_langinfo((nl_item)item);
  if (!text || !*text)
    return nullptr;
  size_t n = strlen(text);
  if (buffer) {
    if (size <= 0 || n >= (size_t)size)
      return nullptr;
    memcpy(buffer, text, n + 1);
    return buffer;
  }
  char* block = (char*)malloc(n + 1);
  if (block)
    memcpy(block, text, n + 1);
  return block;
#endif
}

// Converts text between code pages and consumes the argument, releasing it if temporary on success
// and failure alike. Input that is empty or cannot be converted gives the empty string.
ZQSTRING* zq_hStrConvertCodePage(ZQSTRING* text, int32_t fromCodePage, int32_t toCodePage) {
  auto charset = [](int32_t cp, char* name, size_t room) {
    switch (cp) {
    case 65001: snprintf(name, room, "UTF-8"); break;
    case 28591: snprintf(name, room, "ISO-8859-1"); break;
    case 20127: snprintf(name, room, "ASCII"); break;
    // Other code pages are named by number, so 1252 is asked for as "CP1252"; iconv_open fails if
    // it does not know the name.
    default: snprintf(name, room, "CP%d", (int)cp); break;
    }
  };
  ZQSTRING* result = zq_hEmptyStr();
  intptr_t length = text && text->data ? ZQ_STRLEN(text) : 0;
#ifdef _WIN32
  // Through UTF-16, as the system converts between code pages.
  (void)charset;
  // The system call takes an int length, so overlong text is refused before the cast could cut it.
  // The first call only measures.
  int wide = length > 0 && length < 0x20000000
                 ? MultiByteToWideChar((UINT)fromCodePage, 0, text->data, (int)length, nullptr, 0)
                 : 0;
  WCHAR* units = wide > 0 ? (WCHAR*)malloc((size_t)wide * sizeof(WCHAR)) : nullptr;
  if (units && MultiByteToWideChar((UINT)fromCodePage, 0, text->data, (int)length, units, wide) == wide) {
    int bytes = WideCharToMultiByte((UINT)toCodePage, 0, units, wide, nullptr, 0, nullptr, nullptr);
    ZQSTRING* out = bytes > 0 ? zq_hStrAllocTemp(nullptr, bytes) : nullptr;
    if (out && WideCharToMultiByte((UINT)toCodePage, 0, units, wide, out->data, bytes, nullptr, nullptr) == bytes) {
      zq_hStrSetLen(out, bytes);
      result = out;
    } else if (out) {
      zq_hStrDelTemp(out);
    }
  }
  free(units);
#else
  char from[16], to[16];
  charset(fromCodePage, from, sizeof from);
  charset(toCodePage, to, sizeof to);
  // With nothing to convert no descriptor is opened, and -1 marks both this case and a failed
  // open, so iconv_close runs only on a real one.
  iconv_t cd = length > 0 ? iconv_open(to, from) : (iconv_t)-1;
  if (cd != (iconv_t)-1) {
    // Four output bytes per input byte cover every single- or multi-byte set.
    intptr_t room = 0;
    ZQSTRING* out = zq_hSizeMul(length, 4, &room) ? zq_hStrAllocTemp(nullptr, room) : nullptr;
    if (out) {
      char* in = text->data;
      size_t inLeft = (size_t)length;
      char* dst = out->data;
      size_t outLeft = (size_t)room;
      // The second call has no input and writes the closing shift sequence that stateful character
      // sets need. If either call fails, the partly filled result is dropped.
      if (iconv(cd, &in, &inLeft, &dst, &outLeft) != (size_t)-1 &&
          iconv(cd, nullptr, nullptr, &dst, &outLeft) != (size_t)-1 && dst > out->data) {
        zq_hStrSetLen(out, dst - out->data);
        result = out;
      } else {
        zq_hStrDelTemp(out);
      }
    }
    iconv_close(cd);
  }
#endif
  // Must come last, because the conversion reads from text->data up to this point.
  zq_hStrDelTemp(text);
  return result;
}

// ---- DATE$, TIME$, TIMER, SETDATE, SETTIME ---------------------------------

ZQSTRING* zq_Date(void) {
  struct tm now;
  char text[32];
  if (!localNow(&now, nullptr))
    return zq_hEmptyStr();
  // struct tm counts months from 0 and years from 1900, hence the two corrections.
  int n = snprintf(text, sizeof text, "%02d-%02d-%04d", now.tm_mon + 1, now.tm_mday, now.tm_year + 1900);
  return zq_hStrMakeTemp(text, n);
}

ZQSTRING* zq_Time(void) {
  struct tm now;
  char text[32];
  if (!localNow(&now, nullptr))
    return zq_hEmptyStr();
  int n = snprintf(text, sizeof text, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
  return zq_hStrMakeTemp(text, n);
}

// Seconds since local midnight with the fraction: half a second past 01:02:03 gives 3723.5. The
// value falls back to 0 at midnight, and 0 is also the answer when the clock fails.
double zq_Timer(void) {
  struct tm now;
  int64_t nanoseconds = 0;
  if (!localNow(&now, &nanoseconds))
    return 0;
  return now.tm_hour * 3600.0 + now.tm_min * 60.0 + now.tm_sec + nanoseconds / 1e9;
}

// SETDATE "mm-dd-yy", "mm-dd-yyyy" (or with "/"): months and days of one or
// two digits. Two-digit years are 1980 to 2079.
int32_t zq_SetDate(ZQSTRING* date) {
  // A missing string becomes an input of no length, which the first readNumber refuses.
  const char* p = date && date->data ? date->data : "";
  const char* end = p + (date && date->data ? ZQ_STRLEN(date) : 0);
  int32_t month = 0, day = 0, year = 0;
  int yearDigits = 0;
  // The chain stops at the first part that fails. p == end rejects trailing characters, and the
  // digit count rejects years of one or three digits.
  bool ok = readNumber(&p, end, 2, &month, nullptr) && readSeparator(&p, end, "-/") &&
            readNumber(&p, end, 2, &day, nullptr) && readSeparator(&p, end, "-/") &&
            readNumber(&p, end, 4, &year, &yearDigits) && p == end && (yearDigits == 2 || yearDigits == 4);
  // The text is released only after parsing, as p and end point into it.
  zq_hStrDelTemp(date);
  if (ok && yearDigits == 2)
    year += year >= 80 ? 1900 : 2000;
  // The day is checked after the century is settled, because February depends on it: "02-29-00"
  // means 2000 and passes, "02-29-01" does not.
  if (!ok || month < 1 || month > 12 || day < 1 || day > zq_hDaysInMonth(month, year))
    return zq_ErrorSetNum(RtErrIllegalFunctionCall);
  struct tm when;
  int64_t nanoseconds = 0;
  // The current time supplies the hour, minute, second and fraction, so that only the date
  // changes.
  if (!localNow(&when, &nanoseconds))
    return zq_ErrorSetNum(RtErrIllegalFunctionCall);
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  return setClock(&when, nanoseconds);
}

// SETTIME "hh", "hh:mm" or "hh:mm:ss" on a 24-hour clock.
int32_t zq_SetTime(ZQSTRING* time) {
  const char* p = time && time->data ? time->data : "";
  const char* end = p + (time && time->data ? ZQ_STRLEN(time) : 0);
  int32_t fields[3] = {0, 0, 0};
  bool ok = readNumber(&p, end, 2, &fields[0], nullptr);
  // Fields left out stay 0, so "7" means 07:00:00. A separator must be followed by a number, which
  // makes "7:" an error.
  for (int i = 1; ok && i < 3 && p < end; i++)
    ok = readSeparator(&p, end, ":") && readNumber(&p, end, 2, &fields[i], nullptr);
  ok = ok && p == end;
  zq_hStrDelTemp(time);
  if (!ok || fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
    return zq_ErrorSetNum(RtErrIllegalFunctionCall);
  struct tm when;
  // Today's date is kept and only the clock fields are replaced.
  if (!localNow(&when, nullptr))
    return zq_ErrorSetNum(RtErrIllegalFunctionCall);
  when.tm_hour = fields[0];
  when.tm_min = fields[1];
  when.tm_sec = fields[2];
  // Passing 0 nanoseconds starts the new time at the beginning of its second.
  return setClock(&when, 0);
}

} // extern "C"
