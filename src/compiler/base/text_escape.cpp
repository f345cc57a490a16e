// The literal escape form: every backslash escape of a literal becomes the
// marker unit 27 and a payload (a count of octal digits and the digits, a
// Unicode escape as written, or an escaped character). Escaped characters
// whose units could be misread as a count are written as numeric escapes, so
// that encoding then decoding gives back every unit a literal can hold.
#include "base/text.h"

#include <cstring>
#include <type_traits>

#include "base/diag.h"

namespace {

// Turns literals into the marker form and the marker form into raw units or into text for a C or
// assembly string. Both widths are encoded by the one template encode, steered by EscapeLimits;
// decode and wstrEscapeForOutput read characters through decodeChar, while zstrEscapeForOutput has
// its own loop because it copies octal digits without evaluating them. Each conversion writes to
// its own buffer in the shared state, so the result of one can be passed to another, but a second
// call of the same one overwrites the first result.
struct EscapeState {
  GrowBuf encoded;   // zstrEncodeEscapes
  GrowBuf wencoded;  // wstrEncodeEscapes
  GrowBuf decoded;
  GrowBuf wdecoded;
  GrowBuf codes;  // wstrUnescapeLiteralCodes
  GrowBuf output;
  GrowBuf woutput;
};

// Static storage starts zeroed, so every buffer begins with null data and no capacity without an
// init call.
EscapeState state;

template <typename Unit>
size_t unitLen(const Unit* text) {
  size_t n = 0;
  if (text)
    while (text[n]) n++;
  return n;
}

// A unit's value, 0-255 for bytes.
template <typename Unit>
int32_t at(const Unit* text, size_t i) {
  return static_cast<int32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i]));
}

// A character that is not listed stands for itself, which covers the backslash, the quotes and the
// marker.
int32_t letterValue(int32_t c) {
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'l': return 10;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return c;
  }
}

// Returns -1 for a character that is no digit of the base, such as '8' in base 8; the digit loops
// of encode stop on it.
int32_t digitValue(int32_t c, int32_t base) {
  int32_t v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  return v >= 0 && v < base ? v : -1;
}

// Limits of the two widths.
struct EscapeLimits {
  // The most digits read for each base. Decimal and octal can still exceed maxValue, as 999 does
  // for bytes, and putNumeric then clamps.
  int32_t decimalDigits, hexDigits, octalDigits, binaryDigits;
  int32_t maxValue;
  int32_t maxCount;  // largest count unit the decoder of this width reads
  // Narrow \a is written as the number 7; wide text keeps the letter, which letterValue turns into
  // 7.
  bool alertIsNumeric;
};
constexpr EscapeLimits kNarrowLimits{3, 2, 3, 8, 255, 3, true};
// Narrow text with \u goes through the wide decoder too, whose counts reach 11.
constexpr int32_t kWideMaxCount = 11;
constexpr EscapeLimits kWideLimits{5, 4, 6, 16, 65535, kWideMaxCount, false};

template <typename Unit>
void putUnit(Unit*& out, int32_t unit) {
  *out++ = static_cast<Unit>(unit);
}

// Writes the count and then the octal digits, highest first: 65 gives 3, '1', '0', '1'. The caller
// has already written the marker.
template <typename Unit>
void putNumeric(Unit*& out, int32_t value, const EscapeLimits& limits) {
  if (value > limits.maxValue) {
    diagWarning(WARN_NUMBER_TRUNCATED, nullptr, DIAG_COMMA, nullptr);
    value = limits.maxValue;
  }
  // Enough for the largest value left after clamping: 65535 is 177777, six digits.
  char digits[8];
  int32_t n = 0;
  // Runs at least once, so 0 becomes the digit '0' with count 1 and no zero unit ends the encoded
  // text early.
  do {
    digits[n++] = static_cast<char>('0' + (value & 7));
    value >>= 3;
  } while (value);
  putUnit(out, n);
  while (n) putUnit(out, digits[--n]);
}

