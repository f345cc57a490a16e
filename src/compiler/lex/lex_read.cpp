// Literal and name readers. Number literals get a provisional type from their
// digit count and value, then the dialect's literal types and the suffixes;
// string literals keep their escapes for later stages; names are looked up
// (keywords, symbols, #defines to expand) and, in the dialects that allow it,
// joined across periods. Also the suffix rule applied when a token is consumed.
#include <array>
#include <cstdio>
#include <cstring>

#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "symbols/sym.h"

namespace {

// Limit on the stored text of a number; digits beyond it are consumed but not kept.
constexpr int kMaxNumberText = 64;

// kQuiet silences the number warnings. kQuietOrRaw also matches raw reads, which keep leading
// zeros as written and do not report a missing quote or digit.
constexpr LexCheckFlags kQuiet = LEXCHECK_NOLINECONT;
constexpr LexCheckFlags kQuietOrRaw = LEXCHECK_NOLINECONT | LEXCHECK_RAWTEXT;

constexpr bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isFloat(Dtype dtype) { return dtype == DT_SINGLE || dtype == DT_DOUBLE; }

// Keeps the size and changes only the signedness; a type without an entry here, such as a floating
// one, comes back unchanged.
Dtype toUnsigned(Dtype dtype) {
  switch (dtype) {
    case DT_SHORT: return DT_USHORT;
    case DT_INTEGER: return DT_UINTEGER;
    case DT_LONG: return DT_ULONG;
    case DT_LONGINT: return DT_ULONGINT;
    default: return dtype;
  }
}

// Maps the provisional type, which reflects only the size of the literal, to the type the dialect
// gives it. Entry 0 of the table serves the % suffix and entry 7 literals with a fraction or
// exponent, so neither appears here.
Dtype dialectLiteralType(Dtype provisional) {
  switch (provisional) {
    case DT_SHORT: return cfgEnv.literalTypes[1];
    case DT_USHORT: return cfgEnv.literalTypes[2];
    case DT_LONG: return cfgEnv.literalTypes[3];
    case DT_ULONG: return cfgEnv.literalTypes[4];
    case DT_LONGINT: return cfgEnv.literalTypes[5];
    case DT_ULONGINT: return cfgEnv.literalTypes[6];
    default: return provisional;
  }
}

// The state of one number literal being read.
struct NumberReader {
  // Lives for one lexReadNumber call. Once truncated is set, further digits are consumed without
  // being stored; warned keeps dropDigit from reporting each of them.
  Token* token;
  LexCheckFlags flags;
  uint64_t value = 0;
  bool truncated = false;
  bool warned = false;

