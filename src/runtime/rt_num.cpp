// Number-text conversions both ways and the small numeric built-ins. All
// formatting is bounded; string arguments are released before returning.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "rt.h"

namespace {

// A borrowed stretch of characters with its length: it owns nothing and carries no terminating
// NUL, so the string behind it must outlive it and C conversions need a copy through withCopy.
struct Text {
  const char* data;
  intptr_t len;
};

// The text after the leading blanks (byte 32 only).
Text afterBlanks(const char* text, intptr_t length) {
  // A null text or a length of zero or less gives an empty Text, which the callers turn into a
  // result of 0.
  if (!text || length <= 0)
    return {text, 0};
  const char* p = zq_hSkipCharFwd(text, length, ' ');
  return {p, length - (p - text)};
}

// Views a string argument without taking it over. A null descriptor and one without data both give
// an empty Text. The view points into the string, so release has to come after the last use of it.
Text argText(ZQSTRING* s) {
  if (!s || !s->data)
    return {nullptr, 0};
  return {s->data, ZQ_STRLEN(s)};
}

// Gives back a string argument once its value has been read; a null argument is allowed.
void release(ZQSTRING* s) {
  if (s)
    zq_hStrDelTemp(s);
}

// Radix selected by an "&" prefix: the digits and the radix, or radix 0.
int prefixRadix(Text t, Text* digits) {
  // A lone "&" is not a prefix. With radix 0 the digits output stays unwritten, so callers may
  // read it only after a nonzero result.
  if (t.len < 2 || t.data[0] != '&')
    return 0;
  switch (t.data[1]) {
  case 'H':
  case 'h':
    *digits = {t.data + 2, t.len - 2};
    return 16;
  case 'B':
  case 'b':
    *digits = {t.data + 2, t.len - 2};
    return 2;
  case 'O':
  case 'o':
    *digits = {t.data + 2, t.len - 2};
    return 8;
  // "&" followed by anything else is octal too, with the digits starting right after it: "&17"
  // gives 15.
  default:
    *digits = {t.data + 1, t.len - 1};
    return 8;
  }
}

// Value of a digit in the given radix, or -1. The last test rejects digits the radix does not
// have, such as 8 in octal or 2 in binary, and this is what ends a number in parseRadix.
int digitValue(char c, int radix) {
  int v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else
    return -1;
  return v < radix ? v : -1;
}

// Reads digits up to the first invalid one; no digits give 0. Too many digits do not saturate: the
// high ones fall out of T, so "123456789" in radix 16 becomes 23456789 hex in 32 bits but stays
// whole in 64.
template <typename T> T parseRadix(const char* text, intptr_t length, int radix) {
  T value = 0;
  if (!text || length <= 0)
    return 0;
  for (intptr_t i = 0; i < length; i++) {
    int d = digitValue(text[i], radix);
    if (d < 0)
      break;
    value = (T)(value * (T)radix + (T)d);
  }
  return value;
}

// Runs a C conversion on a NUL-terminated copy of the text.
constexpr intptr_t LOCAL_COPY = 128;

// The result type is that of the conversion, and 0 is returned when no memory can be had. dToE
// rewrites the exponent letter D, which strtod does not know, so that "1D3" reads as 1000; the
// integer conversions pass false.
template <typename F> auto withCopy(Text t, bool dToE, F convert) -> decltype(convert("")) {
  char local[LOCAL_COPY];
  char* buf = local;
  // The local buffer takes up to 127 characters plus the NUL; a text of 128 or more goes to the
  // heap.
  if (t.len >= LOCAL_COPY) {
    buf = (char*)malloc((size_t)t.len + 1);
    if (!buf)
      return 0;
  }
  for (intptr_t i = 0; i < t.len; i++) {
    char c = t.data[i];
    if (dToE && c == 'D')
      c = 'E';
    else if (dToE && c == 'd')
      c = 'e';
    buf[i] = c;
  }
  buf[t.len] = '\0';
  auto r = convert(buf);
  if (buf != local)
    free(buf);
  return r;
}

// Makes the returned string from a formatter's buffer. The formatters report a text that does not
// fit as length 0, which becomes the empty string here.
ZQSTRING* textResult(const char* buf, int length) {
  if (length <= 0)
    return zq_hEmptyStr();
  return zq_hStrMakeTemp(buf, length);
}

// Removes a trailing point that "%g" can leave.
int dropPoint(char* buf, int length) {
  if (length > 0 && buf[length - 1] == '.')
    buf[--length] = '\0';
  return length;
}

// Classic text: fixed point while the significant digits, with the zeros
// between the point and the first of them, fit in the type's `digits`
// places; otherwise one digit before the point and a signed exponent of at
// least two digits, E for single precision and D for double. No 0 before the
// point (.25). Digits are rounded as "%.*e" rounds them.
int classicText(char* buf, size_t room, double x, int digits, char exponentLetter) {
  char e[48];
  // One digit before the point and digits - 1 after it give exactly `digits` significant digits.
  // Rounding happens here, before the layout is chosen, so a value that rounds up to the next
  // power of ten is laid out with its new exponent.
  int n = snprintf(e, sizeof e, "%.*e", digits - 1, x);
  if (n <= 0 || (size_t)n >= sizeof e)
    return 0;
  const char* p = e[0] == '-' ? e + 1 : e;
  if (*p < '0' || *p > '9') { // inf, nan
    if ((size_t)n >= room)
      return 0;
    memcpy(buf, e, (size_t)n + 1);
    return n;
  }
  char mantissa[24];
  int count = 0;
  mantissa[count++] = *p++;
  if (*p == '.')
    for (p++; *p >= '0' && *p <= '9'; p++)
      mantissa[count++] = *p;
  // Trailing zeros are not significant: 0.25 arrives as 2.500000e-01 and leaves the mantissa "25"
  // with exponent -1. One digit stays, so zero is still "0".
  while (count > 1 && mantissa[count - 1] == '0')
    count--;
  int exp10 = *p == 'e' ? atoi(p + 1) : 0; // of the leading digit
  char text[64];
  int t = 0;
  if (e[0] == '-')
    text[t++] = '-';
  // Fixed point with a whole part: the first exp10 + 1 places come from the mantissa, and zeros
  // fill the places it no longer has. 12.5 has mantissa "125" and exponent 1, hence "12", the
  // point and "5"; 1000000 has only "1" and gets six zeros.
  if (exp10 >= 0 && exp10 < digits) {
    for (int i = 0; i <= exp10; i++)
      text[t++] = i < count ? mantissa[i] : '0';
    if (count > exp10 + 1) {
      text[t++] = '.';
      for (int i = exp10 + 1; i < count; i++)
        text[t++] = mantissa[i];
    }
  } else if (exp10 < 0 && count - exp10 - 1 <= digits) {
    text[t++] = '.';
    for (int i = 0; i < -exp10 - 1; i++)
      text[t++] = '0';
    for (int i = 0; i < count; i++)
      text[t++] = mantissa[i];
  } else {
    // Exponent form. With 7 digits, 1E-7 needs 1 + 7 - 1 = 7 places and is still written .0000001,
    // while 1.5E-7 would need 8 and becomes 1.5E-07. At the other end 10000000 has exponent 7,
    // which is no longer below 7, and becomes 1E+07.
    text[t++] = mantissa[0];
    if (count > 1) {
      text[t++] = '.';
      for (int i = 1; i < count; i++)
        text[t++] = mantissa[i];
    }
    int magnitude = exp10 < 0 ? -exp10 : exp10;
    t += snprintf(text + t, sizeof text - (size_t)t, "%c%c%02d", exponentLetter, exp10 < 0 ? '-' : '+', magnitude);
  }
  // The text is built aside and copied only when it fits with its NUL, so the caller's buffer is
  // untouched on failure.
  if ((size_t)t >= room)
    return 0;
  memcpy(buf, text, (size_t)t);
  buf[t] = '\0';
  return t;
}

// The "%.*g" text of x when x is exactly a short decimal (an integer over a
// power of ten) of at most `digits` significant digits in fixed notation,
// which the format would print unrounded; 0 for every other value, which the
// format then works out. With x = m * 2^e (m odd), x * 10^k = m * 5^k *
// 2^(e+k) is an integer exactly when k >= -e: integer arithmetic decides.
int exactDecimalText(char* buf, size_t room, double x, int digits) {
  double a = __builtin_fabs(x);
  // Written as negated comparisons so that NaN is turned away as well; zero, infinities and values
  // outside the range go to the general format too.
  if (!(a >= 1e-4) || !(a < 1e15))
    return 0;
  uint64_t bits;
  memcpy(&bits, &a, sizeof bits);
  // The stored 52 fraction bits with the implied leading 1 form an integer; 1075 is the exponent
  // bias 1023 plus those 52 bits, so a = m * 2^e holds exactly.
  uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52); // normal: a >= 1e-4
  int e = (int)((bits >> 52) & 0x7FF) - 1075;
  int zeros = __builtin_ctzll(m);
  // Dropping the factors of two makes m odd, so k is the smallest number of decimal places that
  // holds the value exactly.
  m >>= zeros;
  e += zeros;
  int k = e >= 0 ? 0 : -e;
  // More places can never pass: with a >= 1e-4 and k = 23 the scaled integer is at least 10^19,
  // and as an odd multiple of 5 it has no trailing zeros to drop, so it exceeds the 16 digits used
  // at most.
  if (k > 22)
    return 0;
  uint64_t scaled = m;
  if (e >= 0) {
    scaled = m << e; // below 1e15: no bits lost
  } else {
    // Multiplying by 5^k is enough, since the 2^k of 10^k cancels against 2^e. 0.375 is 3 * 2^-3,
    // so k is 3 and 3 * 125 gives 375. An overflow past 64 bits means too many digits and leaves
    // the value to the general format.
    for (int i = 0; i < k; i++)
      if (__builtin_mul_overflow(scaled, (uint64_t)5, &scaled))
        return 0;
  }
  char num[24];
  int d = zq_hFormatULongint(num, sizeof num, scaled);
  int significant = d;
  // Zeros at the end occur only for whole numbers (k = 0), where they are printed but do not count
  // as significant: 1500000 has two significant digits.
  while (significant > 1 && num[significant - 1] == '0')
    significant--;
  int exponent = d - 1 - k; // of the leading digit
  // The same limits at which "%g" changes to exponent notation. With 7 digits, 12000000 has
  // exponent 7 and is refused here, so that the format writes it as 1.2e+07.
  if (significant > digits || exponent >= digits || exponent < -4)
    return 0;
  char text[48];
  int n = 0;
  if (x < 0)
    text[n++] = '-';
  // The last k digits stand after the point: 2.5 gives 25 with k = 1, split into "2" and "5". When
  // there are no digits left for the whole part, a 0 and padding zeros take their place: 0.0625
  // gives 625 with k = 4, hence "0.", one zero and "625".
  if (d > k) {
    memcpy(text + n, num, (size_t)(d - k));
    n += d - k;
    if (k > 0) {
      text[n++] = '.';
      memcpy(text + n, num + d - k, (size_t)k);
      n += k;
    }
  } else {
    text[n++] = '0';
    text[n++] = '.';
    for (int i = d; i < k; i++)
      text[n++] = '0';
    memcpy(text + n, num, (size_t)d);
    n += d;
  }
  if ((size_t)n >= room)
    return 0;
  memcpy(buf, text, (size_t)n);
  buf[n] = '\0';
  return n;
}

