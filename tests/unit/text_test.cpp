/*
 * Pins down the text helpers: growable buffers, heap strings, literal escapes, and replacing,
 * splitting and number parsing. Most tests walk a table of cases under SCOPED_TRACE, so a failure
 * names its input. The escape tests follow a literal along its path, from the lexer's text to the
 * encoded form with ESC markers, and from there to decoded characters or to text for an output
 * string. Narrow and wide variants are often checked side by side. Buffers, strings and arrays are
 * emptied by the tests that fill them, and only the test of oversized numbers starts the
 * diagnostics.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"

namespace {

using namespace std::string_literals;

// The steps run on one buffer, so each expectation depends on the block the previous step left.
// Twenty characters need 32 bytes, 29 still fit in them, and 3 would waste enough for the block to
// shrink to 16.
TEST(GrowBuf, CapacityGrowsBy16AndShrinksOnlyToSaveAnEighth) {
  struct Step {
    size_t length;
    intptr_t capacity;
    bool sameBlock;
  };
  GrowBuf buf;
  gbufInit(&buf);
  void* block = nullptr;
  for (Step s : {Step{5, 16, false}, {20, 32, false}, {29, 32, true}, {3, 16, false}, {14, 16, true}}) {
    SCOPED_TRACE(s.length);
    std::string text(s.length, 'q');
    gbufAssign(&buf, text.c_str());
    EXPECT_EQ(buf.length, static_cast<intptr_t>(s.length));
    EXPECT_EQ(buf.capacity, s.capacity);
    EXPECT_STREQ(gbufText(&buf), text.c_str());
    // Checked only where the block must stay. A reallocation may return the same address, so a
    // move cannot be asserted.
    if (s.sameBlock) {
      EXPECT_EQ(buf.data, block);
    }
    block = buf.data;
  }
  // Clearing empties the text but keeps the block for reuse, while assigning an empty string, just
  // below, releases it.
  gbufClear(&buf);
  EXPECT_EQ(buf.data, block);
  EXPECT_STREQ(gbufText(&buf), "");
  gbufAssign(&buf, "");
  EXPECT_EQ(buf.data, nullptr);
  EXPECT_EQ(buf.capacity, 0);
  gbufAppendChar(&buf, 'z');
  EXPECT_EQ(buf.capacity, 16);
  EXPECT_STREQ(gbufText(&buf), "z");
  // The source lies inside the buffer being extended, so it must survive a moved block and an
  // overwritten terminator: z becomes zz.
  gbufConcat(&buf, gbufText(&buf));  // appending its own text
  gbufConcat(&buf, "yy");
  EXPECT_STREQ(gbufText(&buf), "zzyy");
  // Length 0 frees the block, so the test ends with nothing allocated.
  gbufSetLength(&buf, 0);
  EXPECT_EQ(buf.data, nullptr);
}

TEST(GrowBuf, WideBuffersConvertBytesOneToOne) {
  GrowBuf wide, narrow;
  gbufWInit(&wide);
  gbufInit(&narrow);
  gbufWAssignZstr(&wide, "a\xe9");
  // The byte E9 becomes the unit 00E9 with no code page in between.
  EXPECT_EQ(std::u16string(gbufWText(&wide)), u"a\u00e9");
  gbufWConcat(&wide, u"\u20ac");
  gbufAssignWstr(&narrow, gbufWText(&wide));
  // Back in bytes, E9 returns unchanged, while the euro sign does not fit in one byte and turns
  // into a question mark.
  EXPECT_STREQ(gbufText(&narrow), "a\xe9?");
  gbufWSetLength(&wide, 0);
  gbufSetLength(&narrow, 0);
}

TEST(HeapZstring, AssignReusesBlocksOfTheSameLength) {
  char* held = nullptr;
  // An empty string is held as a null pointer, not as an allocated terminator.
  zstrHeapAssign(&held, "");
  EXPECT_EQ(held, nullptr);
  zstrHeapAssign(&held, "abc");
  char* block = held;
  zstrHeapAssign(&held, "xyz");
  // Both texts have three characters, so the second is written into the first one's block.
  EXPECT_EQ(held, block);
  EXPECT_STREQ(held, "xyz");
  zstrHeapAssign(&held, "ab");
  zstrHeapAppend(&held, "");
  zstrHeapAppend(&held, "cd");
  EXPECT_STREQ(held, "abcd");
  zstrHeapAssign(&held, "");
  EXPECT_EQ(held, nullptr);

  char16_t* wide = nullptr;
  wstrHeapAssignZ(&wide, "ab");
  // 0100 is the first code above a byte, so narrowing it below gives a question mark.
  wstrHeapAppend(&wide, u"\u0100");
  zstrHeapAssignW(&held, wide);
  EXPECT_STREQ(held, "ab?");
  // The holder owns these blocks and releases them with free.
  std::free(wide);
  std::free(held);
}

// In the encoded form ESC is followed either by a character or by a digit count and that many
// octal digits. ESC, 3, 101 is octal 101, which is 65 or A.
struct EscapeCase {
  std::string source;   // literal text as the lexer hands it over
  std::string encoded;  // escape form
  // Characters the encoded form stands for, not its bytes: ESC, 3, 101 takes five bytes and counts
  // as 1.
  intptr_t count;
  std::string decoded;
};

TEST(LiteralEscapes, EncodeAndDecode) {
  const std::string esc = "\x1b";
  // A narrow hex escape takes two digits at most, so x1FF becomes 1F (octal 37) and a plain F, two
  // characters. A letter without a meaning stands for itself, and a lone backslash at the end is
  // dropped. The string pieces are split after a count byte because a C++ hex escape would
  // otherwise swallow the digits behind it.
  const EscapeCase cases[] = {
      {"a\\tb", "a" + esc + "tb", 3, "a\tb"},
      {"\\65", esc + "\x03" "101", 1, "A"},
      {"\\0", esc + "\x01" "0", 1, "\0"s},
      {"\\&HFF", esc + "\x03" "377", 1, "\xff"},
      {"\\xff", esc + "\x03" "377", 1, "\xff"},
      {"\\x1FF", esc + "\x02" "37F", 2, "\x1f" "F"},
      {"\\&O17\\&B101", esc + "\x02" "17" + esc + "\x01" "5", 2, "\x0f\x05"},
      {"\\&q", esc + "q", 1, "q"},
      {"\\a", esc + "\x01" "7", 1, "\a"},
      {"\\q", esc + "q", 1, "q"},
      {"\\\\\\\"", esc + "\\" + esc + "\"", 2, "\\\""},
      {"\\n\\l\\r\\v", esc + "n" + esc + "l" + esc + "r" + esc + "v", 4, "\n\n\r\v"},
      {"ab\\", "ab", 2, "ab"},
      {"ab\\x", "ab" + esc, 2, "ab"},
      {"", "", 0, ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.source);
    // Starts at a value no case expects, as wide does below, so a result the encoder failed to
    // write shows up.
    intptr_t count = -1;
    bool wide = true;
    std::string encoded = zstrEncodeEscapes(c.source.c_str(), &count, &wide);
    EXPECT_EQ(encoded, c.encoded);
    EXPECT_EQ(count, c.count);
    EXPECT_FALSE(wide);
    intptr_t length = -1;
    const char* decoded = zstrUnescapeLiteral(encoded.c_str(), &length);
    // Built from the length, because the case with code 0 decodes to a NUL that would end a C
    // string early.
    EXPECT_EQ(std::string(decoded, static_cast<size_t>(length)), c.decoded);
  }
}

TEST(LiteralEscapes, UnicodeEscapesMakeTheLiteralWide) {
  intptr_t count = 0;
  bool wide = false;
  std::string encoded = zstrEncodeEscapes("x\\u00E9", &count, &wide);
  EXPECT_TRUE(wide);
  // Each u group adds two to the count, so x and one group give 3, although decoding yields only
  // two units.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(encoded, "x\x1bu00E9");
  // The encoded text is plain ASCII here, so copying char by char widens it correctly.
  std::u16string asWide(encoded.begin(), encoded.end());
  intptr_t length = 0;
  EXPECT_EQ(std::u16string(wstrUnescapeLiteral(asWide.c_str(), &length)), u"x\u00e9");
  EXPECT_EQ(length, 2);
  encoded = zstrEncodeEscapes("\\U0001F600", &count, &wide);
  // Eight digits are split into two groups of four, each behind its own marker, which makes the
  // count 4.
  EXPECT_EQ(encoded, "\x1bU0001\x1bUF600");
  EXPECT_EQ(count, 4);
}

TEST(LiteralEscapes, OversizedNumbersWarnAndClip) {
  cfgSetDefaults();
  // With no source name the expected warnings begin with empty parentheses.
  cfgEnv.sourceName.clear();
  diagInit();
  testing::internal::CaptureStdout();
  intptr_t count, length;
  const char* narrow = zstrUnescapeLiteral(zstrEncodeEscapes("\\999", &count, nullptr), &length);
  // 999 exceeds 255 and is clipped to FF.
  EXPECT_EQ(std::string(narrow, 1), "\xff");
  const char16_t* wide = wstrUnescapeLiteral(wstrEncodeEscapes(u"\\99999\\x1234", &count), &length);
  // 99999 exceeds 65535 and is clipped to FFFF. The hex number takes four digits in a wide literal
  // and fits, so it adds no third warning.
  EXPECT_EQ(std::u16string(wide), u"\uffff\u1234");
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "() warning 8(2): Literal number too big, truncated\n"
                 "() warning 8(2): Literal number too big, truncated\n");
  diagEnd();
}

// A folded wide character holds a whole 32-bit code: eleven octal digits
// after their count, up to the top bit.
TEST(LiteralEscapes, CodesOfElevenDigits) {
  // Octal 200000 is 2 * 8^5 = 65536, the first code that needs more than 16 bits. Eleven octal
  // digits could carry 33 bits, so a leading 3 is the highest that fits in 32.
  const struct {
    std::u16string digits;
    char32_t code;
  } cases[] = {{u"00000200000", U'\U00010000'}, {u"17777777777", char32_t{0x7FFFFFFF}}, {u"37777777777", char32_t{0xFFFFFFFF}}};
  for (const auto& c : cases) {
    std::u16string text = std::u16string(1, char16_t(ESCAPE_MARKER)) + char16_t(11) + c.digits;
    intptr_t length = 0;
    const char32_t* codes = wstrUnescapeLiteralCodes(text.c_str(), &length);
    // Stops the test here on a mismatch, so codes[0] is read only when one code came back.
    ASSERT_EQ(length, 1);
    EXPECT_EQ(codes[0], c.code);
  }
}

// Every unit a literal can hold comes back after encoding and decoding, alone
// and as the escaped character after a backslash (the lexer doubles ESC).
TEST(LiteralEscapes, EveryByteRoundTrips) {
  // Characters with a meaning of their own after a backslash; they are left out of the escaped
  // half of the loop.
  const std::string escapeLetters = "0123456789&xXauUbflnrtv";
  // Starts at 1 because a 0 byte would end the C strings passed around.
  for (int b = 1; b <= 255; b++) {
    SCOPED_TRACE(b);
    std::string unit(1, static_cast<char>(b));
    std::string lexed = b == 27 ? "\x1b\x1b" : unit;
    intptr_t count = 0, length = 0;
    // A single backslash would begin an escape, so it is tested only in its doubled form further
    // down.
    if (b != '\\') {
      std::string encoded = zstrEncodeEscapes(lexed.c_str(), &count, nullptr);
      EXPECT_EQ(count, 1);
      EXPECT_EQ(std::string(zstrUnescapeLiteral(encoded.c_str(), &length)), unit);
      std::u16string wide(lexed.begin(), lexed.end());
      // Where char is signed, E9 widens to FFE9; cutting it back to a byte gives 00E9.
      for (auto& u : wide) u = static_cast<unsigned char>(u);
      std::u16string wencoded = wstrEncodeEscapes(wide.c_str(), &count);
      EXPECT_EQ(wstrUnescapeLiteral(wencoded.c_str(), &length)[0], static_cast<char16_t>(b));
    }
    if (escapeLetters.find(static_cast<char>(b)) != std::string::npos) continue;
    std::string escaped = "\\" + lexed;
    std::string encoded = zstrEncodeEscapes(escaped.c_str(), &count, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(zstrUnescapeLiteral(encoded.c_str(), &length)), unit);
    EXPECT_EQ(length, 1);
    // Narrow escape form read by the wide decoder (a literal made wide by \u).
    std::u16string asWide;
    for (char c : encoded) asWide += static_cast<char16_t>(static_cast<unsigned char>(c));
    EXPECT_EQ(std::u16string(wstrUnescapeLiteral(asWide.c_str(), &length)), std::u16string(1, char16_t(b)));
  }
}

// Forms are turned into the inside of a C string literal. A raw newline becomes octal 012, whereas
// the marker with n gives the short escape. Between an octal escape and a digit behind it the
// expected text closes and reopens the quotes. A marker cut off at the end, or one promising two
// digits and having one, is dropped.
TEST(LiteralEscapes, OutputEscaping) {
  struct Case {
    std::string form;
    std::string output;
  };
  const Case cases[] = {
      {"\xc8", "\\310"},
      {"say \"hi\"\\", "say \\\"hi\\\"\\\\"},
      {"\n", "\\012"},
      {"\x1b\x03" "101" "1", "\\101\"\"1"},
      {"\x1bn\x1bt", "\\n\\t"},
      {"\x1bl\x1bv\x1bq", "\\012\\013q"},
      {"\x1b\x1b", "\\033"},
      {"ab\x1b", "ab"},
      {"ab\x1b\x02" "1", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(std::string(zstrEscapeForOutput(c.form.c_str())), c.output);
  }
  // The second argument is the bytes per character, written lowest byte first: A in two bytes is
  // octal 101 and 0.
  EXPECT_STREQ(wstrEscapeForOutput(u"A", 2), "\\101\\0");
  // 20AC in four bytes is AC, 20, 0, 0, or octal 254, 40, 0, 0; the newline marker is widened the
  // same way.
  EXPECT_STREQ(wstrEscapeForOutput(u"\u20ac\x1bn", 4), "\\254\\40\\0\\0\\12\\0\\0\\0");
  // An empty wide text gives null, so a caller has to expect that instead of an empty string.
  EXPECT_EQ(wstrEscapeForOutput(u"", 2), nullptr);
}

TEST(LiteralEscapes, Predicates) {
  struct Case {
    const char* text;
    bool has;
  };
  // A hex number, a letter without a meaning and a backslash at the very end do not count as
  // escapes here, although the encoder accepts them.
  for (Case c : {Case{"a\\nb", true}, {"\\x41", false}, {"\\q", false}, {"\\\\", true}, {"end\\", false}, {"", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zstrHasEscapes(c.text), c.has);
    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(wstrHasEscapes(wide.c_str()), c.has);
  }
  EXPECT_TRUE(zstrCharNeedsEscape(31, '"'));
  EXPECT_TRUE(zstrCharNeedsEscape(127, '"'));
  EXPECT_TRUE(zstrCharNeedsEscape('\\', '"'));
  // The second argument is the enclosing quote, and of the two quote characters only that one
  // needs escaping.
  EXPECT_TRUE(zstrCharNeedsEscape('\'', '\''));
  EXPECT_FALSE(zstrCharNeedsEscape('\'', '"'));
  EXPECT_TRUE(zstrIsHexDigit('f'));
  EXPECT_FALSE(zstrIsHexDigit('g'));
}

// Copies the strings out, so the result stays valid after the array is erased. Adding i without
// subtracting the lower bound relies on data addressing index 0.
std::vector<std::string> elements(const ZQARRAY& array) {
  std::vector<std::string> out;
  for (intptr_t i = zq_ArrayLBound(&array, 1); i <= zq_ArrayUBound(&array, 1); i++)
    out.emplace_back(zstrView(static_cast<ZQSTRING*>(array.data) + i));
  return out;
}

using Strings = std::vector<std::string>;

TEST(TextSplit, ReplaceNeverSearchesTheInsertedText) {
  ZQSTRING result{};
  struct Case {
    const char *text, *pattern, *replacement, *result;
  };
  // The first case would never end if inserted text were searched again; three characters become
  // exactly six. An empty pattern matches nothing and leaves the text as it is.
  for (Case c : {Case{"aaa", "a", "aa", "aaaaaa"}, {"a\\b\\", "\\", "\\\\", "a\\\\b\\\\"}, {"abc", "", "x", "abc"},
                 {"abcabc", "bc", "", "aa"}, {"", "a", "b", ""}}) {
    SCOPED_TRACE(c.text);
    zstrReplaceAll(&result, c.text, c.pattern, c.replacement);
    EXPECT_EQ(zstrView(&result), c.result);
  }
  zstrDelete(&result);
  EXPECT_EQ(std::u16string(wstrReplaceAll(u"xax", u"a", u"aa")), u"xaax");
  // The wide version reports an empty result as null.
  EXPECT_EQ(wstrReplaceAll(u"", u"a", u"b"), nullptr);
  char text[] = "a.b.c";
  EXPECT_STREQ(zstrReplaceChar(text, '.', '/'), "a/b/c");
}

// A text with n delimiters gives n + 1 pieces, so one at either end adds an empty piece. An empty
// delimiter yields the whole text as a single piece.
TEST(TextSplit, SplitKeepsEmptyPieces) {
  struct Case {
    const char *text, *delimiter;
    Strings pieces;
  };
  const Case cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {"abc", ",", {"abc"}},
      {",a,", ",", {"", "a", ""}},
      {"a::b", "::", {"a", "b"}},
      {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ZQARRAY array{};
    zstrSplit(c.text, c.delimiter, &array);
    EXPECT_EQ(elements(array), c.pieces);
    zq_ArrayStrErase(&array);
  }
}

TEST(TextSplit, Words) {
  ZQARRAY array{};
  EXPECT_EQ(zstrSplitWords("  one  two ", &array), 2);
  EXPECT_EQ(elements(array), (Strings{"one", "two"}));
  // A blank text returns 0 but leaves the previous words in the array, so callers must go by the
  // count.
  EXPECT_EQ(zstrSplitWords("   ", &array), 0);
  EXPECT_EQ(elements(array), (Strings{"one", "two"}));
  // The bell character separates words as a blank does, while a tab stays inside its word.
  EXPECT_EQ(zstrSplitWords("a\ab\tc", &array), 2);
  EXPECT_EQ(elements(array), (Strings{"a", "b\tc"}));
  zq_ArrayStrErase(&array);
}

TEST(TextSplit, TokenizeAtTopLevelCommas) {
  struct Case {
    const char* line;
    int32_t count;
    Strings items;
  };
  // Commas inside parentheses, strings and comments do not split. A backslash hides a quote in a
  // string marked with an exclamation mark, and the dollar string holds a doubled one. Surplus
  // closing parentheses do not stop later splits, and an unclosed string runs to the end. Leading
  // blanks are dropped from the line, but not from later items.
  const Case cases[] = {
      {"a, (b, c), \"x,y\"", 3, {"a", " (b, c)", " \"x,y\""}},
      {"  f(1), g ' c, d", 2, {"f(1)", " g ' c, d"}},
      {"!\"a\\\",b\", $\"\"\"\", c", 3, {"!\"a\\\",b\"", " $\"\"\"\"", " c"}},
      {"a /' x, y '/, b", 2, {"a /' x, y '/", " b"}},
      {"x)), y", 2, {"x))", " y"}},
      {"\"open, end", 1, {"\"open, end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ZQARRAY array{};
    EXPECT_EQ(zstrTokenizeLine(c.line, &array), c.count);
    Strings items = elements(array);
    // The array may have more elements than the returned count, so only the leading ones are
    // compared.
    ASSERT_GE(items.size(), c.items.size());
    items.resize(c.items.size());
    EXPECT_EQ(items, c.items);
    zq_ArrayStrErase(&array);
  }
  ZQARRAY array{};
  EXPECT_EQ(zstrTokenizeLine(" \t ", &array), 0);
  // A null line is treated like a blank one.
  EXPECT_EQ(zstrTokenizeLine(nullptr, &array), 0);
  EXPECT_EQ(zstrTokenizeLine("1,2,3,4,5,6,7,8,9,10,11,12", &array), 12);
  EXPECT_EQ(elements(array)[11], "12");
  zq_ArrayStrErase(&array);
}

TEST(TextSplit, ParseDecimal) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // On a bad character the digits read so far are still stored, so 12x fails with 12. Overflow is
  // no failure: 4294967297 is 2^32 + 1 and wraps to 1.
  for (Case c : {Case{"-12", true, -12}, {"12x", false, 12}, {"", false, 0}, {"-", false, 0}, {"0", true, 0},
                 {"4294967297", true, 1}}) {
    SCOPED_TRACE(c.text);
    // No case expects -99, which proves that value is written even when parsing fails.
    int32_t value = -99;
    EXPECT_EQ(zstrParseDecimal(c.text, &value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