  // Keeps the text terminated after every character. It does not limit the length, so loops that
  // can run long test it themselves.
  void store(int c) {
    token->text[token->len++] = static_cast<char>(c);
    token->text[token->len] = 0;
  }
  // A type suffix is no part of the text; it is kept apart for the -pp echo.
  void eatSuffix() {
    int c = lexPeekChar();
    size_t n = strlen(token->numSuffix);
    // A suffix character that no longer fits is still consumed, just not recorded.
    if (n + 1 < sizeof token->numSuffix) {
      token->numSuffix[n] = static_cast<char>(c);
      token->numSuffix[n + 1] = 0;
    }
    lexEatChar();
  }
  void warnTooBig() {
    if (!(flags & kQuiet))
      diagWarning(WARN_NUMBER_TRUNCATED);
    // Set even when the flags suppress the message, so later digits do not try again.
    warned = true;
  }
  // A digit beyond the 64 characters kept.
  void dropDigit() {
    if (!warned)
      warnTooBig();
  }
};

// Reads what follows the integer part: fraction digits, exponent and floating suffix. afterPeriod
// tells that a '.' has already been stored, which shifts the digit count by one.
void readFraction(NumberReader& r, bool afterPeriod) {
  Token* token = r.token;
  token->dtype = cfgEnv.literalTypes[7];
  int64_t start = token->len;
  for (int c = lexPeekChar(); isDigit(c); c = lexPeekChar()) {
    lexEatChar();
    if (token->len >= kMaxNumberText) {
      r.dropDigit();
      continue;
    }
    r.store(c);
  }
  // More than seven digits need a double. The period counts in len, so 1.234567 (length 8) keeps
  // the default type and 1.2345678 (length 9) becomes DT_DOUBLE. The test stands before the
  // exponent, whose digits say nothing about precision.
  if (token->len > (afterPeriod ? 8 : 7))
    token->dtype = DT_DOUBLE;
  if (int c = lexPeekChar(); c == 'D' || c == 'd' || c == 'E' || c == 'e') {
    lexEatChar();
    if (c == 'D' || c == 'd')
      token->dtype = DT_DOUBLE;
    // Only a read without flags normalises the letter, so that 1D5 is stored as 1e5; with a flag
    // set it stays as written.
    if (token->len < kMaxNumberText)
      r.store(r.flags == 0 ? 'e' : c);
    if (int sign = lexPeekChar(); sign == '+' || sign == '-') {
      lexEatChar();
      if (token->len < kMaxNumberText)
        r.store(sign);
    }
    for (int d = lexPeekChar(); isDigit(d); d = lexPeekChar()) {
      lexEatChar();
      if (token->len < kMaxNumberText)
        r.store(d);
      else
        r.dropDigit();
    }
  }
  // In a raw read the suffix still sets the type but stays in the input.
  bool raw = r.flags & LEXCHECK_RAWTEXT;
  switch (lexPeekChar()) {
    case '!':
      token->dtype = DT_SINGLE;
      if (!raw) r.eatSuffix();
      break;
    case '#':
      token->dtype = DT_DOUBLE;
      if (!raw) r.eatSuffix();
      break;
    case 'F':
    case 'f':
      token->dtype = DT_SINGLE;
      if (!raw && !(r.flags & LEXCHECK_NOCSUFFIX)) r.eatSuffix();
      break;
    default:
      break;
  }
  // Nothing followed the period, so a zero completes the text: "1." becomes "1.0".
  if (r.flags == 0 && token->len == start)
    r.store('0');
}

// Reads the integer part and widens the type as digits arrive, then hands over to readFraction at
// a period or an exponent letter.
void readDecimal(NumberReader& r) {
  Token* token = r.token;
  for (int c = lexPeekChar(); isDigit(c); c = lexPeekChar()) {
    lexEatChar();
    // Leading zeros would distort the digit counts below, so 007 is stored as 7 and 0.5 as .5. A
    // literal of zeros alone leaves the text empty and gets its single 0 back at the end.
    if (c == '0' && token->len == 0 && !(r.flags & kQuietOrRaw))
      continue;
    if (r.truncated) {
      r.dropDigit();
      continue;
    }
    // Kept from before the multiplication, because the 20-digit overflow test needs the value of
    // the first 19 digits.
    uint64_t prefix = r.value;
    r.store(c);
    r.value = r.value * 10 + static_cast<uint64_t>(c - '0');
    if (!(r.flags & LEXCHECK_RAWTEXT)) {
      // Only the lengths where a type limit can be crossed are examined. 32767 stays DT_SHORT and
      // 32768 becomes DT_LONG; with ten digits, 2147483647 stays DT_LONG, 2147483648 becomes
      // DT_ULONG and 4294967296 DT_LONGINT.
      switch (token->len) {
        case 5: if (r.value > 32767) token->dtype = DT_LONG; break;
        case 6: token->dtype = DT_LONG; break;
        case 10:
          if (r.value >= 0x80000000u)
            token->dtype = r.value <= 0xFFFFFFFFu ? DT_ULONG : DT_LONGINT;
          break;
        case 11: token->dtype = DT_LONGINT; break;
        case 19: if (r.value >= 0x8000000000000000u) token->dtype = DT_ULONGINT; break;
        case 20:
          token->dtype = DT_ULONGINT;
          // The largest value is 18446744073709551615. A greater 19-digit prefix overflows at
          // once; with the prefix equal, a last digit of 6 to 9 wraps to 0 to 3. Any 20-digit
          // number that fits is at least 10^19, above 2^63, so a result below 2^63 proves a wrap.
          if (prefix > 1844674407370955161u || r.value < 0x8000000000000000u) {
            r.warnTooBig();
            r.truncated = true;
          }
          break;
        case 21:
          r.warnTooBig();
          r.truncated = true;
          break;
        default: break;
      }
    }
    // Raw reads skip the switch above, so this is the one limit that stops them storing digits.
    if (token->len >= kMaxNumberText)
      r.truncated = true;
  }
  int c = lexPeekChar();
  if (c == '.') {
    lexEatChar();
    r.store('.');
    readFraction(r, true);
  } else if (c == 'D' || c == 'd' || c == 'E' || c == 'e') {
    readFraction(r, false);
  }
  if (token->len == 0)
    r.store('0');
}

// Entered at the '&'. A digit 0 to 7 right after it means octal, and &17 is stored as &O17.
// Otherwise the next character is taken as the radix letter, with anything but H or O read as
// binary, so the caller must have checked it.
void readRadix(NumberReader& r) {
  Token* token = r.token;
  int radix;
  int next = lexPeekChar2();
  if (next >= '0' && next <= '7') {
    radix = 8;
    lexEatChar();
    r.store('&');
    r.store('O');
  } else {
    lexEatChar();
    int letter = lexPeekChar();
    radix = (letter == 'H' || letter == 'h') ? 16 : (letter == 'O' || letter == 'o') ? 8 : 2;
    r.store('&');
    r.store(letter);
    lexEatChar();
  }
  bool sawZero = false;
  // Leading zeros go into the text but not into count, so &H000000FF counts as two digits and is
  // not widened. sawZero remembers them, which keeps &H0 from being reported as having no digits.
  if (!(r.flags & kQuietOrRaw)) {
    while (lexPeekChar() == '0') {
      lexEatChar();
      if (token->len < kMaxNumberText)
        r.store('0');
      sawZero = true;
    }
  }
  int count = 0;
  int first = 0;
  for (;;) {
    int c = lexPeekChar();
    int digit;
    if (isDigit(c))
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      break;
    // A digit outside the radix ends the literal and stays in the input: &B102 stops before the 2.
    if (digit >= radix)
      break;
    lexEatChar();
    // Digits after the overflow are still consumed, or they would be read as a new token.
    if (r.truncated)
      continue;
    if (count == 0)
      first = digit;
    ++count;
    r.store(c);
    // The digit counts at which the value outgrows 16, 32 and 64 bits. An octal digit holds three
    // bits, so the first digit matters: &O177777 is 65535 and fits 16 bits, while &O200000 has as
    // many digits and does not. Likewise &O37777777777 fills 32 bits and &O40000000000 exceeds
    // them.
    int longFrom, longintFrom, warnAt;
    if (radix == 16) {
      longFrom = 5, longintFrom = 9, warnAt = 17;
    } else if (radix == 2) {
      longFrom = 17, longintFrom = 33, warnAt = 65;
    } else {
      longFrom = first >= 2 ? 6 : 7;
      longintFrom = first >= 4 ? 11 : 12;
      warnAt = first >= 2 ? 22 : 23;
    }
    if (count == warnAt) {
      r.warnTooBig();
      r.truncated = true;
      continue;
    }
    r.value = r.value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    // The type goes by size alone, without regard to the sign bit: &HFFFF has four digits and
    // stays DT_SHORT until the dialect's table is applied.
    if (count == longintFrom)
      token->dtype = DT_LONGINT;
    else if (count == longFrom)
      token->dtype = DT_LONG;
  }
  // A radix letter without digits counts as zero, giving a text such as &H0.
  if (count == 0 && !sawZero) {
    if (!(r.flags & kQuietOrRaw))
      diagWarning(WARN_EXPECTED_DIGIT);
    r.store('0');
  }
}

// 2 or 4 bytes of the % type; 0 when it holds 64 bits.
uint64_t percentTypeLimit() {
  Dtype type = static_cast<Dtype>(cfgEnv.literalTypes[0]);
  if (type == DT_SHORT || type == DT_USHORT)
    return 0xFFFF;
  // DT_INTEGER follows the target: without a limit on 64-bit targets, limited to 32 bits
  // elsewhere.
  if ((type == DT_INTEGER || type == DT_UINTEGER) && cfgIs64Bit())
    return 0;
  return 0xFFFFFFFFu;
}

// Runs after the dialect's type has been chosen, so a suffix overrides it. The text is not
// changed; the characters go to numSuffix. With LEXCHECK_NOCSUFFIX the letters U, L, F and D are
// left in the input.
void readIntegerSuffix(NumberReader& r) {
  Token* token = r.token;
  bool isUnsigned = false;
  bool noC = r.flags & LEXCHECK_NOCSUFFIX;
  // A truncated literal has already been reported, and its value no longer says anything about the
  // range.
  bool mayWarn = !r.truncated && !(r.flags & kQuiet);
  // U may stand alone or before L: 5U only turns the type unsigned, 5UL gives DT_ULONG and 5ULL
  // gives DT_ULONGINT.
  if (!noC && (lexPeekChar() == 'U' || lexPeekChar() == 'u')) {
    r.eatSuffix();
    token->dtype = toUnsigned(token->dtype);
    isUnsigned = true;
  }
  int c = lexPeekChar();
  switch (c) {
    case 'L':
    case 'l':
      if (noC) break;
      r.eatSuffix();
      if (int n = lexPeekChar(); n == 'L' || n == 'l') {
        r.eatSuffix();
        token->dtype = isUnsigned ? DT_ULONGINT : DT_LONGINT;
      } else {
        token->dtype = isUnsigned ? DT_ULONG : DT_LONG;
        // The limit is the full 32 bits rather than the signed maximum, so &HFFFFFFFFL passes
        // without a warning.
        if (mayWarn && r.value > 0xFFFFFFFFu)
          diagWarning(WARN_NUMBER_TRUNCATED);
      }
      break;
    case 'F': case 'f': case 'D': case 'd':
      // After U a floating suffix makes no sense, so the letter stays in the input. A decimal
      // literal has already given its D to readFraction as an exponent letter.
      if (noC || isUnsigned) break;
      r.eatSuffix();
      token->dtype = (c == 'F' || c == 'f') ? DT_SINGLE : DT_DOUBLE;
      break;
    case '!':
      if (isUnsigned) break;
      r.eatSuffix();
      token->dtype = DT_SINGLE;
      break;
    case '#':
      // Two # in a row are not a suffix; both stay in the input.
      if (isUnsigned || lexPeekChar2() == '#') break;
      r.eatSuffix();
      token->dtype = DT_DOUBLE;
      break;
    case '%': {
      r.eatSuffix();
      token->dtype = cfgEnv.literalTypes[0];
      uint64_t limit = percentTypeLimit();
      if (mayWarn && limit && r.value > limit)
        diagWarning(WARN_NUMBER_TRUNCATED);
      break;
    }
    case '&':
      r.eatSuffix();
      token->dtype = DT_LONG;
      if (mayWarn && r.value > 0xFFFFFFFFu)
        diagWarning(WARN_NUMBER_TRUNCATED);
      break;
    default:
      break;
  }
}

}  // namespace