// Common path of the four floating-point formatters. The plain style tries the exact integer route
// first and falls back to snprintf; both must give the same text, as the first is only a shortcut.
// A result of 0 means the text did not fit.
int formatFloat(char* buf, size_t room, double x, int digits, bool classic) {
  if (classic)
    return classicText(buf, room, x == 0 ? 0.0 : x, digits, digits > 7 ? 'D' : 'E'); // no "-0"
  int n = exactDecimalText(buf, room, x, digits);
  if (n == 0)
    n = snprintf(buf, room, "%.*g", digits, x);
  if (n < 0 || (size_t)n >= room)
    return 0;
  return dropPoint(buf, n);
}

// Makes the HEX, OCT and BIN strings; bits is the width of one digit (4, 3 or 1). 64 binary digits
// fit the local buffer, so only a larger requested width reaches the allocation.
ZQSTRING* radixText(uint64_t value, int bits, int32_t count) {
  char local[72];
  int n = zq_hRadixDigits(local, sizeof local, value, bits, count);
  if (n < (int)sizeof local)
    return textResult(local, n);
  // The first call wrote nothing and only returned the width needed. The second passes n + 1 as
  // room because the digits are followed by a NUL.
  ZQSTRING* r = zq_hStrAllocTemp(nullptr, n);
  if (!r)
    return zq_hEmptyStr();
  zq_hRadixDigits(r->data, (size_t)n + 1, value, bits, count);
  return r;
}

