// Date serials, the locale texts with their English defaults, FORMAT of
// numbers and dates, and DATE$/TIME$/TIMER/SETDATE/SETTIME.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "rt_io.h"
#include "rt_test_util.h"

namespace {

// Every case runs with the built-in English texts unless it asks otherwise.
class RtFormat : public RtPoolTest {
protected:
  // Calls only the locale switch, which is process-wide state, so a test that needs locale texts
  // has to turn it on itself.
  void SetUp() override { zq_hSetUseLocale(0); }
  void TearDown() override {
    // Leaves the switch at 1 whatever the test did with it, and only then runs the tear-down of
    // the base class.
    zq_hSetUseLocale(1);
    RtPoolTest::TearDown();
  }
};

// Passes the pattern length explicitly, as the runtime takes pointer and size, and copies the
// result into a std::string. The error number is not looked at here; checkFormats does that.
std::string format(double value, const char* pattern) {
  return rtTake(zq_hStrFormat(value, pattern, (intptr_t)strlen(pattern)));
}

// The date gives whole days and the time a fraction of a day, so the sum is one serial: 1900-03-01
// 18:00 is 61 + 0.75 = 61.75.
double serialOf(int32_t y, int32_t m, int32_t d, int32_t hh = 0, int32_t nn = 0, int32_t ss = 0) {
  return zq_hDateSerial(y, m, d) + zq_hTimeSerial(hh, nn, ss);
}

TEST_F(RtFormat, DateSerialsOfKnownDates) {
  struct Row {
    int32_t year, month, day;
    int32_t serial;
  };
  // Day 0 is 1899-12-30. 1900 is no leap year, so 28 February is 2 + 31 + 27 = 60 and 1 March is
  // 61. The roll-over rows take their expected value from the function under test, so they prove
  // only that two spellings agree; the literal rows tie down the absolute numbers. Day 0 is the
  // last day of the month before, which makes day -30 of January 2001 the 1st of December. 146097
  // is the number of days in 400 Gregorian years.
  const Row rows[] = {
      {1899, 12, 30, 0}, {1899, 12, 31, 1},  {1900, 1, 1, 2},       {1900, 2, 28, 60},   {1900, 3, 1, 61},
      {1899, 12, 29, -1}, {2000, 1, 1, 36526}, {2000, 2, 29, 36585}, {2000, 3, 1, 36586}, {1800, 1, 1, -36522},
      {2400, 12, 31, 182988},
      // Out-of-range months and days roll over into the neighbouring ones.
      {2001, 2, 29, zq_hDateSerial(2001, 3, 1)}, {2001, 13, 1, zq_hDateSerial(2002, 1, 1)},
      {2001, 3, 0, zq_hDateSerial(2001, 2, 28)}, {2000, 3, 0, zq_hDateSerial(2000, 2, 29)},
      {2001, 0, 1, zq_hDateSerial(2000, 12, 1)}, {2001, -11, 1, zq_hDateSerial(2000, 1, 1)},
      {2001, -12, 1, zq_hDateSerial(1999, 12, 1)}, {2001, 1, -30, zq_hDateSerial(2000, 12, 1)},
      {2000, 1, 366 + 1, zq_hDateSerial(2001, 1, 1)}, {2000, 1, 146097 + 1, zq_hDateSerial(2400, 1, 1)},
      {2000, 1, -146097 + 1, zq_hDateSerial(1600, 1, 1)}, {2000, 25, 1, zq_hDateSerial(2002, 1, 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" + std::to_string(row.day));
    EXPECT_EQ(zq_hDateSerial(row.year, row.month, row.day), row.serial);
  }
}

// Every serial over five centuries decodes to the day after its predecessor
// and encodes back to itself.
TEST_F(RtFormat, DateSerialRoundTripsDayByDay) {
  // The predecessor's date, carried from one pass of the loop to the next.
  int32_t py, pm, pd;
  // Seeds the predecessor with the day before the range, so the first pass already has something
  // to compare with. The date is packed as 1699 * 10000 + 12 * 100 + 31.
  zq_hDateDecode(zq_hDateSerial(1700, 1, 1) - 1, &py, &pm, &pd);
  ASSERT_EQ(py * 10000 + pm * 100 + pd, 16991231);
  for (int32_t s = zq_hDateSerial(1700, 1, 1); s <= zq_hDateSerial(2200, 12, 31); s++) {
    int32_t y, m, d;
    zq_hDateDecode(s, &y, &m, &d);
    // Three ways to be the next day: same month, first of the next month after a full month, or
    // New Year after 31 December. zq_hDaysInMonth takes the month first, then the year.
    bool next = (y == py && m == pm && d == pd + 1) ||
                (y == py && m == pm + 1 && d == 1 && pd == zq_hDaysInMonth(pm, py)) ||
                (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
    // ASSERT rather than EXPECT: one wrong day would make its successors fail too, and the loop
    // covers about 183,000 of them.
    ASSERT_TRUE(next) << "serial " << s << " is " << y << "-" << m << "-" << d;
    ASSERT_EQ(zq_hDateSerial(y, m, d), s);
    py = y, pm = m, pd = d;
  }
  // The loop trusts the library's own month lengths, so February is also checked against fixed
  // values: 1900 and 2100 divide by 100 but not by 400, 2000 divides by 400, 2024 by 4.
  EXPECT_EQ(zq_hDaysInFebruary(1900), 28);
  EXPECT_EQ(zq_hDaysInFebruary(2000), 29);
  EXPECT_EQ(zq_hDaysInFebruary(2100), 28);
  EXPECT_EQ(zq_hDaysInFebruary(2024), 29);
}

TEST_F(RtFormat, DecodeFieldsOfSerials) {
  struct Row {
    double serial;
    int32_t year, month, day, hour, minute, second;
  };
  // 0.99 of a day is 85536 seconds, which is 23:45:36. A negative serial has a special rule: -0.25
  // reads its fraction as it stands, 0.25 * 24 = 6 hours, while -1.25 counts forward from the
  // day's start, 1 - 0.25 = 0.75, or 18 hours. A value a hair below 2 must stay at 23:59:59 of day
  // 1 although the nudge for exact minutes pushes it upwards.
  const Row rows[] = {
      {0.99, 1899, 12, 30, 23, 45, 36},
      {-1, 1899, 12, 29, 0, 0, 0},
      {0.5, 1899, 12, 30, 12, 0, 0},
      {1.0 / 1440, 1899, 12, 30, 0, 1, 0}, // the nudge keeps an exact minute
      {-0.25, 1899, 12, 29, 6, 0, 0},      // before midnight of day 0
      {-1.25, 1899, 12, 28, 18, 0, 0},
      {61.75, 1900, 3, 1, 18, 0, 0},
      {serialOf(2024, 2, 29, 23, 59, 59), 2024, 2, 29, 23, 59, 59},
      {2.0 - 1e-12, 1899, 12, 31, 23, 59, 59}, // never hour 24
      {1e300, 0, 0, 0, 0, 0, 0},               // only checked not to hang
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.serial);
    int32_t y, m, d, hh, nn, ss;
    // Both decoders run before the year is tested, so the 1e300 row still proves that they return.
    zq_hDateDecode(row.serial, &y, &m, &d);
    zq_hTimeDecode(row.serial, &hh, &nn, &ss, 1);
    // Year 0 marks a row without expected fields.
    if (row.year == 0)
      continue;
    EXPECT_EQ(y, row.year);
    EXPECT_EQ(m, row.month);
    EXPECT_EQ(d, row.day);
    // The single-field functions must agree with the row as well, so they cannot drift from the
    // combined decoder.
    EXPECT_EQ(zq_hYear(row.serial) * 10000 + zq_hMonth(row.serial) * 100 + zq_hDay(row.serial),
              row.year * 10000 + row.month * 100 + row.day);
    EXPECT_EQ(zq_hHour(row.serial), row.hour);
    EXPECT_EQ(zq_hMinute(row.serial), row.minute);
    EXPECT_EQ(zq_hSecond(row.serial), row.second);
  }
  // -1 is no possible hour, so a decoder that wrote nothing would be noticed. Null pointers stand
  // for parts the caller does not want.
  int32_t hour = -1;
  zq_hTimeDecode(-0.25, &hour, nullptr, nullptr, 0); // without the rule: 1 - 0.25
  EXPECT_EQ(hour, 18);
}

TEST_F(RtFormat, Weekdays) {
  struct Row {
    double serial;
    int32_t firstDay, weekday;
  };
  // The first day counts from 1 for Sunday, and 0 means the same as 1. Serial 1 is a Sunday;
  // 1900-03-15 is serial 75, and 74 days after a Sunday leave a remainder of 4, so it is weekday
  // 5. The serial is rounded down first: 0.9 is still Saturday, day 0.
  const Row rows[] = {
      {1, 1, 1},  {2, 1, 2},  {2, 2, 1},  {2, 0, 2},   {0, 1, 7},  {0.9, 1, 7}, {-1, 1, 6},
      {serialOf(1900, 3, 15), 1, 5}, {serialOf(2026, 12, 21), 1, 2}, {serialOf(2026, 12, 21), 2, 1},
      {serialOf(2026, 12, 19), 7, 1}, // Saturday first
      {-5, 7, 3},                     // 1899-12-25, a Monday: third from Saturday
      {-5, 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.serial) + " first " + std::to_string(row.firstDay));
    EXPECT_EQ(zq_hWeekday(row.serial, row.firstDay), row.weekday);
  }
}

TEST_F(RtFormat, MonthAndWeekdayNames) {
  struct Row {
    int32_t index, abbreviated, firstDay;
    bool weekday;
    const char* name; // null: error 1
  };
  // Indexes start at 1 and go up to 12 or 7; anything outside, or a first day of 8, is an error. A
  // weekday index counts from the first day: with Monday first, 7 is Sunday, and with Saturday
  // first, 2 is Sunday.
  const Row rows[] = {
      {1, 0, 0, false, "January"}, {9, 1, 0, false, "Sep"},   {12, 0, 0, false, "December"},
      {0, 0, 0, false, nullptr},   {13, 1, 0, false, nullptr}, {1, 0, 1, true, "Sunday"},
      {4, 1, 0, true, "Wed"},      {1, 0, 2, true, "Monday"},  {7, 0, 2, true, "Sunday"},
      {2, 1, 7, true, "Sun"},      {0, 0, 1, true, nullptr},   {8, 0, 1, true, nullptr},
      {1, 0, 8, true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.index) + (row.weekday ? " weekday" : " month"));
    ZQSTRING* name = row.weekday ? zq_hWeekdayName(row.index, row.abbreviated, row.firstDay)
                                 : zq_hMonthName(row.index, row.abbreviated);
    // Read straight after the call, before another runtime call can change the number. Success has
    // to report 0.
    EXPECT_EQ(zq_ErrorGetNum(), row.name ? 0 : 1);
    if (row.name) {
      EXPECT_EQ(rtTake(name), row.name);
    } else {
      // A failure gives back the shared empty string itself, which is why pointers are compared
      // and not texts.
      EXPECT_EQ(name, zq_hEmptyStr());
    }
  }
}

TEST_F(RtFormat, DefaultLocaleTexts) {
  // In the order of the kind argument: date, time, decimal and thousands separator. A kind of 4 is
  // past the end and gives null.
  const char* seps[] = {"/", ":", ".", ","};
  for (int32_t kind = 0; kind < 4; kind++)
    EXPECT_STREQ(zq_hLocaleSep(kind, 0), seps[kind]);
  EXPECT_EQ(zq_hLocaleSep(4, 0), nullptr);
  struct Row {
    bool shortDate;
    intptr_t size;
    const char* pattern; // null: does not fit
  };
  // The size counts the closing NUL: "MM/dd/yyyy" has 10 characters and needs 11 bytes, "HH:mm:ss"
  // has 8 and needs 9.
  const Row rows[] = {{true, 10, nullptr}, {true, 11, "MM/dd/yyyy"}, {false, 8, nullptr}, {false, 9, "HH:mm:ss"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    // The preset text shows that a buffer which is too small is left untouched and not filled
    // halfway.
    char buf[16] = "unchanged";
    int32_t ok = row.shortDate ? zq_hLocaleShortDate(buf, row.size, 0) : zq_hLocaleTimeFormat(buf, row.size, 0);
    EXPECT_EQ(ok, row.pattern ? 1 : 0);
    EXPECT_STREQ(buf, row.pattern ? row.pattern : "unchanged");
  }
  // The setter returns the value now in force, not the previous one, and turns a nonzero argument
  // such as 5 into 1.
  EXPECT_EQ(zq_hSetUseLocale(5), 1);
  EXPECT_EQ(zq_hUseLocale(), 1);
  EXPECT_EQ(zq_hSetUseLocale(0), 0);
}

TEST_F(RtFormat, CodePageConversion) {
  struct Row {
    const char* text;
    int32_t from, to;
    const char* converted; // "" when the conversion fails
  };
  // Code page 65001 is UTF-8, 28591 is Latin-1 and 20127 is ASCII. The accented letter is the
  // single byte E9 in Latin-1 and the pair C3 A9 in UTF-8.
  const Row rows[] = {
      {"caf\xE9", 28591, 65001, "caf\xC3\xA9"},
      {"caf\xC3\xA9", 65001, 28591, "caf\xE9"},
      {"plain", 20127, 65001, "plain"},
      {"\xFF", 65001, 28591, ""},  // not UTF-8
      {"abc", 65001, 999999, ""},    // no such code page
      {"", 28591, 65001, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ZQSTRING* result = zq_hStrConvertCodePage(rtTemp(row.text), row.from, row.to);
    // A failed conversion and an empty input look the same to the caller: both give the shared
    // empty string.
    if (!*row.converted) {
      EXPECT_EQ(result, zq_hEmptyStr());
    }
    EXPECT_EQ(rtTake(result), row.converted);
  }
}

// Locale formats of other countries, translated and then used as patterns.
TEST_F(RtFormat, LocaleFormatsBecomePatterns) {
  struct Row {
    const char* strftime;
    const char* pattern; // null: no translation
    const char* text;    // the pattern applied to 2026-07-04 21:03:05
  };
  // Slash, colon and blank are copied as they are, while dots, dashes and letters get a backslash;
  // without it the "de" of the Spanish row would print the day again. Bytes above 127 pass
  // unescaped. An unknown conversion or an empty format gives no pattern at all. The year sign's
  // literal is split before "07" because a hex escape would swallow the digits that follow.
  const Row rows[] = {
      {"%m/%d/%y", "MM/dd/yy", "07/04/26"},
      {"%d.%m.%Y", "dd\\.MM\\.yyyy", "04.07.2026"},
      {"%Y-%m-%d", "yyyy\\-MM\\-dd", "2026-07-04"},
      {"%I:%M:%S %p", "hh:mm:ss tt", "09:03:05 PM"},
      {"%r", "hh:mm:ss tt", "09:03:05 PM"},
      {"%e de %B de %Y", "d \\d\\e MMMM \\d\\e yyyy", "4 de July de 2026"},
      {"%a %-d %b", "ddd d MMM", "Sat 4 Jul"},
      {"%Y\xE5\xB9\xB4%m", "yyyy\xE5\xB9\xB4MM", "2026\xE5\xB9\xB4" "07"},
      {"%H.%M Uhr", "HH\\.mm \\U\\h\\r", "21.03 Uhr"},
      {"%Q", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  double when = serialOf(2026, 7, 4, 21, 3, 5);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.strftime);
    char pattern[90] = "";
    // Must hold before going on, since the pattern is then used to format a date.
    ASSERT_EQ(zq_hStrftimePattern(row.strftime, pattern, sizeof pattern), row.pattern ? 1 : 0);
    if (!row.pattern)
      continue;
    EXPECT_STREQ(pattern, row.pattern);
    EXPECT_EQ(format(when, pattern), row.text);
  }
  // The translation "dd/MM/yyyy" needs 11 bytes with its NUL, so 8 must be refused.
  char small[8];
  EXPECT_EQ(zq_hStrftimePattern("%d/%m/%Y", small, sizeof small), 0);
}

// The C library's formats of the "C" locale, read as FORMAT patterns.
TEST_F(RtFormat, LocaleTextsOfTheCLocale) {
  // Run in a child because the environment variable and the locale switch would otherwise reach
  // the tests that follow.
  RtChildResult r = rtRunInChild([] {
    // Set before the switch below, so that the first locale text asked for already comes from the
    // "C" locale.
    setenv("LC_ALL", "C", 1);
    zq_hSetUseLocale(1);
    char date[32] = "", time[32] = "";
    zq_hLocaleShortDate(date, sizeof date, 0);
    zq_hLocaleTimeFormat(time, sizeof time, 0);
    std::string out = std::string(date) + "|" + time + "|";
    for (int32_t kind = 0; kind < 4; kind++)
      out += zq_hLocaleSep(kind, 0); // each answer overwrites the last
    out += "|" + rtTake(zq_hMonthName(2, 0)) + "|" +
                      rtTake(zq_hWeekdayName(7, 1, 1)) + "|" + format(serialOf(2026, 7, 4, 9, 3, 0), "ddddd ttttt");
    // _exit does not flush the C streams, so the text has to be pushed out by hand first.
    fputs(out.c_str(), stdout);
    fflush(stdout);
    _exit(0);
  });
  EXPECT_EQ(r.status, 0);
  // The "C" locale has a two-digit year, unlike the built-in English date. It defines no thousands
  // separator, so the comma comes from the English default.
  EXPECT_EQ(r.out, "MM/dd/yy|HH:mm:ss|/:.,|February|Sat|07/04/26 09:03:00");
}

struct FormatRow {
  double value;
  const char* pattern;
  const char* text;
  // The error number expected after the call; an empty text with error 0 is a valid result.
  int32_t error;
};

void checkFormats(const FormatRow* rows, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const FormatRow& row = rows[i];
    SCOPED_TRACE(std::string(row.pattern) + " of " + std::to_string(row.value));
    // 99 is a number the call never reports here, so a success that forgot to reset the error to 0
    // would fail.
    zq_ErrorSetNum(99);
    ZQSTRING* result = zq_hStrFormat(row.value, row.pattern, (intptr_t)strlen(row.pattern));
    EXPECT_EQ(zq_ErrorGetNum(), row.error);
    // An empty result must be the shared empty string, with an error or without: 0.5 in "#" is
    // empty and valid.
    if (!*row.text) {
      EXPECT_EQ(result, zq_hEmptyStr());
    }
    EXPECT_EQ(rtTake(result), row.text);
  }
}

TEST_F(RtFormat, NumberPatterns) {
  // Trailing commas divide by 1000 apiece: 1234567890 in "#,##0,," becomes 1234.56789, rounded to
  // "1,235". A lone comma after "#" only groups, so "#," prints 1,234. Padding zeros get no
  // separator: 5 in "0,000" is "0005". Rounding can carry into the exponent: 9.999 becomes
  // 1.00E+01. "E-" shows a sign only for negative exponents, "E+" for both. An E without a sign
  // after it, a second percent and a second exponent are errors.
  const FormatRow rows[] = {
      // Placeholders and grouping.
      {1234.5, "#,##0.00", "1,234.50", 0},
      {-1234.5, "#,##0.00", "-1,234.50", 0},
      {1234567, "#,##0", "1,234,567", 0},
      {1234567.891, "#,##0.00", "1,234,567.89", 0},
      {123456, "0,000", "123,456", 0},
      {5, "0,000", "0005", 0},
      {5, "00.00", "05.00", 0},
      {12.5, ".00", "12.50", 0},
      {1e20, "0", "100000000000000000000", 0},
      {1e20, "#,##0", "100,000,000,000,000,000,000", 0},
      // Scaling commas and percent.
      {1234567, "#,,", "1", 0},
      {1234567890, "#,##0,,", "1,235", 0},
      {1234567, "0,.0", "1234.6", 0},
      {1234, "#,", "1,234", 0},
      {0.25, "0%", "25%", 0},
      {0.5, "0.0%", "50.0%", 0},
      // Scientific notation.
      {12345, "0.00E+00", "1.23E+04", 0},
      {-12345, "0.00E+00", "-1.23E+04", 0},
      {0.00012, "0.0E-00", "1.2E-04", 0},
      {0.00012, "0.0E+00", "1.2E-04", 0},
      {12345, "0.0E-0", "1.2E4", 0},
      {9.999, "0.00E+00", "1.00E+01", 0},
      {0, "0.00E+00", "0.00E+00", 0},
      {1234, "##0.0E+0", "123.4E+1", 0},
      {1.5e300, "0.0E+0", "1.5E+300", 0},
      {2e-310, "0.0E+0", "2.0E-310", 0},
      // Rounding: halves go toward zero.
      {2.5, "0", "2", 0},
      {0.125, "0.00", "0.12", 0},
      {3.14159, "0.000", "3.142", 0},
      {0.006, "0.00", "0.00", 0},
      {-0.006, "0.00", "0.00", 0},
      {0.6, "#", "1", 0},
      {0.5, "#", "", 0},
      {0, "#", "0", 0},
      {0.5, "#.##", ".5", 0},
      {0.999, "0.00", "1.00", 0},
      // Sign positions.
      {-0.4, "0", "-0", 0},
      {-12, "0-", "12-", 0},
      {12, "-0", "12", 0},
      {-12, "-0", "-12", 0},
      {12, "+0", "+12", 0},
      {-12, "+0", "-12", 0},
      {-12, "(0)-", "(12)-", 0},
      // Literal text.
      {42, "\"abc\"0", "abc42", 0},
      {42, "\\#0", "#42", 0},
      {5, "0 kg", "5 kg", 0},
      {1234.5, "$#,##0.00", "$1,234.50", 0},
      // Malformed patterns.
      {1, "0E5", "", 1},
      {1, "0%%", "", 1},
      {1, "0E+0E+0", "", 1},
      {1, "0.0E", "", 1},
  };
  checkFormats(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(RtFormat, DatePatterns) {
  // Noon tells AM from PM at hour 12, and month 3 differs from minute 5, so a mixed-up "m" shows.
  double noon = serialOf(1900, 3, 15, 12, 5, 0);
  // Half past midnight is hour 12 on the 12-hour clock but 0 with "H".
  double early = serialOf(2024, 2, 29, 0, 30, 7);
  double late = serialOf(2024, 2, 29, 23, 59, 59);
  // An "m" directly after the hour means minutes, elsewhere the month: "h:m m/d" gives "12:5
  // 3/15". Where a run has one letter too many, the first is printed as text and the rest is the
  // field: "dddddd" is a "d" and then the short date. With an AM/PM field "hh" counts to 12:
  // 23:59:59 prints as 11:59:59 PM.
  const FormatRow rows[] = {
      {noon, "yyyy-mm-dd", "1900-03-15", 0},
      {noon, "mmmm d, yyyy", "March 15, 1900", 0},
      {noon, "h:mm AM/PM", "12:05 PM", 0},
      {noon, "hh:nn", "12:05", 0},
      {noon, "dddd", "Thursday", 0},
      {noon, "ddd, MMM d yy", "Thu, Mar 15 00", 0},
      {noon, "dd/mm/yyyy", "15/03/1900", 0},
      {noon, "h:m m/d", "12:5 3/15", 0},
      {noon, "ddddd", "03/15/1900", 0},
      {noon, "ttttt", "12:05:00", 0},
      {noon, "dddddd", "d03/15/1900", 0},
      {noon, "yyy hhh", "y00 h12", 0},
      {noon, "\\d d \"mm\"", "d 15 mm", 0},
      {early, "h:nn:ss am/pm", "12:30:07 am", 0},
      {early, "h:nn A/P", "12:30 A", 0},
      {early, "H:nn tt", "0:30 AM", 0},
      {late, "yyyy-MM-dd HH:nn:ss t", "2024-02-29 23:59:59 P", 0},
      {late, "hh:mm:ss tt", "11:59:59 PM", 0},
      {late, "HH:mm", "23:59", 0},
      {late, "mmm", "Feb", 0},
      {7, "0 yyyy", "7 yyyy", 0}, // a number pattern: date letters are literal
      {7, "\"x\" dd", "x 06", 0}, // serial 7 is 1900-01-06
  };
  checkFormats(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(RtFormat, GeneralFormOfAnEmptyPattern) {
  struct Row {
    double value;
    const char* text;
  };
  // The general form has at most 11 decimals and no zero before the point. 2.999999999999 has 12
  // nines and rounds to 3; -1e-12 rounds to 0 and loses its sign.
  const Row rows[] = {
      {0.5, ".5"},  {-0.25, "-.25"}, {0, "0"}, {3, "3"}, {-1.5, "-1.5"}, {1.0 / 3, ".33333333333"},
      {2.999999999999, "3"}, {123456789012.0, "123456789012"}, {1e-12, "0"}, {-1e-12, "0"},
      {1e20, "100000000000000000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    zq_ErrorSetNum(99);
    EXPECT_EQ(rtTake(zq_hStrFormat(row.value, "", 0)), row.text);
    // A null pattern of length 0 counts as empty.
    EXPECT_EQ(rtTake(zq_hStrFormat(row.value, nullptr, 0)), row.text);
    EXPECT_EQ(zq_ErrorGetNum(), 0);
  }
}

// The pattern argument is released whether it was used or empty.
TEST_F(RtFormat, FormatNumberReleasesThePattern) {
  EXPECT_EQ(rtTake(zq_hStrFormatNumber(1234.5, rtTemp("#,##0.0"))), "1,234.5");
  EXPECT_EQ(rtTake(zq_hStrFormatNumber(0.5, rtTemp(""))), ".5");
  // The E lacks its sign, so the pattern is malformed; the temporary holding it has to be released
  // on this path too.
  EXPECT_EQ(zq_hStrFormatNumber(1, rtTemp("0E9")), zq_hEmptyStr());
  EXPECT_EQ(zq_ErrorGetNum(), 1);
  // A variable, not a temporary: the call may read it but must not free it, so its text is still
  // there afterwards and the test deletes it itself.
  ZQSTRING var = {nullptr, 0, 0};
  zq_StrAssign(&var, -1, "0.0", 0, 0);
  EXPECT_EQ(rtTake(zq_hStrFormatNumber(2.25, &var)), "2.2");
  EXPECT_EQ(rtText(&var), "0.0");
  zq_StrDelete(&var);
}

TEST_F(RtFormat, DateTimeAndTimerAgreeWithTheClock) {
  // The two serials enclose the other calls, so what those return must lie between them.
  double before = zq_hNowSerial();
  std::string date = rtTake(zq_Date());
  std::string time = rtTake(zq_Time());
  double timer = zq_Timer();
  double after = zq_hNowSerial();
  // The sizes must hold before single characters are indexed.
  ASSERT_EQ(date.size(), 10u);
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  // Unless midnight passed during the test, all four name the same day.
  if (floor(before) == floor(after)) {
    EXPECT_EQ(date, format(before, "mm-dd-yyyy"));
    // The serial's fraction times 86400 is seconds since midnight. One second of slack on either
    // side allows for different clock resolutions.
    EXPECT_GE(timer + 1, (before - floor(before)) * 86400);
    EXPECT_LE(timer, (after - floor(after)) * 86400 + 1);
  }
  // The range holds even if midnight passed in between.
  EXPECT_GE(timer, 0);
  EXPECT_LT(timer, 86400);
}

// Only texts that are no valid date or time: a valid one would set the clock.
TEST_F(RtFormat, SetDateAndTimeRejectMalformedTexts) {
  // Rejected for the calendar (2023 is no leap year), for a year of three or five digits, for a
  // missing part, for another separator and for text after the end.
  const char* dates[] = {"", "13-01-2020", "02-30-2021", "02-29-2023", "1-1", "01-01-202", "01-01-20201",
                         "01.01.2020", "01-01-2020x", "00-10-2020"};
  for (const char* text : dates) {
    SCOPED_TRACE(text);
    EXPECT_EQ(zq_SetDate(rtTemp(text)), 1);
    EXPECT_EQ(zq_ErrorGetNum(), 1);
  }
  // An hour of 24, a 60 for minutes or seconds, an empty part and a fourth part are all refused.
  const char* times[] = {"", "24", "12:60", "12:00:60", "12:", "1:2:3:4", "ab", "12-00", "123"};
  for (const char* text : times) {
    SCOPED_TRACE(text);
    EXPECT_EQ(zq_SetTime(rtTemp(text)), 1);
  }
}

// One PRINT USING statement per row, run in a child so that its console
// output can be read back; the error number is that of the last call.
TEST_F(RtFormat, PrintUsingFields) {
  struct Row {
    const char* format;
    // The print calls of one statement. They run inside the child, after the format has been set.
    std::function<void()> items;
    const char* out;
    int32_t error;
  };
  // Passed with the last item of a statement: the text up to the end of the format is printed,
  // then a line end. Rows that pass 0 throughout get no line end.
  const int32_t end = 0x80000001;
  // Halves round away from zero here, so 2.5 in "##" prints 3 where FORMAT gives 2. A number too
  // wide for its field is printed in full after a percent sign. Four carets give a two-digit
  // exponent, five give three digits.
  const Row rows[] = {
      {"##.##", [=] { zq_PrintUsingDouble(0, 3.14159, end); }, " 3.14\n", 0},
      {"#,###.## units", [=] { zq_PrintUsingDouble(0, 1234.567, end); }, "1,234.57 units\n", 0},
      {"##", [=] { zq_PrintUsingDouble(0, 2.5, end); }, " 3\n", 0},
      {"##", [=] { zq_PrintUsingLongint(0, 123, end); }, "%123\n", 0},
      {"+#.#", [=] { zq_PrintUsingDouble(0, -0.04, end); }, "-0.0\n", 0},
      {"**$#.##-", [=] { zq_PrintUsingDouble(0, -1.5, end); }, "**$1.50-\n", 0},
      {"##.##^^^^^", [=] { zq_PrintUsingDouble(0, 0.000125, end); }, " 1.25E-004\n", 0},
      {"#.#^^^^", [=] { zq_PrintUsingDouble(0, 0.000125, end); }, " .1E-03\n", 0}, // the first place is the sign's
      {"<&> [!] [\\ \\]", [=] {
         // "&" prints the whole string, "!" its first character, and the two backslashes with a
         // blank between them make a field of three, so "q" is padded with two blanks.
         zq_PrintUsingStr(0, rtTemp("abc"), 0);
         zq_PrintUsingStr(0, rtTemp("xyz"), 0);
         zq_PrintUsingStr(0, rtTemp("q"), end);
       }, "<abc> [x] [q  ]\n", 0},
      // The format starts over; the end prints the text up to the next field.
      {"a# b", [=] {
         // The second item finds no field left: " b" is printed, then the format starts again with
         // "a2". The closing " b" comes from zq_PrintUsingEnd.
         zq_PrintUsingLongint(0, 1, 0);
         zq_PrintUsingLongint(0, 2, 0);
       }, "a1 ba2 b", 0},
      {"#,#", [=] { zq_PrintUsingULongint(0, UINT64_MAX, end); }, "%18,446,744,073,709,551,615\n", 0},
      {"& ## #", [=] {
         // A boolean is the word "true" in a string field and -1 in a numeric one; in a single "#"
         // the two characters overflow.
         zq_PrintUsingBoolean(0, 1, 0);
         zq_PrintUsingBoolean(0, 1, 0);
         zq_PrintUsingBoolean(0, 1, end);
       }, "true -1 %-1\n", 0},
      {"##.#", [=] { zq_PrintUsingSingle(0, 0.15f, end); }, " 0.2\n", 0}, // 0.15, not 0.1499999
      // A field of the wrong kind, or none at all.
      {"x#", [=] { zq_PrintUsingStr(0, rtTemp("t"), end); }, "x\n", 1},
      {"none", [=] { zq_PrintUsingDouble(0, 1, end); }, "none\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    RtChildResult r = rtRunInChild([&] {
      zq_PrintUsingInit(rtTemp(row.format));
      row.items();
      // Saved before the statement is closed, so that the closing call cannot replace it.
      int32_t error = zq_ErrorGetNum();
      zq_PrintUsingEnd(0);
      // The runtime's console is flushed first, then the C stream beneath it; _exit flushes
      // neither.
      zq_hConsoleFlush();
      fflush(stdout);
      // A wrong error number or a leftover temporary turns into status 10 plus the error, so 11
      // means that error 1 was seen.
      _exit(error == row.error && zq_hStrTempInUse() == 0 ? 0 : 10 + error);
    });
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.status, 0) << "error number or temporaries left";
  }
}

} // namespace