// The input must stand at a digit, a period or the '&' of a radix literal; whatever is not one of
// the first two goes to readRadix. The steps depend on their order: provisional type from the
// digits, then the dialect's type, then the suffix.
void lexReadNumber(Token* token, LexCheckFlags flags) {
  NumberReader r{token, flags};
  token->dtype = DT_SHORT;
  token->len = 0;
  token->text[0] = 0;
  token->suffix = 0;
  token->numSuffix[0] = 0;
  int c = lexPeekChar();
  if (isDigit(c)) {
    readDecimal(r);
  } else if (c == '.') {
    lexEatChar();
    r.store('.');
    readFraction(r, true);
  } else {
    readRadix(r);
  }
  token->dtype = dialectLiteralType(token->dtype);
  // A floating literal has had its suffix read by readFraction, and a raw read leaves the suffix
  // in the input.
  if (!isFloat(token->dtype) && !(flags & LEXCHECK_RAWTEXT))
    readIntegerSuffix(r);
  token->tclass = TC_NUMBER;
  // The id of a number token is its type, so it can only be set once the suffix has settled dtype.
  token->id = static_cast<TokenId>(token->dtype);
}

// Short cut for small decimals that are wholly in the buffer. On false neither the input nor the
// token has been touched, and the literal still has to be read by lexReadNumber. Needs at least
// one byte, the first being a digit.
bool lexScanNumber(Token* token, const uint8_t* bytes, int64_t count) {
  // Up to four digits without a leading zero: a % literal whatever the
  // digits, with nothing after it that a number or a suffix could take.
  int64_t n = 0;
  // A leading zero has to be dropped from the text, which readDecimal does.
  if (bytes[0] == '0')
    return false;
  // Looks at a fifth digit only to find out that there are too many. Four digits give at most
  // 9999, below the DT_SHORT limit of 32767, so no range test is needed.
  while (n < count && n < 5 && isDigit(bytes[n]))
    n++;
  // When the digits reach the end of the buffer, the number may go on in what is read next.
  if (n == count || n > 4)
    return false;
  int next = bytes[n];
  if (next == 0 || isLetter(next) || next == '.' || next == '!' || next == '#' || next == '%' || next == '&' ||
      next == '_')
    return false;
  std::memcpy(token->text, bytes, static_cast<size_t>(n));
  token->text[n] = 0;
  token->len = n;
  token->suffix = 0;
  token->numSuffix[0] = 0;
  token->dtype = dialectLiteralType(DT_SHORT);
  token->tclass = TC_NUMBER;
  token->id = static_cast<TokenId>(token->dtype);
  // The input moves only here, after every test has passed.
  lexTakeBufferedBytes(n);
  return true;
}