// Puts a blank where a minus sign would stand, so 5 becomes " 5" and -5 stays "-5".
ZQSTRING* withBlank(const char* text, int length, bool blank) {
  char buf[48];
  int n = snprintf(buf, sizeof buf, "%s%.*s", blank ? " " : "", length, text);
  return textResult(buf, n < (int)sizeof buf ? n : 0);
}

// Reads the first n bytes of the string as a value in the machine's byte order. A shorter string
// leaves dst alone, which is why the callers set their result to 0 beforehand; further bytes are
// ignored. The argument is released either way.
void cvFromStr(ZQSTRING* s, intptr_t n, void* dst) {
  Text t = argText(s);
  if (n > 0 && t.len >= n)
    memcpy(dst, t.data, (size_t)n);
  release(s);
}

// The reverse of cvFromStr: the string holds the raw bytes of the value, as many as its type has.
ZQSTRING* mkFromBytes(intptr_t n, const void* src) { return zq_hStrMakeTemp((const char*)src, n); }

// Rounds toward zero. Below 2^52 the value surely fits an int64_t, so the cast is defined; larger
// values have no fraction and NaN fails the comparison, so they return unchanged. Negative zero
// becomes plain 0, but copysign keeps the sign of a fraction cut to zero: -0.5 gives -0.0.
double truncDouble(double x) {
  if (x == 0 || !(__builtin_fabs(x) < 4503599627370496.0)) // 2^52: already integral, or NaN
    return x == 0 ? 0.0 : x;
  return __builtin_copysign((double)(int64_t)x, x);
}

