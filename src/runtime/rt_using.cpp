// PRINT USING: the statement opens a format, each item takes the next field
// of it (literal text before the field is printed first, and the format starts
// over when it runs out), and the end prints the literal text up to the next
// field and the line end the last item asked for.
//
// Numeric fields: # digit, . point, , (before the point) thousands groups,
// + leading or trailing sign, - trailing minus, $$ floating dollar, ** asterisk
// fill, **$ both, ^^^^ (or ^^^^^) exponent. A number that does not fit is
// printed whole after a "%". String fields: ! first character, & the whole
// text, \  \ as many characters as the field is wide. _ prints the next format
// character as it stands.
#include "rt_io.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct UsingState {
  ZQSTRING format;   // the open format, owned
  intptr_t next;     // where the next field is looked for
  int32_t lastMask;  // mask of the last item: its line end waits for the end call
};

constinit UsingState usingState = {{nullptr, 0, 0}, 0, 0};

// A growable byte buffer for one field's text.
struct Buf {
  char* data;
  size_t length;
  size_t room;
  bool failed;
  void put(const char* text, size_t n) {
    if (failed || n == 0)
      return;
    if (length + n > room) {
      size_t want = (length + n) * 2 + 64;
      char* grown = (char*)realloc(data, want);
      if (!grown) {
        failed = true;
        return;
      }
      data = grown;
      room = want;
    }
    memcpy(data + length, text, n);
    length += n;
  }
  void put(char c) { put(&c, 1); }
  void repeat(char c, size_t n) {
    for (size_t i = 0; i < n; i++)
      put(c);
  }
  void release() { free(data); }
};

enum class FieldKind { None, First, Whole, Fixed, Number };

struct Field {
  FieldKind kind;
  intptr_t start, end;  // the field's characters in the format
  intptr_t width;       // Fixed: characters shown
  int32_t intPlaces;    // digit places before the point (commas, ** and $$ included)
  int32_t fracPlaces;
  bool point, comma, leadPlus, dollar, stars;
  int32_t expDigits;    // 0 without exponent, else 2 or 3
  char trailSign;       // '+', '-' or 0
};

const char* fmtText() { return usingState.format.data; }
intptr_t fmtLength() { return usingState.format.data ? ZQ_STRLEN(&usingState.format) : 0; }

bool startsNumber(const char* p, intptr_t left) {
  if (left < 1)
    return false;
  if (p[0] == '#')
    return true;
  if (left >= 2 && p[0] == '.' && p[1] == '#')
    return true;
  if (left >= 2 && ((p[0] == '$' && p[1] == '$') || (p[0] == '*' && p[1] == '*')))
    return true;
  return p[0] == '+' && startsNumber(p + 1, left - 1) && p[1] != '+';
}

// Reads the field at pos, or gives kind None.
Field readField(intptr_t pos) {
  const char* f = fmtText();
  intptr_t n = fmtLength();
  Field field = {};
  field.start = pos;
  const char* p = f + pos;
  intptr_t left = n - pos;
  if (p[0] == '!' || p[0] == '&') {
    field.kind = p[0] == '!' ? FieldKind::First : FieldKind::Whole;
    field.end = pos + 1;
    return field;
  }
  if (p[0] == '\\') {
    intptr_t i = 1;
    while (i < left && p[i] == ' ')
      i++;
    if (i < left && p[i] == '\\') {
      field.kind = FieldKind::Fixed;
      field.width = i + 1;
      field.end = pos + i + 1;
    }
    return field;
  }
  if (!startsNumber(p, left))
    return field;
  field.kind = FieldKind::Number;
  intptr_t i = 0;
  if (p[i] == '+')
    field.leadPlus = true, i++;
  if (i + 2 < left && p[i] == '*' && p[i + 1] == '*' && p[i + 2] == '$') {
    field.stars = field.dollar = true;
    field.intPlaces += 2;
    i += 3;
  } else if (i + 1 < left && p[i] == '*' && p[i + 1] == '*') {
    field.stars = true;
    field.intPlaces += 2;
    i += 2;
  } else if (i + 1 < left && p[i] == '$' && p[i + 1] == '$') {
    field.dollar = true;
    field.intPlaces += 1;
    i += 2;
  }
  for (; i < left && (p[i] == '#' || p[i] == ','); i++) {
    field.intPlaces++;
    if (p[i] == ',')
      field.comma = true;
  }
  if (i < left && p[i] == '.') {
    field.point = true;
    for (i++; i < left && p[i] == '#'; i++)
      field.fracPlaces++;
  }
  if (i + 3 < left && strncmp(p + i, "^^^^", 4) == 0) {
    field.expDigits = 2;
    i += 4;
    if (i < left && p[i] == '^')
      field.expDigits = 3, i++;
  }
  if (!field.leadPlus && i < left && (p[i] == '+' || p[i] == '-'))
    field.trailSign = p[i++];
  field.end = pos + i;
  return field;
}