template <typename Unit>
const Unit* encode(const Unit* text, intptr_t* length, bool* hasUnicode, GrowBuf* buf,
                   const EscapeLimits& limits) {
  *length = 0;
  if (hasUnicode) *hasUnicode = false;
  size_t n = unitLen(text);
  if (n == 0) {
    static const Unit empty[1] = {};
    return text ? text : empty;
  }
  // No escape more than doubles: \9 is two units and becomes 27, 2, '1', '1'.
  gbufResize(buf, static_cast<intptr_t>(2 * n + 2), sizeof(Unit), false);
  Unit* start = static_cast<Unit*>(buf->data);
  Unit* out = start;
  intptr_t count = 0;
  size_t i = 0;
  auto copyRaw = [&](size_t k) {
    for (; k && i < n; k--) putUnit(out, text[i++]);
  };
  while (i < n) {
    int32_t c = at(text, i);
    if (c == ESCAPE_MARKER && i + 1 < n && at(text, i + 1) == ESCAPE_MARKER) {
      // The lexer doubles a raw marker unit: the pair is one character.
      copyRaw(2);
      count++;
      continue;
    }
    if (c != '\\') {
      putUnit(out, c);
      i++;
      count++;
      continue;
    }
    if (i + 1 >= n) break;  // a final backslash is dropped
    putUnit(out, ESCAPE_MARKER);
    c = at(text, i + 1);
    i += 2;
    int32_t value = -1;
    // Digits are decimal here, unlike C's octal: \065 is 65 and becomes 27, 3, '1', '0', '1'.
    if (c >= '0' && c <= '9') {
      value = c - '0';
      for (int32_t digits = 1; digits < limits.decimalDigits && i < n && digitValue(text[i], 10) >= 0; digits++)
        value = value * 10 + (text[i++] - '0');
    } else if (c == '&' || c == 'x' || c == 'X') {
      if (i >= n) break;  // the marker stays as the last unit
      int32_t base = 16, maxDigits = limits.hexDigits;
      if (c == '&') {
        int32_t sel = at(text, i++);
        if (sel == 'H' || sel == 'h') {
          base = 16, maxDigits = limits.hexDigits;
        } else if (sel == 'O' || sel == 'o') {
          base = 8, maxDigits = limits.octalDigits;
        } else if (sel == 'B' || sel == 'b') {
          base = 2, maxDigits = limits.binaryDigits;
        } else {
          putUnit(out, sel);
          count++;
          continue;
        }
      }
      // Without a digit the value stays 0. Narrow hex stops after two digits, so \x414 is the
      // character 65 followed by a plain '4'.
      value = 0;
      for (int32_t digits = 0; digits < maxDigits && i < n && digitValue(text[i], base) >= 0; digits++)
        value = value * base + digitValue(text[i++], base);
    } else if (c == 'a' && limits.alertIsNumeric) {
      value = 7;
    } else if (c == 'u') {
      if (hasUnicode) *hasUnicode = true;
      putUnit(out, 'u');
      copyRaw(4);
      count += 2;
      continue;
    } else if (c == 'U') {
      if (hasUnicode) *hasUnicode = true;
      putUnit(out, 'U');
      copyRaw(4);
      putUnit(out, ESCAPE_MARKER);
      putUnit(out, 'U');
      copyRaw(4);
      count += 4;
      continue;
    } else if (c >= 1 && c <= kWideMaxCount) {
      // A backslash before a raw tab, unit 9, gives 27, 2, '1', '1'. A bare 9 would make the wide
      // decoder take nine digits.
      value = c;  // would read as a count
    } else {
      putUnit(out, c);
      if (c == ESCAPE_MARKER && i < n && at(text, i) == ESCAPE_MARKER) i++;  // doubled by the lexer
      count++;
      continue;
    }
    putNumeric(out, value, limits);
    count++;
  }
  *out = 0;
  // Units written, not characters: for \065 this is 5 while the count is 1.
  buf->length = out - start;
  *length = count;
  return start;
}