// As truncDouble, with the limit at which a float has no fraction bits left; int32_t is wide
// enough below it.
float truncSingle(float x) {
  if (x == 0 || !(__builtin_fabsf(x) < 8388608.0f)) // 2^23
    return x == 0 ? 0.0f : x;
  return __builtin_copysignf((float)(int32_t)x, x);
}

} // namespace

uint64_t zq_hParseRadix(const char* text, intptr_t length, int radix) {
  return parseRadix<uint64_t>(text, length, radix);
}

uint32_t zq_hParseRadix32(const char* text, intptr_t length, int radix) {
  return parseRadix<uint32_t>(text, length, radix);
}

// Radix digits are read as 64 bits and then taken as signed: "&HFFFFFFFF" gives 4294967295, but
// sixteen F digits give -1. Decimal text ends at the first character strtod cannot use, and text
// with no number gives 0.
double zq_hStrToDouble(const char* text, intptr_t length) {
  Text t = afterBlanks(text, length);
  if (t.len <= 0)
    return 0;
  Text digits;
  if (int radix = prefixRadix(t, &digits))
    return (double)(int64_t)zq_hParseRadix(digits.data, digits.len, radix);
  // strtod would read this as a hexadecimal number; here it counts as the digit 0 followed by
  // other text.
  if (t.len >= 2 && t.data[0] == '0' && (t.data[1] == 'x' || t.data[1] == 'X'))
    return 0;
  return withCopy(t, true, [](const char* s) { return strtod(s, nullptr); });
}