namespace {

// One string reader for both unit widths.
template <typename Unit>
int readString(Token* token, Unit* text, int64_t capacity, int64_t pos, LexCheckFlags flags) {
  // With LEXCHECK_KEEPQUOTES the text keeps the outer quotes and both quotes of a doubled pair, as
  // in the source.
  bool keepQuotes = flags & LEXCHECK_KEEPQUOTES;
  bool hasBackslash = false;
  bool warned = false;
  // Counts the characters of the literal, while pos counts stored units, including kept quotes and
  // whatever stood before the starting position.
  int64_t chars = 0;
  auto put = [&](int c) {
    if (pos < capacity)
      text[pos++] = static_cast<Unit>(c);
  };
  auto putChar = [&](int c) {
    // Excess characters are reported once and dropped, but the loop goes on to the closing quote,
    // so the rest of the literal is not read as code.
    if (chars >= LEX_MAX_STRLIT) {
      if (!warned && !(flags & LEXCHECK_NOLINECONT))
        diagWarning(WARN_STRING_TRUNCATED);
      warned = true;
      return;
    }
    ++chars;
    put(c);
  };
  if (keepQuotes)
    put('"');
  lexEatChar();
  for (;;) {
    int c = lexPeekChar();
    if (c == '"') {
      lexEatChar();
      if (keepQuotes)
        put('"');
      // A second quote right after the first stands for one quote character: "a""b" yields a"b.
      // Anything else means the literal has ended, and that character is left unread.
      if (lexPeekChar() != '"')
        break;
      lexEatChar();
      if (keepQuotes)
        put('"');
      else
        putChar('"');
      continue;
    }
    // An unclosed literal ends at the line end, which stays in the input to become the next token.
    if (c == 0 || c == '\n' || c == '\r') {
      if (!(flags & kQuietOrRaw))
        diagWarning(WARN_MISSING_QUOTE);
      break;
    }
    lexEatChar();
    if (c == 27) {
      // Character 27 is stored twice unless quotes are kept, and the pair counts as one character.
      // The test repeats putChar's limit, so no single 27 is added once the literal is full.
      if (chars < LEX_MAX_STRLIT && !keepQuotes)
        put(27);
      putChar(27);
      continue;
    }
    if (c == '\\') {
      hasBackslash = true;
      putChar(c);
      // With escapes on, the character after a backslash cannot end the
      // literal, but a line end still does.
      if (token->id == TK_STRLIT_ESC) {
        int n = lexPeekChar();
        if (n != 0 && n != '\n' && n != '\r') {
          lexEatChar();
          putChar(n);
        }
      }
      continue;
    }
    putChar(c);
  }
  text[pos] = 0;
  token->len = pos;
  // For a string token dotPos does not mark a period: -1 tells later stages that the text contains
  // a backslash. The return value says the same.
  token->dotPos = hasBackslash ? -1 : 0;
  token->dtype = sizeof(Unit) == 1 ? DT_ZSTRING : DT_WSTRING;
  return hasBackslash ? -1 : 0;
}

}  // namespace