// Reads `count` octal digits at text[i]; false when the text ends first.
template <typename Unit>
bool readOctal(const Unit* text, size_t n, size_t& i, int32_t count, int32_t& value) {
  if (n - i < static_cast<size_t>(count)) return false;
  // Eleven digits hold a 32-bit code; the sum wraps as that code does.
  uint32_t sum = 0;
  // The digits are not checked; the text must be in the form that encode writes.
  for (int32_t k = 0; k < count; k++) sum = sum * 8 + static_cast<uint32_t>(text[i++] - '0');
  value = static_cast<int32_t>(sum);
  return true;
}

// Decodes one character at text[i]; false when an escape is cut off.
template <typename Unit>
bool decodeChar(const Unit* text, size_t n, size_t& i, int32_t maxCount, bool wide, int32_t& value) {
  int32_t c = at(text, i++);
  if (c != ESCAPE_MARKER) {
    value = c;
    return true;
  }
  if (i >= n) return false;
  c = at(text, i++);
  if (c >= 1 && c <= maxCount) return readOctal(text, n, i, c, value);
  if (wide && c == 'u') {
    // Fewer than four digits remain when the literal ended inside the escape; decoding stops
    // there.
    if (n - i < 4) return false;
    value = 0;
    for (int32_t k = 0; k < 4; k++) {
      int32_t d = digitValue(text[i++], 16);
      value = value * 16 + (d < 0 ? 0 : d);
    }
    return true;
  }
  value = letterValue(c);
  return true;
}

// Stops at the first escape that is cut off and returns what was decoded before it. A decoded 0 is
// stored like any other unit, so callers need the length to see what follows it.
template <typename Unit, typename Out = Unit>
const Out* decode(const Unit* text, intptr_t* length, GrowBuf* buf, int32_t maxCount, bool wide) {
  *length = 0;
  size_t n = unitLen(text);
  static const Out empty[1] = {};
  if (n == 0) {
    if constexpr (std::is_same_v<Unit, Out>) return text ? text : empty;
    return empty;
  }
  // Each character uses up at least one unit, so n units are enough.
  gbufResize(buf, static_cast<intptr_t>(n), sizeof(Out), false);
  Out* start = static_cast<Out*>(buf->data);
  Out* out = start;
  size_t i = 0;
  int32_t value;
  while (i < n && decodeChar(text, n, i, maxCount, wide, value)) *out++ = static_cast<Out>(value);
  *out = 0;
  *length = out - start;
  return start;
}

// Three digits are written even for small values, because C reads at most three: byte 7 before a
// '1' gives \0071, which stays two characters.
void putOctal3(char*& out, int32_t byte) {
  *out++ = '\\';
  *out++ = static_cast<char>('0' + ((byte >> 6) & 3));
  *out++ = static_cast<char>('0' + ((byte >> 3) & 7));
  *out++ = static_cast<char>('0' + (byte & 7));
}

void putPlain(char*& out, int32_t byte) {
  if (byte == '\\' || byte == '"') {
    *out++ = '\\';
    *out++ = static_cast<char>(byte);
  } else if (byte < 32 || byte >= 128) {
    putOctal3(out, byte);
  } else {
    *out++ = static_cast<char>(byte);
  }
}

// Escaped characters that C and the GNU assembler both read as written.
bool isSharedEscape(int32_t c) { return std::strchr("nrtbfu", c) != nullptr && c != 0; }

}  // namespace

const char* zstrEncodeEscapes(const char* text, intptr_t* length, bool* hasUnicode) {
  return encode(text, length, hasUnicode, &state.encoded, kNarrowLimits);
}

const char16_t* wstrEncodeEscapes(const char16_t* text, intptr_t* length) {
  // Wide callers get no Unicode flag; encode skips the null pointer.
  return encode(text, length, nullptr, &state.wencoded, kWideLimits);
}

const char* zstrUnescapeLiteral(const char* text, intptr_t* length) {
  return decode(text, length, &state.decoded, kNarrowLimits.maxCount, false);
}

const char16_t* wstrUnescapeLiteral(const char16_t* text, intptr_t* length) {
  return decode(text, length, &state.wdecoded, kWideMaxCount, true);
}