namespace {

// The C library's decimal text to unsigned long where that is 32 bits wide
// (a sign allowed, a negative number wrapping, saturation past 32 bits),
// whatever the width of the host's unsigned long.
uint32_t strtoul32(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
    s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+')
    s++;
  // After the sign a digit must follow. Without this test strtoull would skip blanks or accept a
  // second sign of its own, as in "+-5".
  if (*s < '0' || *s > '9')
    return 0;
  // strtoull sets errno only on failure, so an old ERANGE would otherwise pass for an overflow.
  errno = 0;
  unsigned long long v = strtoull(s, nullptr, 10);
  if (errno == ERANGE || v > 0xFFFFFFFFull)
    return 0xFFFFFFFFu;
  // "-5" becomes 4294967291, which the cast in zq_hStrToInt turns back into -5.
  return negative ? 0u - (uint32_t)v : (uint32_t)v;
}

} // namespace

// Works on 32 bits and reinterprets them as signed, so "3000000000" gives -1294967296 and
// "&HFFFFFFFF" gives -1. Decimal text past 32 bits saturates to all ones, also -1, while radix
// text keeps its low 32 bits.
int32_t zq_hStrToInt(const char* text, intptr_t length) {
  Text t = afterBlanks(text, length);
  if (t.len <= 0)
    return 0;
  Text digits;
  if (int radix = prefixRadix(t, &digits))
    return (int32_t)zq_hParseRadix32(digits.data, digits.len, radix);
  return (int32_t)withCopy(t, false, strtoul32);
}

// Decimal text stops at a point or exponent, so "12.9" gives 12. strtoull wraps a negative number
// and saturates at 2^64 - 1 on overflow; the signed variant relies on the wrapping to get its
// negative values.
uint64_t zq_hStrToULongint(const char* text, intptr_t length) {
  Text t = afterBlanks(text, length);
  if (t.len <= 0)
    return 0;
  Text digits;
  if (int radix = prefixRadix(t, &digits))
    return zq_hParseRadix(digits.data, digits.len, radix);
  return withCopy(t, false, [](const char* s) { return (uint64_t)strtoull(s, nullptr, 10); });
}

int64_t zq_hStrToLongint(const char* text, intptr_t length) { return (int64_t)zq_hStrToULongint(text, length); }

// The words match in either case but only as the whole text, without blanks around them;
// everything else is true when its number is not zero.
int8_t zq_hStrToBool(const char* text, intptr_t length) {
  if (!text || length <= 0)
    return 0;
  if (length == 5 && strncasecmp(text, "false", 5) == 0)
    return 0;
  if (length == 4 && strncasecmp(text, "true", 4) == 0)
    return 1;
  return zq_hStrToDouble(text, length) != 0 ? 1 : 0;
}

const char* zq_hBoolName(int value) { return value ? "true" : "false"; }

// Position of the leading decimal digit, counted from 0: 1000 is above 999, the limit at index 6,
// so the result is 9 - 6 = 3. Values 1 to 9 give 0, and zero, which has no logarithm, gives -1.
int32_t zq_hIntLog10_32(uint32_t value) {
  static constexpr uint32_t limits[] = {999999999u, 99999999u, 9999999u, 999999u, 99999u, 9999u, 999u, 99u, 9u};
  for (int i = 0; i < 9; i++)
    if (value > limits[i])
      return 9 - i;
  return value == 0 ? -1 : 0;
}

int32_t zq_hIntLog10_64(uint64_t value) {
  if (value <= 0xFFFFFFFFu)
    return zq_hIntLog10_32((uint32_t)value);
  // Each division by 10 keeps the limit a row of nines. A value that passes no limit still has ten
  // digits, as it is above 4294967295, hence the final 9.
  uint64_t limit = 9999999999999999999ull; // 10^19 - 1
  for (int digits = 19; digits >= 10; digits--, limit /= 10)
    if (value > limit)
      return digits;
  return 9;
}

// Single precision is written with 7 significant digits and double with 16; the QB pair uses the
// classic layout.
int zq_hFormatSingle(char* buf, size_t room, float x) { return formatFloat(buf, room, x, 7, false); }
int zq_hFormatDouble(char* buf, size_t room, double x) { return formatFloat(buf, room, x, 16, false); }
int zq_hFormatSingleQB(char* buf, size_t room, float x) { return formatFloat(buf, room, x, 7, true); }
int zq_hFormatDoubleQB(char* buf, size_t room, double x) { return formatFloat(buf, room, x, 16, true); }