// Writing starts at pos, so text the caller has put before it is kept. The capacity is one short
// of the units to leave room for the terminator.
int lexReadString(Token* token, int64_t pos, LexCheckFlags flags) {
  return readString(token, token->text, LEX_TOKEN_UNITS * 2 - 1, pos, flags);
}

int lexReadStringW(Token* token, int64_t pos, LexCheckFlags flags) {
  return readString(token, token->wtext, LEX_TOKEN_UNITS - 1, pos, flags);
}

namespace {

// Bytes that continue a name: letters, digits and '_'.
constexpr auto kNameByte = [] {
  // A table built at compile time lets the buffer loops test a byte with one lookup. The period is
  // not in it, because it counts only while names are joined.
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; c++) table[c] = isLetter(c) || isDigit(c) || c == '_';
  return table;
}();

// Letters, digits and '_' (and '.' while joining), then one type suffix.
void readIdentChars(Token* token, LexCheckFlags flags) {
  bool warned = token->len > LEX_MAX_NAME;
  // A name longer than LEX_MAX_NAME is cut with one warning but consumed in full, so its tail does
  // not become another name.
  auto put = [&](int c) {
    if (token->len < LEX_MAX_NAME) {
      token->text[token->len++] = static_cast<char>(c);
      return;
    }
    if (!warned && !(flags & LEXCHECK_NOLINECONT))
      diagWarning(WARN_IDENTIFIER_TRUNCATED);
    warned = true;
  };
  auto identChar = [flags](int c) {
    return isLetter(c) || isDigit(c) || c == '_' || (c == '.' && (flags & LEXCHECK_EATPERIOD));
  };
  // The first character is taken without a test: the caller has already recognised it. When names
  // are being joined it is the period.
  put(lexPeekChar());
  lexEatChar();
  for (;;) {
    // Straight from the input buffer while it holds the name.
    int64_t count;
    if (const uint8_t* bytes = lexBufferedBytes(&count)) {
      bool period = flags & LEXCHECK_EATPERIOD;
      int64_t n = 0;
      while (n < count && (kNameByte[bytes[n]] || (period && bytes[n] == '.')))
        n++;
      int64_t room = token->len < LEX_MAX_NAME ? LEX_MAX_NAME - token->len : 0;
      int64_t fits = n < room ? n : room;
      std::memcpy(token->text + token->len, bytes, static_cast<size_t>(fits));
      token->len += fits;
      if (fits < n) put(bytes[fits]);  // the first that does not fit warns
      lexTakeBufferedBytes(n);
      // A byte in the buffer ended the name. Otherwise the buffer ran out, and the name may go on
      // through lexPeekChar and then in the next buffer.
      if (n < count)
        break;
    }
    int c = lexPeekChar();
    if (!identChar(c))
      break;
    put(c);
    lexEatChar();
  }
  token->text[token->len] = 0;
  token->dtype = DT_NOTYPE;
  token->suffix = 0;
  // In a raw read the suffix character stays in the input.
  if (flags & LEXCHECK_RAWTEXT)
    return;
  int c = lexPeekChar();
  Dtype type;
  switch (c) {
    case '%': type = cfgEnv.literalTypes[0]; break;
    case '&': type = DT_LONG; break;
    case '!': type = DT_SINGLE; break;
    case '#':
      // Two # in a row are not a type suffix, so the name ends before them and keeps no type.
      if (lexPeekChar2() == '#') return;
      type = DT_DOUBLE;
      break;
    case '$': type = DT_STRING; break;
    default: return;
  }
  lexEatChar();
  token->suffix = c;
  token->dtype = type;
}

