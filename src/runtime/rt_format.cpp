// FORMAT: a double written by a pattern as a number (placeholders, grouping,
// scaling, percent, exponent, sign position) or as a date serial. One walker
// reads the pattern twice: the first pass classifies it, collects the layout
// and counts the room; the second writes, never past the room it was given.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt.h"

namespace {

struct Seps {
  char thousands;
  char decimal;
  char date;
  char time;
};

// Output of one pass: with no buffer it only counts.
struct Out {
  // A null buffer marks the counting pass. The same writing code then runs in both passes, so the
  // count follows the writing step by step.
  char* buf;
  intptr_t room;
  intptr_t length;
  void put(char c) {
    if (buf && length < room)
      buf[length] = c;
    // The length advances even when the character is dropped for lack of room, so after a pass it
    // tells the size wanted, not the size written. Callers must clamp it before using it as a
    // string length.
    length++;
  }
  void text(const char* s, intptr_t n) {
    for (intptr_t i = 0; i < n; i++)
      put(s[i]);
  }
};

// Below this limit a truncated, non-negative double fits an unsigned long long, which is what
// zq_hFormatSplit relies on for its cast.
constexpr double kTwoTo64 = 18446744073709551616.0;
constexpr intptr_t kDigitRoom = 400; // any double's integer digits

// strchr also finds the terminating zero of its list, so the extra test on c keeps a NUL inside a
// pattern from counting as a match. The two tests below need it for the same reason.
bool isNumberChar(char c) { return strchr("#%+,-.0Ee", c) && c; }
bool isDateChar(char c) { return strchr("/:HMdhmnsty", c) && c; }
bool isDateLetter(char c) { return strchr("HMdhmnsty", c) && c; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Length of an AM/PM (5) or A/P (3) marker at p, else 0.
intptr_t ampmLength(const char* p, intptr_t left) {
  // The pattern is bounded by its length, not by a terminator, so the room left is checked before
  // any character is read.
  if (left >= 5 && lower(p[0]) == 'a' && lower(p[1]) == 'm' && p[2] == '/' && lower(p[3]) == 'p' &&
      lower(p[4]) == 'm')
    return 5;
  if (left >= 3 && lower(p[0]) == 'a' && p[1] == '/' && lower(p[2]) == 'p')
    return 3;
  return 0;
}

// ---- Numbers ------------------------------------------------------------------

// The value prepared for the second pass of a number pattern.
struct NumberText {
  char intDigits[kDigitRoom];
  intptr_t intCount;   // digits in intDigits
  // Kept as a count because the digits themselves are never stored; digitAt supplies '0' for every
  // index past intCount.
  intptr_t extraZeros; // zeros that follow them (digits beyond 19)
  char fracSmall[64];
  // Points either at fracSmall in this same struct or at a heap block that releaseNumber frees. A
  // plain copy of the struct would keep pointing into the old one.
  char* frac;
  intptr_t fracCount;
  // '-' or '+', or 0 when the value is zero.
  char sign;
  int32_t exponent;
  char expText[16];
  intptr_t expLength;
};

double powerOfTen(int32_t n) { return pow(10.0, (double)n); }

// Digits before the decimal point, taken from the logarithm: 1234 gives 4 and 0.5 gives 0. Small
// values go negative by the zeros after the point, so 0.05 gives -1. Zero and non-finite values
// give 0, which keeps log10 away from them.
int32_t integerDigitCount(double x) {
  x = fabs(x);
  return x != 0 && isfinite(x) ? (int32_t)floor(log10(x)) + 1 : 0;
}

// Rounds x to decimals places; an exact half goes toward zero.
double roundDecimals(double x, int32_t decimals) {
  double whole = trunc(x);
  double f = x - whole;
  if (decimals == 0) {
    // The fraction is compared as a whole number of 1e-15 steps. For 2.7 this is about 7e14, above
    // 5e14, so the result is 3. For 2.5 it is exactly 5e14, and x comes back with its fraction;
    // zq_hFormatSplit then drops that fraction when it prints it with no decimals.
    double t = trunc(f * 1e15);
    if (t > 5e14)
      return ceil(x);
    if (t < -5e14)
      return floor(x);
    return x;
  }
  // Above 300 decimals the value is left alone, since the power of ten would approach and then
  // pass the range of a double.
  if (f == 0 || decimals > 300)
    return x;
  double scale = powerOfTen(decimals);
  double t = f * scale;
  double k = trunc(t);
  // The remainder and the half are both brought to the same scale and truncated before comparing,
  // which hides noise in the last bits. For 1.256 at two decimals t is 25.6, k is 25, g is about
  // 6e12 and h is 5e12, so k becomes 26 and the result is 1.26. For 0.125 g equals h, and k stays
  // 12.
  double g = trunc((t - k) * 1e15 / scale);
  double h = trunc(5e14 / scale);
  if (g > h)
    k += 1;
  else if (g < -h)
    k -= 1;
  return k / scale + whole;
}

// Needs the finished layout of the first pass, as percent, scale and placeholder counts all change
// the digits. Scaling comes before rounding, so that the rounding applies to the digits shown. It
// returns false only when the fraction buffer can't be allocated, and then there is nothing to
// release.
bool prepareNumber(double x, const RtFormatLayout* layout, NumberText* num) {
  if (layout->percent)
    x *= 100;
  // The scale is a power of ten, three for each scaling comma: "0,," ends up as 6, so 1234567 is
  // shown as 1.
  if (layout->scale)
    x /= powerOfTen(layout->scale);
  int32_t m = integerDigitCount(x);
  int32_t e = 0;
  num->extraZeros = 0;
  if (layout->exponent) {
    // The exponent is chosen so that the mantissa fills the integer placeholders. With one
    // placeholder 1234 has m = 4, so e = 3 and x = 1.234; 0.00123 has m = -2, so e = -3 and x =
    // 1.23. Zero keeps exponent 0.
    if (x != 0) {
      // Past 20 placeholders the mantissa is cut to below 2^64 anyway.
      e = m - (layout->intDigits < 20 ? layout->intDigits : 20);
      if (e > 0)
        x /= powerOfTen(e);
      else if (-e > 308)
        x = x * pow(5.0, -e) * pow(2.0, -e);
      else
        x *= powerOfTen(-e);
      while (fabs(x) >= kTwoTo64) {
        x /= 10;
        e++;
      }
    }
  } else {
    if (m < 0 && -m >= layout->fracDigits)
      x = 0;
    // A double carries no more than about 17 significant digits, so the value is cut to 19 integer
    // digits, which fit 64 bits, and the rest become zeros. For 1e21 m is 22: x becomes 1e18 and
    // three zeros follow.
    if (m > 19) {
      x /= powerOfTen(m - 19);
      num->extraZeros = m - 19;
    }
  }
  x = roundDecimals(x, layout->fracDigits);
  // Rounding can push the mantissa to one digit too many. With "0.00E+00", 9.996 rounds to 10.00,
  // which is then turned into 1.00 with the exponent one higher.
  if (layout->exponent && integerDigitCount(trunc(x)) == layout->intDigits + 1) {
    e++;
    x /= 10;
  }
  num->frac = num->fracSmall;
  intptr_t fracRoom = (intptr_t)layout->fracDigits + 1;
  if (fracRoom > (intptr_t)sizeof num->fracSmall) {
    num->frac = (char*)malloc((size_t)fracRoom);
    if (!num->frac)
      return false;
  }
  zq_hFormatSplit(x, num->intDigits, sizeof num->intDigits, &num->intCount, num->frac, fracRoom, &num->fracCount,
                  &num->sign, layout->fracDigits);
  num->exponent = e;
  // Only the magnitude is stored; the sign of the exponent is written at the 'E', where the
  // pattern decides whether a plus is shown.
  num->expLength = snprintf(num->expText, sizeof num->expText, "%d", e < 0 ? -e : e);
  return true;
}

void releaseNumber(NumberText* num) {
  if (num->frac && num->frac != num->fracSmall)
    free(num->frac);
}

// Second-pass position in a number pattern.
struct NumberWriter {
  NumberText* num;
  const RtFormatLayout* layout;
  Seps seps;
  intptr_t next;      // index of the next integer digit
  intptr_t lead;      // placeholders still before the first digit
  intptr_t fracNext;  // index of the next fraction digit
  intptr_t expNext;   // index of the next exponent digit
  intptr_t expPad;    // zeros still before the exponent digits
  int32_t expSeen;    // exponent placeholders so far
  bool started;       // the first placeholder has been met
  intptr_t total() const { return num->intCount + num->extraZeros; }
  char digitAt(intptr_t i) const { return i < num->intCount ? num->intDigits[i] : '0'; }
  // Writes one integer digit, preceded by a separator when the digits left are a multiple of
  // three. For 1234567 the first call has 7 left and writes "1", the next has 6 left and writes
  // ",2". The test on next prevents a separator before the very first digit.
  void digit(Out* out) {
    intptr_t left = total() - next;
    if (left <= 0)
      return;
    if (layout->grouping && next > 0 && left % 3 == 0)
      out->put(seps.thousands);
    out->put(digitAt(next++));
  }
  // Runs once, at the first integer placeholder or at the decimal point. It writes the minus
  // unless the pattern has its own sign position, then the digits that outnumber the placeholders:
  // 12345 with "##" writes 123 here and leaves 45 for the two placeholders.
  void start(Out* out) {
    if (started)
      return;
    started = true;
    if (!layout->hasSign && num->sign == '-')
      out->put('-');
    while (total() - next > layout->intDigits)
      digit(out);
  }
};

// ---- Dates --------------------------------------------------------------------

struct DateFields {
  int32_t year, month, day, hour, minute, second, weekday;
};

void putNumber(Out* out, int32_t value, int width) {
  char text[16];
  int n = snprintf(text, sizeof text, "%0*d", width, (int)value);
  out->text(text, n);
}

// Takes over the temporary string: its text is copied out first and the string is then released,
// so the caller must not use it again.
void putTemp(Out* out, ZQSTRING* s) {
  if (s && s->data)
    out->text(s->data, ZQ_STRLEN(s));
  zq_hStrDelTemp(s);
}

bool walk(Out* out, bool firstPass, const char* pattern, intptr_t length, double value, RtFormatLayout* layout,
          Seps seps);

// A locale pattern formatted with the same value; it expands no nested
// pattern itself, so a locale cannot make it recurse.
void putNested(Out* out, double value, bool shortDate, Seps seps) {
  char pattern[96];
  if (!(shortDate ? zq_hLocaleShortDate(pattern, sizeof pattern, 0) : zq_hLocaleTimeFormat(pattern, sizeof pattern, 0)))
    return;
  RtFormatLayout inner = {};
  // With nesting set, dateToken refuses the five-letter runs that would lead back here. The layout
  // is a separate one, so an AM/PM marker in the locale pattern doesn't change the hours of the
  // outer pattern.
  inner.nesting = 1;
  Out count = {nullptr, 0, 0};
  intptr_t n = (intptr_t)strlen(pattern);
  // The nested pattern needs both of its passes even while the outer one is only counting. The
  // second then writes to an outer output without a buffer, which adds the exact length to the
  // outer count.
  if (walk(&count, true, pattern, n, value, &inner, seps))
    walk(out, false, pattern, n, value, &inner, seps);
}

// Writes the date token of run letters starting at p; returns the characters
// used, or 0 when the run length has no token.
intptr_t dateToken(Out* out, char letter, intptr_t run, const DateFields* f, double value, RtFormatLayout* layout,
                   bool* afterHour, Seps seps) {
  bool pm = f->hour >= 12;
  bool nestOk = layout->nesting == 0;
  // One or two 'm' mean minutes when the last token was an hour, as in "hh:mm"; otherwise they are
  // the month. Separators between the two don't clear the flag, only another token does.
  if (letter == 'm' && run <= 2 && *afterHour)
    letter = 'n';
  else if (letter == 'm')
    letter = 'M';
  switch (letter) {
  case 'd':
    if (run <= 2)
      putNumber(out, f->day, (int)run);
    else if (run <= 4)
      putTemp(out, zq_hWeekdayName(f->weekday, run == 3, 1));
    else if (run == 5 && nestOk)
      putNested(out, value, true, seps);
    else
      return 0;
    break;
  case 'M':
    if (run <= 2)
      putNumber(out, f->month, (int)run);
    else if (run <= 4)
      putTemp(out, zq_hMonthName(f->month, run == 3));
    else
      return 0;
    break;
  case 'n':
    if (run > 2)
      return 0;
    putNumber(out, f->minute, (int)run);
    break;
  case 's':
    if (run > 2)
      return 0;
    putNumber(out, f->second, (int)run);
    break;
  case 'h':
  case 'H': {
    if (run > 2)
      return 0;
    int32_t hour = f->hour;
    // The 12-hour form turns 0 into 12 and 15 into 3. The flag may still be unset here in the
    // first pass if the marker stands later in the pattern, but the second pass starts with it
    // known. 'H' ignores it.
    if (letter == 'h' && layout->hasAmPm) {
      hour %= 12;
      if (hour == 0)
        hour = 12;
    }
    putNumber(out, hour, (int)run);
    *afterHour = true;
    // Returns directly to skip the reset of afterHour below, so that a following 'm' is read as
    // minutes.
    return run;
  }
  case 't':
    if (run <= 2) {
      out->put(pm ? 'P' : 'A');
      if (run == 2)
        out->put('M');
      layout->hasAmPm = 1;
    } else if (run == 5 && nestOk) {
      putNested(out, value, false, seps);
    } else {
      return 0;
    }
    break;
  case 'y':
    // The second remainder keeps the result within 0 to 99 for negative years too: -5 % 100 is -5,
    // which becomes 95.
    if (run <= 2)
      putNumber(out, (f->year % 100 + 100) % 100, 2);
    else if (run == 4)
      putNumber(out, f->year, 4);
    else
      return 0;
    break;
  default:
    return 0;
  }
  *afterHour = false;
  return run;
}

// ---- The walker -------------------------------------------------------------------

bool patternError() {
  zq_ErrorSetNum(RtErrIllegalFunctionCall);
  return false;
}

// Counts a number pattern's layout character; false for a malformed pattern.
bool numberFirstPass(const char* p, intptr_t left, intptr_t* used, RtFormatLayout* layout, Out* out, bool* inFraction,
                     bool* inExponent, bool* afterComma) {
  char c = *p;
  *used = 1;
  bool comma = false;
  switch (c) {
  case '0':
  case '#':
    // A placeholder belongs to the part the walk is in: exponent once an 'E' was met, fraction
    // after the point, else integer.
    if (*inExponent)
      layout->expDigits++;
    else if (*inFraction)
      layout->fracDigits++;
    else
      layout->intDigits++;
    // Integer placeholders are not counted here, because the value may need more digits than the
    // pattern has. Their room comes from varLength at the end of walk.
    if (*inExponent || *inFraction)
      out->put(c);
    break;
  case '.':
    if (!layout->hasPoint) {
      layout->hasPoint = 1;
      *inFraction = true;
      // A run of n commas adds only 3 * (n - 1) when it is met, and the missing 3 comes later. For
      // "0,,0." it is added here; for "0,,." the comma case has already added it, which afterComma
      // reports; without a point walk adds it at the end.
      if (!*afterComma && layout->scale > 0)
        layout->scale += 3;
    }
    out->put(c);
    break;
  case '%':
    if (layout->percent)
      return patternError();
    layout->percent = 1;
    out->put(c);
    break;
  case 'E':
  case 'e':
    if (layout->exponent && layout->expDigits > 0)
      return patternError();
    // An exponent needs its sign character, which is consumed together with the 'E' and so never
    // taken for the sign position of the number.
    if (left < 2 || (p[1] != '+' && p[1] != '-'))
      return patternError();
    layout->exponent = 1;
    if (p[1] == '+')
      layout->exponentPlus = 1;
    *inExponent = true;
    *used = 2;
    out->text("E+", 2);
    break;
  case '+':
  case '-':
    // Only the first sign character is the sign position; later ones are literal text. signDone
    // makes the same distinction in the second pass.
    if (!layout->hasSign) {
      layout->hasSign = 1;
      layout->signPlus = c == '+';
    }
    out->put(c);
    break;
  case ',': {
    intptr_t run = 1;
    while (run < left && p[run] == ',')
      run++;
    bool beforePoint = run < left && p[run] == '.';
    // A single comma not directly before the point asks for grouping, as in "#,##0". Longer runs,
    // and a comma before the point, scale the value instead. Commas take no room themselves.
    if (run == 1 && !beforePoint)
      layout->grouping = 1;
    layout->scale += 3 * (int32_t)(run - 1);
    if (beforePoint)
      layout->scale += 3;
    *used = run;
    comma = true;
    break;
  }
  default:
    out->put(c);
    break;
  }
  *afterComma = comma;
  return true;
}

// Writes one number pattern character in the second pass.
intptr_t numberSecondPass(const char* p, intptr_t left, NumberWriter* w, Out* out, bool* inFraction, bool* inExponent,
                          bool* signDone) {
  char c = *p;
  const RtFormatLayout* layout = w->layout;
  NumberText* num = w->num;
  switch (c) {
  case '0':
  case '#':
    if (*inExponent) {
      w->expSeen++;
      // Surplus exponent placeholders come first: exponent 5 with "E+000" has expPad 2 and gives
      // 005, while '#' in those places writes nothing.
      if (w->expPad > 0) {
        if (c == '0')
          out->put('0');
        w->expPad--;
      } else if (w->expNext < num->expLength) {
        out->put(num->expText[w->expNext++]);
      }
      // The last placeholder also writes the digits that had no place of their own, so exponent 12
      // with "E+0" still shows 12.
      if (w->expSeen == layout->expDigits)
        while (w->expNext < num->expLength)
          out->put(num->expText[w->expNext++]);
    } else if (*inFraction) {
      // Trailing zeros were trimmed from the fraction, so once it runs out '0' pads and '#' writes
      // nothing: 1.5 gives 1.50 with "0.00" and 1.5 with "0.##".
      if (w->fracNext < num->fracCount)
        out->put(num->frac[w->fracNext++]);
      else if (c == '0')
        out->put('0');
    } else {
      w->start(out);
      // Placeholders beyond the digits of the value are used up first: 7 with "000" has lead 2 and
      // gives 007. A value such as 0.5 has no integer digits, so "0.0" shows 0.5 and "#.0" shows
      // .5.
      if (w->lead > 0) {
        if (c == '0')
          out->put('0');
        w->lead--;
      } else {
        w->digit(out);
      }
    }
    return 1;
  case '.':
    // Without an integer placeholder before the point the integer digits are written here, so 12.5
    // with ".00" gives 12.50.
    if (!*inExponent)
      w->start(out);
    *inFraction = true;
    out->put(w->seps.decimal);
    return 1;
  case 'E':
  case 'e':
    out->put(c);
    *inExponent = true;
    w->expPad = layout->expDigits - num->expLength;
    // "E+" shows the sign of the exponent either way, "E-" only a minus.
    if (left >= 2 && p[1] == '+')
      out->put(num->exponent < 0 ? '-' : '+');
    else if (left >= 2 && num->exponent < 0)
      out->put('-');
    return 2;
  case '+':
  case '-':
    if (*signDone) {
      out->put(c);
    } else {
      *signDone = true;
      if (num->sign == '-')
        out->put('-');
      else if (c == '+')
        out->put('+');
    }
    return 1;
  case ',': {
    intptr_t run = 1;
    while (run < left && p[run] == ',')
      run++;
    return run;
  }
  default:
    out->put(c);
    return 1;
  }
}

bool walk(Out* out, bool firstPass, const char* pattern, intptr_t length, double value, RtFormatLayout* layout,
          Seps seps) {
  NumberText num;
  NumberWriter writer = {};
  DateFields fields = {};
  // The number is prepared only in the second pass, because a percent sign or a placeholder at the
  // very end of the pattern still affects its first digit.
  if (!firstPass && layout->kind == 1) {
    if (!prepareNumber(value, layout, &num)) {
      zq_ErrorSetNum(RtErrOutOfMemory);
      return false;
    }
    writer.num = &num;
    writer.layout = layout;
    writer.seps = seps;
    writer.lead = layout->intDigits - writer.total();
  }
  // The first pass decodes the date before it knows the kind, since the length of a date text
  // depends on its fields, such as the names of month and weekday.
  if (layout->kind == 2 || firstPass) {
    zq_hDateDecode(value, &fields.year, &fields.month, &fields.day);
    zq_hTimeDecode(value, &fields.hour, &fields.minute, &fields.second, 1);
    fields.weekday = zq_hWeekday(value, 1);
  }
  bool classified = false, inFraction = false, inExponent = false, afterComma = false, signDone = false;
  bool afterHour = false;
  int32_t dateTokens = 0;
  int32_t kind = firstPass ? 0 : layout->kind;
  for (intptr_t i = 0; i < length;) {
    char c = pattern[i];
    if (c == '"') {
      // Quoted text is copied literally and doesn't classify the pattern. Without a closing quote
      // it reaches to the end.
      intptr_t j = i + 1;
      while (j < length && pattern[j] != '"')
        out->put(pattern[j++]);
      i = j + 1;
      afterComma = false;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < length)
        out->put(pattern[i + 1]);
      i += 2;
      afterComma = false;
      continue;
    }
    // The first unquoted, unescaped number or date character decides for the whole pattern. So in
    // "dd-mm" the '-' is plain text, although it would have made a number pattern had it come
    // first.
    if (!classified && (isNumberChar(c) || isDateChar(c))) {
      classified = true;
      if (firstPass)
        kind = layout->kind = isNumberChar(c) ? 1 : 2;
    }
    if (!classified || kind == 0) {
      out->put(c);
      i++;
    } else if (kind == 1) {
      intptr_t used = 1;
      if (firstPass) {
        if (!numberFirstPass(pattern + i, length - i, &used, layout, out, &inFraction, &inExponent, &afterComma))
          return false;
      } else {
        used = numberSecondPass(pattern + i, length - i, &writer, out, &inFraction, &inExponent, &signDone);
      }
      i += used;
    } else if (intptr_t marker = ampmLength(pattern + i, length - i)) {
      bool pm = fields.hour >= 12;
      // The marker is copied from the pattern, so its case is kept: at 15 hours "am/pm" gives pm
      // and "A/P" gives P.
      intptr_t slash = marker == 5 ? 2 : 1;
      if (pm)
        out->text(pattern + i + slash + 1, marker - slash - 1);
      else
        out->text(pattern + i, slash);
      if (firstPass)
        layout->hasAmPm = 1, dateTokens++;
      i += marker;
    } else if (c == '/' || c == ':') {
      out->put(c == '/' ? seps.date : seps.time);
      i++;
    } else if (isDateLetter(c)) {
      intptr_t run = 1;
      while (i + run < length && pattern[i + run] == c)
        run++;
      intptr_t used = dateToken(out, c, run, &fields, value, layout, &afterHour, seps);
      // A run without a token gives up its first letter as text and the rest is tried again, so
      // "yyy" in 1999 gives y99.
      if (used == 0) {
        out->put(c);
        used = 1;
      } else {
        dateTokens++;
      }
      i += used;
    } else {
      out->put(c);
      i++;
    }
  }
  if (firstPass) {
    layout->fixedLength = out->length;
    if (layout->kind == 1) {
      if (!layout->hasPoint && layout->scale > 0)
        layout->scale += 3;
      // The integer digits as the second pass may find them, their
      // separators, an exponent and a sign.
      double x = fabs(value) * (layout->percent ? 100 : 1);
      int32_t digits = isfinite(x) ? integerDigitCount(x) + 2 : 19;
      if (digits < 19)
        digits = 19;
      if (digits < layout->intDigits)
        digits = layout->intDigits;
      layout->varLength = (intptr_t)digits + digits / 3 + 1 + 5 + 1;
    } else {
      // An hour field may widen once the AM/PM marker later in the pattern is known.
      layout->varLength = 2 * (intptr_t)dateTokens;
    }
  } else if (layout->kind == 1) {
    releaseNumber(&num);
  }
  return true;
}

// The general form: up to 11 decimals, no trailing zeros, no leading "0".
ZQSTRING* generalForm(double value, char decimal) {
  char text[kDigitRoom + 32];
  intptr_t n = 0;
  if (!isfinite(value)) {
    n = snprintf(text, sizeof text, "%s", value != value ? "nan" : value < 0 ? "-inf" : "inf");
  } else {
    char digits[kDigitRoom], frac[16], sign;
    intptr_t intCount, fracCount;
    // The integer part has no digits when it is zero and the value is not, so 0.5 gives .5, while
    // 0 itself gives 0.
    zq_hFormatSplit(value, digits, sizeof digits, &intCount, frac, sizeof frac, &fracCount, &sign, 11);
    // A value that shows no digit at all is zero, without a sign.
    if (intCount == 0 && fracCount == 0)
      text[n++] = '0';
    else if (sign == '-')
      text[n++] = '-';
    memcpy(text + n, digits, (size_t)intCount);
    n += intCount;
    if (fracCount) {
      text[n++] = decimal;
      memcpy(text + n, frac, (size_t)fracCount);
      n += fracCount;
    }
  }
  return zq_hStrMakeTemp(text, n);
}

char firstChar(const char* text, char fallback) { return text && text[0] ? text[0] : fallback; }

} // namespace