const char32_t* wstrUnescapeLiteralCodes(const char16_t* text, intptr_t* length) {
  // The wider output unit keeps a code such as &h1F600, six octal digits 373000, where
  // wstrUnescapeLiteral would keep its low 16 bits, &hF600.
  return decode<char16_t, char32_t>(text, length, &state.codes, kWideMaxCount, true);
}

const char* zstrEscapeForOutput(const char* text) {
  size_t n = unitLen(text);
  if (n == 0) return text ? text : "";
  // Four characters for each unit is the most needed, reached by a raw byte of 128 or more written
  // as \ooo.
  gbufResize(&state.output, static_cast<intptr_t>(4 * n + 4), 1, false);
  char* start = gbufText(&state.output);
  char* out = start;
  size_t i = 0;
  while (i < n) {
    int32_t c = static_cast<unsigned char>(text[i++]);
    if (c != ESCAPE_MARKER) {
      putPlain(out, c);
      continue;
    }
    if (i >= n) break;
    c = static_cast<unsigned char>(text[i++]);
    if (c >= 1 && c <= kNarrowLimits.maxCount) {
      if (n - i < static_cast<size_t>(c)) break;
      *out++ = '\\';
      // Copied digits vary in number. Without the two quotes below, value 7 before a '1' would
      // come out as \71, a single character.
      for (int32_t k = 0; k < c; k++) *out++ = text[i++];
      // Close and reopen the constant so that a following digit stays apart.
      *out++ = '"';
      *out++ = '"';
    } else if (isSharedEscape(c) || c == '\\' || c == '"') {
      *out++ = '\\';
      *out++ = static_cast<char>(c);
    } else {
      // Other letters go out by value: v becomes \013 and l becomes \012.
      putPlain(out, letterValue(c));
    }
  }
  *out = '\0';
  state.output.length = out - start;
  return start;
}

const char* wstrEscapeForOutput(const char16_t* text, int32_t wcharBytes) {
  size_t n = unitLen(text);
  if (n == 0) return nullptr;
  gbufResize(&state.woutput, static_cast<intptr_t>(4 * wcharBytes * n + 4), 1, false);
  char* start = gbufText(&state.woutput);
  char* out = start;
  size_t i = 0;
  int32_t value;
  while (i < n && decodeChar(text, n, i, kWideMaxCount, true, value)) {
    for (int32_t b = 0; b < wcharBytes; b++) {
      int32_t byte = (static_cast<uint32_t>(value) >> (8 * b)) & 0xFF;
      *out++ = '\\';
      // Leading zeros can go because a backslash or the end follows each group. With wcharBytes 2
      // the letter A gives \101\0.
      if (byte >= 64) *out++ = static_cast<char>('0' + (byte >> 6));
      if (byte >= 8) *out++ = static_cast<char>('0' + ((byte >> 3) & 7));
      *out++ = static_cast<char>('0' + (byte & 7));
    }
  }
  *out = '\0';
  state.woutput.length = out - start;
  return start;
}

namespace {

template <typename Unit>
bool hasEscapes(const Unit* text) {
  if (!text) return false;
  for (size_t i = 0; text[i]; i++) {
    if (text[i] != '\\') continue;
    int32_t c = at(text, i + 1);
    // A final backslash is no escape. The test must precede strchr, which would also match the
    // terminator.
    if (c == 0) return false;
    // strchr converts its argument to char, so without the bound a wide unit such as 0x0161 would
    // match as 'a'.
    if (c < 128 && std::strchr("\"&0123456789U\\abflnrtuv", c)) return true;
  }
  return false;
}

}  // namespace

bool zstrHasEscapes(const char* text) { return hasEscapes(text); }
bool wstrHasEscapes(const char16_t* text) { return hasEscapes(text); }

// A byte above 127 passed as a signed char arrives negative and is caught by the first test.
bool zstrCharNeedsEscape(int32_t ch, int32_t quote) { return ch < 32 || ch > 126 || ch == '\\' || ch == quote; }

bool zstrIsHexDigit(int32_t ch) { return digitValue(ch, 16) >= 0; }

// The size of c picks one to four bytes, the lead byte taking the top bits and each later byte six
// more: 0x20AC gives E2 82 AC. The range is not checked, so callers pass valid code points.
void textAppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