void lookUp(Token* token) {
  // These defaults stand when the lookup does not replace them, which makes the token a plain
  // name.
  int32_t id = TK_NAME;
  int32_t tclass = TC_NAME;
  token->chain = symLookup(std::string_view(token->text, static_cast<size_t>(token->len)), &id, &tclass);
  token->id = id;
  token->tclass = static_cast<TokenClass>(tclass);
}

bool isUdtVariable(const Symbol* sym) {
  return sym->symClass == SYM_VAR && dtypeBasePtr(sym->dtype) == DT_STRUCT;
}

// A '.' after a namespace or a UDT variable is a field access, no name part.
bool mayJoin(const SymbolChain* chain) {
  if (!chain)
    return true;
  // Only the first symbol of the chain is tested for a namespace, while a UDT variable anywhere in
  // the chain, namesakes included, prevents joining.
  if (chain->sym->symClass == SYM_NAMESPACE)
    return false;
  for (const SymbolChain* item = chain; item; item = item->next)
    for (const Symbol* sym = item->sym; sym; sym = sym->nextNamesake)
      if (isUdtVariable(sym))
        return false;
  return true;
}

// The name's text is read: looks it up (by upperKey and hash when given),
// expands a #define and joins a dotted name. next is the character after the
// name when known, else -1.
[[gnu::always_inline]] inline int finishName(Token* token, LexCheckFlags flags, Symbol* expanding,
                                             std::string_view upperKey, uint64_t hash, int next) {
  LexContext* ctx = lexContext();
  // In a directive only the keywordOverride table is searched. Nothing is expanded or joined here,
  // and without such a table the token is a plain name.
  if (flags & LEXCHECK_DIRECTIVE) {
    token->id = TK_NAME;
    token->tclass = TC_NAME;
    token->chain = ctx->keywordOverride
                       ? symLookupAt(ctx->keywordOverride, token->text, false, false)
                       : nullptr;
    if (token->chain && token->chain->sym->symClass == SYM_KEYWORD) {
      token->id = token->chain->sym->kwd.tokenId;
      token->tclass = static_cast<TokenClass>(token->chain->sym->kwd.tokenClass);
    }
    return -1;
  }
  if (flags & LEXCHECK_NOLOOKUP) {
    token->id = TK_NAME;
    token->tclass = TC_NAME;
    token->chain = nullptr;
    return -1;
  }
  // An empty key means the hash was not computed while scanning, so the lookup starts from the
  // text.
  if (upperKey.empty()) {
    lookUp(token);
  } else {
    int32_t id = TK_NAME;
    int32_t tclass = TC_NAME;
    token->chain = symLookupKey(upperKey, hash, &id, &tclass);
    token->id = id;
    token->tclass = static_cast<TokenClass>(tclass);
  }
  // 0 tells the caller that the name was replaced by its expansion and that a token must be read
  // anew; -1 means this token stands. If the hook refuses, the define's name remains as an
  // ordinary token.
  if (!(flags & LEXCHECK_NODEFINE) && token->chain && token->chain->sym->symClass == SYM_DEFINE &&
      lexHooks.ppMacroExpand && lexHooks.ppMacroExpand(token->chain->sym, expanding)) {
    token->afterSpace = -1;
    return 0;
  }
  // Comes after the expansion, so a define is replaced before a period could make its name part of
  // a longer one.
  if (!(flags & LEXCHECK_NOPERIOD) && cfgDialectHas(DIALECT_PERIOD_NAMES) &&
      (next != -1 ? next : lexPeekChar()) == '.' && mayJoin(token->chain)) {
    // Records where the first period stands: for a.b it is 1. The first lookup covered only the
    // part before it, so the whole name is looked up again.
    token->dotPos = token->len;
    readIdentChars(token, flags | LEXCHECK_EATPERIOD);
    lookUp(token);
  }
  return -1;
}