// Prints the literal text from pos up to the next field; false at the end of
// the format.
bool printLiterals(RtFileHandle* handle, intptr_t* pos, Field* found) {
  const char* f = fmtText();
  intptr_t n = fmtLength();
  while (*pos < n) {
    if (f[*pos] == '_' && *pos + 1 < n) {
      zq_hPrintRaw(handle, f + *pos + 1, 1);
      *pos += 2;
      continue;
    }
    Field field = readField(*pos);
    if (field.kind != FieldKind::None) {
      *found = field;
      return true;
    }
    zq_hPrintRaw(handle, f + *pos, 1);
    (*pos)++;
  }
  return false;
}

// Finds the next field, printing the text before it and starting the format
// over once; false when the format has no field at all.
bool nextField(RtFileHandle* handle, Field* field) {
  if (printLiterals(handle, &usingState.next, field))
    return true;
  usingState.next = 0;
  return printLiterals(handle, &usingState.next, field);
}

// The kind of the field the next item takes, looked up without printing.
FieldKind nextFieldKind() {
  intptr_t n = fmtLength();
  for (int pass = 0; pass < 2; pass++) {
    for (intptr_t pos = pass ? 0 : usingState.next; pos < n; pos++) {
      if (fmtText()[pos] == '_') {
        pos++;
        continue;
      }
      FieldKind kind = readField(pos).kind;
      if (kind != FieldKind::None)
        return kind;
    }
  }
  return FieldKind::None;
}

struct Number {
  bool negative;
  bool isInteger;
  uint64_t magnitude; // integer items
  double value;       // the rest
};

void putGrouped(Buf* out, const char* digits, size_t n, bool comma) {
  for (size_t i = 0; i < n; i++) {
    if (comma && i > 0 && (n - i) % 3 == 0)
      out->put(',');
    out->put(digits[i]);
  }
}

// Integer and fraction digits of a fixed-point number, halves rounded away
// from zero.
void fixedDigits(const Number& num, int32_t places, Buf* intPart, Buf* fracPart) {
  char text[64];
  if (num.isInteger) {
    int n = snprintf(text, sizeof text, "%llu", (unsigned long long)num.magnitude);
    intPart->put(text, (size_t)n);
    fracPart->repeat('0', (size_t)places);
    return;
  }
  double x = fabs(num.value);
  // The product is rounded to double (x87 would keep extra bits), so that
  // every target rounds a half the same way; the fraction below 2^53 is exact.
  volatile double scaled = places <= 15 ? x * pow(10.0, places) : INFINITY;
  if (scaled < 9007199254740992.0) {
    double whole = floor(scaled);
    uint64_t r = (uint64_t)whole + (scaled - whole >= 0.5 ? 1 : 0);
    int n = snprintf(text, sizeof text, "%0*llu", (int)places + 1, (unsigned long long)r);
    intPart->put(text, (size_t)(n - places));
    fracPart->put(text + n - places, (size_t)places);
    return;
  }
  size_t need = (size_t)places + 400;
  char* big = (char*)malloc(need);
  if (!big) {
    intPart->failed = true;
    return;
  }
  int n = snprintf(big, need, "%.*f", (int)places, x);
  const char* dot = strchr(big, '.');
  size_t whole = dot ? (size_t)(dot - big) : (size_t)n;
  intPart->put(big, whole);
  if (dot)
    fracPart->put(dot + 1, (size_t)places);
  free(big);
}