extern "C" {

// Splits a value into digit texts without terminators, so callers must use the counts. The
// fraction is rounded on its own, apart from the integer part, and its trailing zeros are removed.
void zq_hFormatSplit(double value, char* intDigits, intptr_t intRoom, intptr_t* intCount, char* fracDigits,
                     intptr_t fracRoom, intptr_t* fracCount, char* sign, int32_t decimals) {
  double whole = trunc(value);
  double f = value - whole;
  if (decimals < 0)
    decimals = 0;
  char small[80];
  char* text = small;
  size_t need = (size_t)decimals + 8;
  if (need > sizeof small)
    text = (char*)malloc(need);
  intptr_t n = 0;
  bool carry = false;
  if (text) {
    snprintf(text, need, "%.*f", (int)decimals, fabs(f));
    // The fraction is below 1, so a leading '1' can only come from rounding: 0.9996 at three
    // decimals prints 1.000. The fraction is then empty and the integer part gains one.
    carry = text[0] == '1';
    // With no decimals the text is a single digit without a point, and skipping one character
    // leaves an empty fraction.
    const char* digits = text[1] == '.' ? text + 2 : text + 1;
    n = (intptr_t)strlen(digits);
    while (n > 0 && digits[n - 1] == '0')
      n--;
    if (carry)
      n = 0;
    if (n > fracRoom)
      n = fracRoom;
    memcpy(fracDigits, digits, (size_t)n);
    if (text != small)
      free(text);
  }
  *fracCount = n;

  // A fraction that rounds up to a whole unit carries into the integer part.
  double integer = fabs(whole) + (carry ? 1 : 0);
  char buf[kDigitRoom];
  intptr_t count = 0;
  if (integer != 0 || value == 0) {
    if (integer < kTwoTo64)
      count = snprintf(buf, sizeof buf, "%llu", (unsigned long long)integer);
    else
      count = snprintf(buf, sizeof buf, "%.0f", integer);
  }
  if (count > intRoom)
    count = intRoom;
  memcpy(intDigits, buf, (size_t)count);
  *intCount = count;
  *sign = value < 0 ? '-' : value > 0 ? '+' : 0;
}

// Without a result it runs the first pass and fills the layout, which must start zeroed. With one
// it runs the second pass, which needs the same pattern and value and that filled layout; the
// length of the result is the room it may use, and is then set to what was written.
int32_t zq_hFormatEngine(ZQSTRING* result, const char* pattern, intptr_t length, double value,
                         RtFormatLayout* layout, char thousands, char decimal, char dateSep, char timeSep) {
  Seps seps = {thousands, decimal, dateSep, timeSep};
  if (!result) {
    Out count = {nullptr, 0, 0};
    return walk(&count, true, pattern, length, value, layout, seps);
  }
  Out out = {result->data, ZQ_STRLEN(result), 0};
  if (!walk(&out, false, pattern, length, value, layout, seps))
    return 0;
  zq_hStrSetLen(result, out.length < out.room ? out.length : out.room);
  return 1;
}

ZQSTRING* zq_hStrFormat(double value, const char* pattern, intptr_t length) {
  zq_ErrorSetNum(RtErrOk);
  // Each separator query overwrites the last one's text.
  char dateSep = firstChar(zq_hLocaleSep(0, 0), '/');
  char timeSep = firstChar(zq_hLocaleSep(1, 0), ':');
  char decimal = firstChar(zq_hLocaleSep(2, 0), '.');
  char thousands = firstChar(zq_hLocaleSep(3, 0), ',');
  if (!pattern || length <= 0)
    return generalForm(value, decimal);
  RtFormatLayout layout = {};
  if (!zq_hFormatEngine(nullptr, pattern, length, value, &layout, thousands, decimal, dateSep, timeSep))
    return zq_hEmptyStr();
  // Values that no digit layout can hold (infinities, overflow by "%").
  if (layout.kind == 1 && !isfinite(value * (layout.percent ? 100 : 1)))
    return generalForm(value, decimal);
  intptr_t room = 0;
  // The room is an upper bound, the counted text plus the part that depends on the value, and the
  // second engine call shortens the string to its real length.
  if (!zq_hSizeAdd(layout.fixedLength, layout.varLength, &room)) {
    zq_ErrorSetNum(RtErrOutOfMemory);
    return zq_hEmptyStr();
  }
  if (room == 0)
    return zq_hEmptyStr();
  ZQSTRING* result = zq_hStrAllocTemp(nullptr, room);
  if (!result) {
    zq_ErrorSetNum(RtErrOutOfMemory);
    return zq_hEmptyStr();
  }
  if (!zq_hFormatEngine(result, pattern, length, value, &layout, thousands, decimal, dateSep, timeSep) ||
      ZQ_STRLEN(result) == 0) {
    zq_hStrDelTemp(result);
    return zq_hEmptyStr();
  }
  return result;
}

ZQSTRING* zq_hStrFormatNumber(double value, ZQSTRING* pattern) {
  const char* text = pattern ? pattern->data : nullptr;
  intptr_t length = text ? ZQ_STRLEN(pattern) : 0;
  ZQSTRING* result = zq_hStrFormat(value, text, length);
  // The text read by the formatting belongs to the pattern string, so it may be released only
  // after the result is built.
  zq_hStrDelTemp(pattern);
  return result;
}

} // extern "C"