namespace {

// Decimal digits two at a time from the right; the same text as "%llu",
// without the format interpreter.
int decimalText(char* buf, size_t room, uint64_t n, bool negative) {
  static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";
  char digits[24];
  char* p = digits + sizeof digits;
  // Built from the end of the buffer, the low digit of each pair first: 12345 stores "45", then
  // "23", and the remaining 1 alone. The 24 bytes hold the 20 digits of the largest value and a
  // sign.
  while (n >= 100) {
    unsigned pair = (unsigned)(n % 100) * 2;
    n /= 100;
    *--p = pairs[pair + 1];
    *--p = pairs[pair];
  }
  if (n >= 10) {
    *--p = pairs[n * 2 + 1];
    *--p = pairs[n * 2];
  } else {
    *--p = (char)('0' + n);
  }
  if (negative)
    *--p = '-';
  size_t length = (size_t)(digits + sizeof digits - p);
  if (length >= room)
    return 0;
  memcpy(buf, p, length);
  buf[length] = '\0';
  return (int)length;
}

} // namespace

int zq_hFormatLongint(char* buf, size_t room, int64_t n) {
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude 2^63 has
  // no signed counterpart.
  uint64_t magnitude = n < 0 ? 0 - (uint64_t)n : (uint64_t)n;
  return decimalText(buf, room, magnitude, n < 0);
}

int zq_hFormatULongint(char* buf, size_t room, uint64_t n) { return decimalText(buf, room, n, false); }

// A count below 1 asks for as many digits as the value needs, at least one, so zero gives "0". A
// larger count is an exact width: short values get leading zeros, and long ones lose their high
// digits, 1234 hex in two places being "34".
int zq_hRadixDigits(char* buf, size_t room, uint64_t value, int bits, int32_t count) {
  static const char digits[] = "0123456789ABCDEF";
  if (count < 1) {
    count = 1;
    for (uint64_t v = value >> bits; v; v >>= bits)
      count++;
  }
  // With too little room nothing is written and the width comes back; callers recognise this by a
  // result not below room, unlike the decimal formatters, which return 0.
  if ((size_t)count >= room)
    return count;
  uint64_t mask = ((uint64_t)1 << bits) - 1;
  for (int32_t i = count - 1; i >= 0; i--) {
    buf[i] = digits[value & mask];
    value = bits < 64 ? value >> bits : 0;
  }
  buf[count] = '\0';
  return count;
}

// The VAL family follows one order: view the argument, convert it, release it. The result is a
// plain number, so nothing refers to the string afterwards.
double zq_VAL(ZQSTRING* s) {
  Text t = argText(s);
  double r = zq_hStrToDouble(t.data, t.len);
  release(s);
  return r;
}

int32_t zq_VALINT(ZQSTRING* s) {
  Text t = argText(s);
  int32_t r = zq_hStrToInt(t.data, t.len);
  release(s);
  return r;
}

// The signed result has the same 32 bits, so "4294967295" passes through as -1 and comes back
// whole.
uint32_t zq_VALUINT(ZQSTRING* s) { return (uint32_t)zq_VALINT(s); }

int64_t zq_VALLNG(ZQSTRING* s) {
  Text t = argText(s);
  int64_t r = zq_hStrToLongint(t.data, t.len);
  release(s);
  return r;
}

uint64_t zq_VALULNG(ZQSTRING* s) {
  Text t = argText(s);
  uint64_t r = zq_hStrToULongint(t.data, t.len);
  release(s);
  return r;
}

int8_t zq_VALBOOL(ZQSTRING* s) {
  Text t = argText(s);
  int8_t r = zq_hStrToBool(t.data, t.len);
  release(s);
  return r;
}

ZQSTRING* zq_IntToStr(int32_t n) { return zq_LongintToStr(n); }
ZQSTRING* zq_UIntToStr(uint32_t n) { return zq_ULongintToStr(n); }

ZQSTRING* zq_LongintToStr(int64_t n) {
  char buf[24];
  return textResult(buf, zq_hFormatLongint(buf, sizeof buf, n));
}