// Digits of a number in exponent form with intDigits before the point.
void exponentDigits(const Number& num, int32_t intDigits, int32_t places, Buf* intPart, Buf* fracPart,
                    int32_t* exponent) {
  double x = num.isInteger ? (double)num.magnitude : fabs(num.value);
  int32_t significant = intDigits + places;
  if (significant < 1)
    significant = 1;
  char text[128];
  if (significant > 100)
    significant = 100;
  snprintf(text, sizeof text, "%.*e", (int)significant - 1, x);
  // text: d.ddd...e±XX
  char digits[128];
  size_t n = 0;
  const char* p = text;
  for (; *p && *p != 'e'; p++)
    if (*p >= '0' && *p <= '9')
      digits[n++] = *p;
  int32_t e = *p == 'e' ? atoi(p + 1) : 0;
  *exponent = x == 0 ? 0 : e - (intDigits - 1);
  size_t whole = intDigits > 0 ? (size_t)intDigits : 0;
  if (whole > n)
    whole = n;
  intPart->put(digits, whole);
  fracPart->put(digits + whole, n - whole);
  if ((int32_t)(n - whole) < places)
    fracPart->repeat('0', (size_t)places - (n - whole));
}

// The text of a number in a numeric field.
void formatNumber(const Field& field, const Number& num, Buf* out) {
  bool signSeparate = field.leadPlus || field.trailSign;
  Buf intPart = {}, fracPart = {};
  int32_t exponent = 0;
  if (field.expDigits) {
    // Without a sign place of its own, the first place stays for the sign.
    int32_t digits = field.intPlaces - (signSeparate ? 0 : 1);
    if (digits < 0)
      digits = 0;
    if (digits == 0 && field.fracPlaces == 0)
      digits = 1;
    exponentDigits(num, digits, field.fracPlaces, &intPart, &fracPart, &exponent);
  } else {
    fixedDigits(num, field.fracPlaces, &intPart, &fracPart);
  }
  // A negative value that rounds to zero keeps its sign ("-0.0").
  bool negative = num.negative;

  // The part before the point: sign, dollar, digits, right-aligned in its
  // places; a lone 0 before the point goes when it has no place.
  char sign = field.leadPlus ? (negative ? '-' : '+') : (!signSeparate && negative ? '-' : 0);
  size_t width = (size_t)field.intPlaces + (field.leadPlus ? 1 : 0) + (field.dollar ? 1 : 0);
  bool zeroOnly = intPart.length == 1 && intPart.data[0] == '0';
  Buf head = {};
  for (int dropZero = 0; dropZero < 2; dropZero++) {
    head.length = 0;
    if (sign)
      head.put(sign);
    if (field.dollar)
      head.put('$');
    if (!dropZero || !zeroOnly)
      putGrouped(&head, intPart.data, intPart.length, field.comma);
    if (head.length <= width || !zeroOnly)
      break;
  }
  if (head.length > width)
    out->put('%');
  else
    out->repeat(field.stars ? '*' : ' ', width - head.length);
  out->put(head.data, head.length);
  if (head.failed)
    out->failed = true;
  head.release();
  if (field.point) {
    out->put('.');
    out->put(fracPart.data, fracPart.length);
  }
  if (field.expDigits) {
    char text[16];
    int32_t magnitude = exponent < 0 ? -exponent : exponent;
    int n = snprintf(text, sizeof text, "E%c%0*d", exponent < 0 ? '-' : '+', (int)field.expDigits, (int)magnitude);
    out->put(text, (size_t)n);
  }
  if (field.trailSign == '+')
    out->put(negative ? '-' : '+');
  else if (field.trailSign == '-')
    out->put(negative ? '-' : ' ');
  if (intPart.failed || fracPart.failed)
    out->failed = true;
  intPart.release();
  fracPart.release();
}

void formatText(const Field& field, const char* text, size_t length, Buf* out) {
  switch (field.kind) {
  case FieldKind::First:
    out->put(length ? text[0] : ' ');
    break;
  case FieldKind::Whole:
    out->put(text, length);
    break;
  case FieldKind::Fixed: {
    size_t width = (size_t)field.width;
    size_t shown = length < width ? length : width;
    out->put(text, shown);
    out->repeat(' ', width - shown);
    break;
  }
  default:
    break;
  }
}

RtFileHandle* itemHandle(int32_t fnum) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle || !usingState.format.data)
    return nullptr;
  return handle;
}