// Bytes as the scope tables key them: a-z upper-cased.
constexpr auto kKeyByte = [] {
  std::array<unsigned char, 256> table{};
  // Only a to z change; all other bytes enter the key as they are.
  for (int c = 0; c < 256; c++) table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return table;
}();

}  // namespace

int lexReadName(Token* token, LexCheckFlags flags) {
  // Taken before any character is read, so finishName gets the macro that was being expanded where
  // the name began.
  Symbol* expanding = lexContext()->expandingMacro;
  token->len = 0;
  token->dotPos = 0;
  readIdentChars(token, flags);
  return finishName(token, flags, expanding, {}, 0, -1);
}

// Fast counterpart of lexReadName for a name wholly inside the buffer. Returns 1 when it cannot
// decide, with the input untouched, and the caller then uses lexReadName; otherwise the result is
// that of finishName.
int lexScanName(Token* token, LexCheckFlags flags, const uint8_t* bytes, int64_t count) {
  if (flags & LEXCHECK_EATPERIOD)
    return 1;
  // The text, its key and the key's hash in one pass. A name that may go on
  // past the buffer, or past the length kept, is left to lexReadName.
  char key[LEX_MAX_NAME];
  uint64_t hash = 0;
  int64_t limit = count < LEX_MAX_NAME ? count : LEX_MAX_NAME;
  int64_t n = 0;
  for (; n < limit && kNameByte[bytes[n]]; n++) {
    unsigned char c = kKeyByte[bytes[n]];
    token->text[n] = static_cast<char>(bytes[n]);
    key[n] = static_cast<char>(c);
    hash = symHashStep(hash, c);
  }
  // Reaching the limit or a zero byte leaves open whether the name goes on, so even a complete
  // name of exactly LEX_MAX_NAME characters takes the slow way.
  if (n == limit || bytes[n] == 0)
    return 1;
  int64_t taken = n;
  token->dtype = DT_NOTYPE;
  token->suffix = 0;
  if (!(flags & LEXCHECK_RAWTEXT)) {
    Dtype type = DT_NOTYPE;
    bool suffixed = true;
    switch (bytes[n]) {
      case '%': type = cfgEnv.literalTypes[0]; break;
      case '&': type = DT_LONG; break;
      case '!': type = DT_SINGLE; break;
      case '#':
        // The # is the last byte held, so a second # after it cannot be ruled out.
        if (n + 1 >= count) return 1;
        suffixed = bytes[n + 1] != '#';
        type = DT_DOUBLE;
        break;
      case '$': type = DT_STRING; break;
      default: suffixed = false; break;
    }
    if (suffixed) {
      token->suffix = bytes[n];
      token->dtype = type;
      // The suffix is consumed along with the name but is not part of its text or key: count%
      // takes six bytes and is looked up as COUNT.
      taken++;
    }
  }
  Symbol* expanding = lexContext()->expandingMacro;
  lexTakeBufferedBytes(taken);
  token->len = n;
  token->text[n] = 0;
  token->dotPos = 0;
  // The byte after the name and suffix spares finishName a peek; -1 makes it ask lexPeekChar when
  // that byte is not in the buffer.
  return finishName(token, flags, expanding, std::string_view(key, static_cast<size_t>(n)), hash,
                    taken < count && bytes[taken] != 0 ? bytes[taken] : -1);
}