ZQSTRING* zq_ULongintToStr(uint64_t n) {
  char buf[24];
  return textResult(buf, zq_hFormatULongint(buf, sizeof buf, n));
}

ZQSTRING* zq_FloatToStr(float x) {
  char buf[32];
  return textResult(buf, zq_hFormatSingle(buf, sizeof buf, x));
}

ZQSTRING* zq_DoubleToStr(double x) {
  char buf[40];
  return textResult(buf, zq_hFormatDouble(buf, sizeof buf, x));
}

ZQSTRING* zq_BoolToStr(int8_t b) {
  const char* name = zq_hBoolName(b & 0xFF);
  return zq_hStrMakeTemp(name, (intptr_t)strlen(name));
}

ZQSTRING* zq_IntToStrQB(int32_t n) { return zq_LongintToStrQB(n); }
ZQSTRING* zq_UIntToStrQB(uint32_t n) { return zq_ULongintToStrQB(n); }

ZQSTRING* zq_LongintToStrQB(int64_t n) {
  char buf[24];
  int length = zq_hFormatLongint(buf, sizeof buf, n);
  return withBlank(buf, length, n >= 0);
}

ZQSTRING* zq_ULongintToStrQB(uint64_t n) {
  char buf[24];
  int length = zq_hFormatULongint(buf, sizeof buf, n);
  return withBlank(buf, length, true);
}

ZQSTRING* zq_FloatToStrQB(float x) {
  char buf[32];
  int length = zq_hFormatSingleQB(buf, sizeof buf, x);
  // The sign is taken from the text and not from x, so the blank agrees with what was printed even
  // for NaN, which compares false with everything.
  return withBlank(buf, length, buf[0] != '-');
}

ZQSTRING* zq_DoubleToStrQB(double x) {
  char buf[40];
  int length = zq_hFormatDoubleQB(buf, sizeof buf, x);
  return withBlank(buf, length, buf[0] != '-');
}

// The unsigned parameter types matter: widening to 64 bits adds zeros, so a byte of all ones
// prints as "FF" and not as sixteen digits.
ZQSTRING* zq_HEXEx_l(uint64_t n, int32_t digits) { return radixText(n, 4, digits); }
ZQSTRING* zq_HEXEx_b(uint8_t n, int32_t digits) { return radixText(n, 4, digits); }
ZQSTRING* zq_HEXEx_s(uint16_t n, int32_t digits) { return radixText(n, 4, digits); }
ZQSTRING* zq_HEXEx_i(uint32_t n, int32_t digits) { return radixText(n, 4, digits); }
ZQSTRING* zq_HEXEx_p(const void* p, int32_t digits) { return radixText((uintptr_t)p, 4, digits); }
ZQSTRING* zq_HEX_b(uint8_t n) { return radixText(n, 4, 0); }
ZQSTRING* zq_HEX_s(uint16_t n) { return radixText(n, 4, 0); }
ZQSTRING* zq_HEX_i(uint32_t n) { return radixText(n, 4, 0); }
ZQSTRING* zq_HEX_l(uint64_t n) { return radixText(n, 4, 0); }
ZQSTRING* zq_HEX_p(const void* p) { return radixText((uintptr_t)p, 4, 0); }
ZQSTRING* zq_OCTEx_l(uint64_t n, int32_t digits) { return radixText(n, 3, digits); }
ZQSTRING* zq_OCTEx_b(uint8_t n, int32_t digits) { return radixText(n, 3, digits); }
ZQSTRING* zq_OCTEx_s(uint16_t n, int32_t digits) { return radixText(n, 3, digits); }
ZQSTRING* zq_OCTEx_i(uint32_t n, int32_t digits) { return radixText(n, 3, digits); }
ZQSTRING* zq_OCTEx_p(const void* p, int32_t digits) { return radixText((uintptr_t)p, 3, digits); }
ZQSTRING* zq_OCT_b(uint8_t n) { return radixText(n, 3, 0); }
ZQSTRING* zq_OCT_s(uint16_t n) { return radixText(n, 3, 0); }
ZQSTRING* zq_OCT_i(uint32_t n) { return radixText(n, 3, 0); }
ZQSTRING* zq_OCT_l(uint64_t n) { return radixText(n, 3, 0); }
ZQSTRING* zq_OCT_p(const void* p) { return radixText((uintptr_t)p, 3, 0); }
ZQSTRING* zq_BINEx_l(uint64_t n, int32_t digits) { return radixText(n, 1, digits); }
ZQSTRING* zq_BINEx_b(uint8_t n, int32_t digits) { return radixText(n, 1, digits); }
ZQSTRING* zq_BINEx_s(uint16_t n, int32_t digits) { return radixText(n, 1, digits); }
ZQSTRING* zq_BINEx_i(uint32_t n, int32_t digits) { return radixText(n, 1, digits); }
ZQSTRING* zq_BINEx_p(const void* p, int32_t digits) { return radixText((uintptr_t)p, 1, digits); }
ZQSTRING* zq_BIN_b(uint8_t n) { return radixText(n, 1, 0); }
ZQSTRING* zq_BIN_s(uint16_t n) { return radixText(n, 1, 0); }
ZQSTRING* zq_BIN_i(uint32_t n) { return radixText(n, 1, 0); }
ZQSTRING* zq_BIN_l(uint64_t n) { return radixText(n, 1, 0); }
ZQSTRING* zq_BIN_p(const void* p) { return radixText((uintptr_t)p, 1, 0); }