// One item: the text before its field, then the item in the field.
int32_t printItem(int32_t fnum, const Number* num, const char* text, size_t length, int32_t mask) {
  RtFileHandle* handle = itemHandle(fnum);
  if (!handle)
    return zq_ErrorSetNum(RtErrIllegalFunctionCall);
  // The line end belongs to the statement, even when its item fails.
  usingState.lastMask = mask;
  Field field;
  if (nextFieldKind() == FieldKind::None || !nextField(handle, &field))
    return zq_ErrorSetNum(RtErrIllegalFunctionCall);
  usingState.next = field.end;
  bool numeric = field.kind == FieldKind::Number;
  if (numeric != (num != nullptr))
    return zq_ErrorSetNum(RtErrIllegalFunctionCall); // a number needs a numeric field, a text a text field
  Buf out = {};
  if (num)
    formatNumber(field, *num, &out);
  else
    formatText(field, text, length, &out);
  int32_t result = RtErrOk;
  if (out.failed)
    result = RtErrOutOfMemory;
  else if (out.length)
    zq_hPrintRaw(handle, out.data, out.length);
  out.release();
  return zq_ErrorSetNum(result);
}

int32_t printDouble(int32_t fnum, double value, int32_t mask) {
  if (!isfinite(value)) {
    // No field can hold these; they print as their names after a "%".
    const char* name = value != value ? "%nan" : value < 0 ? "%-inf" : "%inf";
    return printItem(fnum, nullptr, name, strlen(name), mask);
  }
  Number num = {value < 0, false, 0, value};
  return printItem(fnum, &num, nullptr, 0, mask);
}

} // namespace

extern "C" {

int32_t zq_PrintUsingInit(ZQSTRING* format) {
  zq_StrDelete(&usingState.format);
  usingState.next = 0;
  usingState.lastMask = 0;
  zq_StrAssign(&usingState.format, -1, format, -1, 0);
  return zq_ErrorSetNum(RtErrOk);
}

int32_t zq_PrintUsingStr(int32_t fnum, ZQSTRING* text, int32_t mask) {
  const char* data = text && text->data ? text->data : "";
  size_t length = text && text->data ? (size_t)ZQ_STRLEN(text) : 0;
  int32_t result = printItem(fnum, nullptr, data, length, mask);
  zq_hStrDelTemp(text);
  return result;
}

int32_t zq_PrintUsingWstr(int32_t fnum, const wchar_t* text, int32_t mask) {
  return zq_PrintUsingStr(fnum, zq_WstrToStr(text), mask);
}

int32_t zq_PrintUsingSingle(int32_t fnum, float value, int32_t mask) {
  // A single's own digits, not those of its binary value as a double.
  char text[32];
  snprintf(text, sizeof text, "%.7g", (double)value);
  return printDouble(fnum, isfinite(value) ? strtod(text, nullptr) : (double)value, mask);
}

int32_t zq_PrintUsingDouble(int32_t fnum, double value, int32_t mask) { return printDouble(fnum, value, mask); }

int32_t zq_PrintUsingLongint(int32_t fnum, int64_t value, int32_t mask) {
  uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
  Number num = {value < 0, true, magnitude, (double)value};
  return printItem(fnum, &num, nullptr, 0, mask);
}

int32_t zq_PrintUsingULongint(int32_t fnum, uint64_t value, int32_t mask) {
  Number num = {false, true, value, (double)value};
  return printItem(fnum, &num, nullptr, 0, mask);
}

// A boolean fills a text field with its name and a numeric one with -1 or 0.
int32_t zq_PrintUsingBoolean(int32_t fnum, uint8_t value, int32_t mask) {
  if (nextFieldKind() == FieldKind::Number) {
    Number num = {value != 0, true, value != 0 ? 1u : 0u, value != 0 ? -1.0 : 0.0};
    return printItem(fnum, &num, nullptr, 0, mask);
  }
  const char* name = zq_hBoolName(value);
  return printItem(fnum, nullptr, name, strlen(name), mask);
}

int32_t zq_PrintUsingEnd(int32_t fnum) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  int32_t result = RtErrOk;
  if (!handle) {
    result = RtErrIllegalFunctionCall;
  } else {
    Field field;
    printLiterals(handle, &usingState.next, &field);
    if (usingState.lastMask & (ZQ_PRINT_NEWLINE | ZQ_PRINT_NEWLINE2))
      zq_hPrintSeparator(handle, ZQ_PRINT_NEWLINE);
  }
  zq_StrDelete(&usingState.format);
  usingState.next = 0;
  usingState.lastMask = 0;
  return zq_ErrorSetNum(result);
}

} // extern "C"