// Acts on the current token only, and only if the caller's flags ask for a suffix check. A dropped
// suffix leaves the name untyped.
void lexCheckSuffix(LexCheckFlags flags) {
  Token* token = lexContext()->head;
  if (token->suffix == 0 || !(flags & LEXCHECK_SUFFIXMASK))
    return;
  bool dialectSuffixes = cfgDialectHas(DIALECT_SUFFIXES);
  bool drop;
  bool warn = true;
  // The flags are tested in order of strictness: SUFFIXWARN drops any suffix, SUFFIXDIALECT keeps
  // it where the dialect has suffixes. With neither, only $ can survive, and dropping it is
  // reported only if CFG_WARN_SUFFIX is on.
  if (flags & LEXCHECK_SUFFIXWARN) {
    drop = true;
  } else if (flags & LEXCHECK_SUFFIXDIALECT) {
    drop = !dialectSuffixes;
  } else if (token->suffix == '$') {
    drop = !dialectSuffixes;
    warn = cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_SUFFIX;
  } else {
    drop = true;
  }
  if (!drop)
    return;
  // The message quotes the suffix, so it has to be built before the suffix is cleared.
  if (warn) {
    char arg[LEX_MAX_NAME + 8];
    snprintf(arg, sizeof arg, "in '%.128s%c'", token->text, static_cast<char>(token->suffix));
    diagWarning(WARN_SUFFIX_IGNORED, arg);
  }
  token->dtype = DT_NOTYPE;
  token->suffix = 0;
}