double zq_CVD(ZQSTRING* s) {
  double r = 0;
  cvFromStr(s, sizeof r, &r);
  return r;
}

float zq_CVS(ZQSTRING* s) {
  float r = 0;
  cvFromStr(s, sizeof r, &r);
  return r;
}

int16_t zq_CVSHORT(ZQSTRING* s) {
  int16_t r = 0;
  cvFromStr(s, sizeof r, &r);
  return r;
}

int32_t zq_CVL(ZQSTRING* s) {
  int32_t r = 0;
  cvFromStr(s, sizeof r, &r);
  return r;
}

int64_t zq_CVLONGINT(ZQSTRING* s) {
  int64_t r = 0;
  cvFromStr(s, sizeof r, &r);
  return r;
}

// These four reinterpret the bits without converting the number: the float 1.0 gives the integer
// 1065353216.
double zq_CVDFROMLONGINT(int64_t n) { return __builtin_bit_cast(double, n); }
float zq_CVSFROML(int32_t n) { return __builtin_bit_cast(float, n); }
int32_t zq_CVLFROMS(float x) { return __builtin_bit_cast(int32_t, x); }
int64_t zq_CVLONGINTFROMD(double x) { return __builtin_bit_cast(int64_t, x); }

ZQSTRING* zq_MKD(double x) { return mkFromBytes(sizeof x, &x); }
ZQSTRING* zq_MKS(float x) { return mkFromBytes(sizeof x, &x); }
ZQSTRING* zq_MKSHORT(int16_t n) { return mkFromBytes(sizeof n, &n); }
// The string length follows the pointer size of the platform: 8 bytes on a 64-bit one, 4 on a
// 32-bit one.
ZQSTRING* zq_MKI(intptr_t n) { return mkFromBytes(sizeof n, &n); }
ZQSTRING* zq_MKL(int32_t n) { return mkFromBytes(sizeof n, &n); }
ZQSTRING* zq_MKLONGINT(int64_t n) { return mkFromBytes(sizeof n, &n); }

float zq_FIXSingle(float x) { return truncSingle(x); }
double zq_FIXDouble(double x) { return truncDouble(x); }
// The fraction keeps the sign of x, -2.75 giving -0.75; an infinity minus itself gives NaN.
float zq_FRACf(float x) { return x - truncSingle(x); }
double zq_FRACd(double x) { return x - truncDouble(x); }
int32_t zq_SGNi(int32_t n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); }
int32_t zq_SGNl(int64_t n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); }
int32_t zq_SGNSingle(float x) { return x > 0 ? 1 : (x == 0 ? 0 : -1); }
int32_t zq_SGNDouble(double x) { return x > 0 ? 1 : (x == 0 ? 0 : -1); }

