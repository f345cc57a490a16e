// Path, file-name, number-text and identifier helpers. Both '/' and '\' are
// path separators; a path is absolute when it starts with '/'.
#include "base/util.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "base/text.h"

namespace {

// Formats numbers as text and takes paths and names apart. Most path helpers search from the right
// for a separator or dot and return a view of the caller's text, which must outlive the view. The
// number formatters and utilGetExt write into one static struct instead, each into its own field.
// Results of different helpers can thus be used together, but a second call of the same helper
// overwrites its first result, and none of these may run on two threads at once.
struct PathState {
  // Eight digits and the zero.
  char hexPadded[9];
  // "0x", sixteen digits and the zero fill all 19 bytes.
  char floatBits[19];
  // The longest text takes 25 bytes: sign, "0x1.", thirteen digits, 'p', sign, four exponent
  // digits and the zero.
  char hexFloat[40];
  GrowBuf ext;
};

PathState state;

constexpr uint64_t kDtypeDouble = 16;
// Bits above the low nine are ignored in the comparison: 0x210 still counts as 16, while 0x30 does
// not.
constexpr uint64_t kDtypeBaseAndPointers = 0x1FF;

bool isSep(char c) { return c == '/' || c == '\\'; }

size_t lastSep(std::string_view path) {
  size_t i = path.size();
  while (i > 0)
    if (isSep(path[--i])) return i;
  return std::string_view::npos;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* utilHexPadded(uint64_t value) {
  // Every label of the assembly back ends is numbered here.
  static const char digits[] = "0123456789ABCDEF";
  // 0xFFFF gives "FFFF" and 0x10000 gives "00010000". The width depends on the full value, so
  // 0x100000005 prints eight digits, "00000005".
  int count = value <= 0xFFFF ? 4 : 8;
  uint32_t v = static_cast<uint32_t>(value & 0xFFFFFFFFu);
  // Fills from the right, one nibble at a time, which produces the leading zeros: 0x2A becomes
  // "002A".
  for (int i = count - 1; i >= 0; i--, v >>= 4) state.hexPadded[i] = digits[v & 15];
  state.hexPadded[count] = 0;
  return state.hexPadded;
}

// The value 1.5 gives 0x3FF8000000000000 as a double; otherwise it is rounded to single precision
// first and gives 0x3FC00000.
const char* utilFloatBitsHex(double value, uint64_t dtype) {
  if ((dtype & kDtypeBaseAndPointers) == kDtypeDouble)
    std::snprintf(state.floatBits, sizeof state.floatBits, "0x%016llX",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
  else
    std::snprintf(state.floatBits, sizeof state.floatBits, "0x%08X",
                  static_cast<unsigned>(std::bit_cast<uint32_t>(static_cast<float>(value))));
  return state.floatBits;
}

const char* utilHexFloatText(double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  bool negative = bits >> 63;
  auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  char* out = state.hexFloat;
  if (negative) *out++ = '-';
  *out++ = '0';
  *out++ = 'x';
  int32_t exponent = biased - 1023;
  if (biased == 0) {
    if (mantissa == 0) {
      // The five bytes include the terminator; a negative zero keeps the sign already written.
      std::memcpy(out, "0p+0", 5);
      return state.hexFloat;
    }
    *out++ = '0';
    // Subnormal numbers have no implied leading 1 and share the exponent of the smallest normal
    // numbers.
    exponent = -1022;
  } else {
    *out++ = '1';
  }
  *out++ = '.';
  // Thirteen upper-case hex digits of the fraction, trailing zeros dropped.
  static constexpr char digits[] = "0123456789ABCDEF";
  // Trailing zeros are then dropped, and the dot stops that loop, so 1.0 becomes "0x1.p+0".
  for (int shift = 48; shift >= 0; shift -= 4) *out++ = digits[(mantissa >> shift) & 15];
  while (out[-1] == '0') out--;
  *out++ = 'p';
  *out++ = exponent >= 0 ? '+' : '-';
  uint32_t magnitude = static_cast<uint32_t>(exponent >= 0 ? exponent : -exponent);
  char reversed[8];
  int n = 0;
  // Digits come out lowest first and are reversed afterwards; testing at the end makes exponent 0
  // print one '0'.
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = reversed[--n];
  *out = 0;
  return state.hexFloat;
}

void utilUpperCopy(const char* src, char* dst) {
  size_t i = 0;
  for (; src[i]; i++) dst[i] = (src[i] >= 'a' && src[i] <= 'z') ? static_cast<char>(src[i] - 32) : src[i];
  dst[i] = '\0';
}

// The length is unchanged, but different names can become equal: "a-b" and "a.b" both turn into
// "azb". A leading digit is kept.
void utilMakeIdentifierSafe(char* text) {
  for (; *text; text++)
    if (!isAlpha(*text) && !isDigit(*text) && *text != '_') *text = 'z';
}

std::string_view utilStripExt(std::string_view path) {
  size_t sep = lastSep(path);
  size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a directory, so "a.b/file" is returned whole.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

std::string_view utilStripPath(std::string_view path) {
  size_t sep = lastSep(path);
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// Keeps the separator, so this part followed by utilStripPath's part is the original path: "src/"
// and "x.c" for "src/x.c".
std::string_view utilGetPath(std::string_view path) {
  size_t sep = lastSep(path);
  return sep == std::string_view::npos ? std::string_view() : path.substr(0, sep + 1);
}

const char* utilGetExt(std::string_view path) {
  size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  if (lastSep(ext) != std::string_view::npos) ext = {};
  gbufAssignN(&state.ext, ext);
  // Assigning an empty extension has freed the buffer, so a literal is returned before gbufText is
  // used.
  if (ext.empty()) return "";
  for (char* c = gbufText(&state.ext); *c; c++)
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c + 32);
  return gbufText(&state.ext);
}

void utilSetPathSeparators(char* text, char separator) {
  for (; *text; text++)
    if (isSep(*text)) *text = separator;
}

// Removes a single separator: "a//" becomes "a/", and "/" becomes empty.
std::string_view utilStripTrailingSep(std::string_view path) {
  if (!path.empty() && isSep(path.back())) path.remove_suffix(1);
  return path;
}

bool utilIsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool utilIsIdentifier(std::string_view text) {
  if (text.empty() || !(isAlpha(text[0]) || text[0] == '_')) return false;
  for (char c : text)
    if (!isAlpha(c) && !isDigit(c) && c != '_') return false;
  return true;
}

std::string_view utilUnquote(std::string_view text) {
  // The size test keeps a lone quote from matching itself as both ends.
  if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
    return text.substr(1, text.size() - 2);
  return text;
}
