// C literal texts: integers with the suffix that gives them their C type,
// floats in exact hexadecimal form, and string literals whose escapes never
// run into a following digit and that never form a trigraph.
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "backend/c/cemit.h"
#include "base/util.h"

void cEmitAppendIntLiteral(std::string& out, int64_t value, int64_t size, bool isSigned) {
  // The digits and the suffix go out in one append.
  char digits[24];
  char* end;
  if (isSigned) {
    if (size == 8 ? value == INT64_MIN : value == INT32_MIN) {
      out += cEmitIntLiteralOf(value, size, isSigned);
      return;
    }
    end = std::to_chars(digits, digits + 20, value).ptr;
    if (size == 8) {
      *end++ = 'l';
      *end++ = 'l';
    }
  } else if (size == 8) {
    end = std::to_chars(digits, digits + 20, static_cast<uint64_t>(value)).ptr;
    *end++ = 'u';
    *end++ = 'l';
    *end++ = 'l';
  } else {
    end = std::to_chars(digits, digits + 20, static_cast<uint32_t>(value)).ptr;
    *end++ = 'u';
  }
  out.append(digits, static_cast<size_t>(end - digits));
}

std::string cEmitIntLiteralOf(int64_t value, int64_t size, bool isSigned) {
  if (isSigned) {
    // C has no negative literals: the negation of 2147483648 or of
    // 9223372036854775808 would be typed unsigned (or wider), so the most
    // negative values are written as an expression of the signed type.
    if (size == 8)
      return value == INT64_MIN ? "(-9223372036854775807ll - 1)" : std::to_string(value) + "ll";
    if (value == INT32_MIN)
      return "(-2147483647 - 1)";
    return std::to_string(value);
  }
  if (size == 8)
    return std::to_string(static_cast<uint64_t>(value)) + "ull";
  return std::to_string(static_cast<uint32_t>(value)) + "u";
}


std::string cEmitFloatLiteralOf(double value, bool isSingle) {
  // A SINGLE folded in double precision can lie outside float's range: as a
  // float it is infinite or zero, and C must not see the wider value.
  if (isSingle)
    value = static_cast<double>(static_cast<float>(value));
  uint32_t high = static_cast<uint32_t>(std::bit_cast<uint64_t>(value) >> 32);
  bool negative = static_cast<int32_t>(high) < 0;
  if (high == 0x7FF00000u || high == 0xFFF00000u) {
    const char* inf = isSingle ? "__builtin_inff()" : "__builtin_inf()";
    return negative ? std::string("(-") + inf + ")" : std::string(inf);
  }
  if (high == 0x7FF80000u || high == 0xFFF80000u) {
    const char* nan = isSingle ? "__builtin_nanf( \"\" )" : "__builtin_nan( \"\" )";
    return negative ? std::string("(-") + nan + ")" : std::string(nan);
  }
  std::string text = utilHexFloatText(value);
  if (isSingle)
    text += 'f';
  return text;
}

namespace {

bool isHexDigit(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool needsEscape(uint32_t c) { return c < 32 || c > 126 || c == '\\' || c == '"'; }

bool isTrigraphEnd(uint32_t c) {
  switch (c) {
    case '=': case '/': case '\'': case '(': case ')': case '!': case '<': case '>': case '-':
      return true;
    default:
      return false;
  }
}

void appendHex(std::string& out, uint64_t value, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; i--)
    out += hex[(value >> (4 * i)) & 0xF];
}

// One walk for narrow and wide literals: at(i) gives character i.
template <typename At>
void appendLiteral(std::string& out, At at, int64_t count, std::string_view open,
                   std::string_view reopen, int digits) {
  out += open;
  for (int64_t i = 0; i < count; i++) {
    uint32_t c = at(i);
    uint32_t next = i + 1 < count ? at(i + 1) : 0;
    if (needsEscape(c)) {
      out += "\\x";
      appendHex(out, c, digits);
      if (i + 1 < count && isHexDigit(next))
        out += reopen;
    } else if (c == '?') {
      out += '?';
      if (i + 2 < count && next == '?' && isTrigraphEnd(at(i + 2)))
        out += reopen;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

void cEmitStrLiteral(std::string& out, std::string_view text, int64_t length) {
  int64_t count = length - 1;
  if (count > static_cast<int64_t>(text.size()))
    count = static_cast<int64_t>(text.size());
  auto at = [&](int64_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
  appendLiteral(out, at, count < 0 ? 0 : count, "\"", "\" \"", 2);
}

void cEmitWstrLiteralOf(std::string& out, const char32_t* text, int64_t length,
                        int64_t wcharSize) {
  int64_t count = length - 1;
  auto at = [&](int64_t i) { return static_cast<uint32_t>(text[i]); };
  appendLiteral(out, at, count < 0 ? 0 : count, "L\"", "\" L\"", static_cast<int>(2 * wcharSize));
}
