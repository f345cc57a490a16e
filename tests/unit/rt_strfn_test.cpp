// The built-in string functions: results, range rules and the release of
// every temporary argument.
#include <string.h>

#include <algorithm>
#include <random>

#include "rt_search.h"
#include "rt_test_util.h"

namespace {

using RtStrFn = RtPoolTest;

TEST_F(RtStrFn, Results) {
  struct Row {
    const char* name;
    // A function and not a ready result, so that a row's temporaries are taken from the pool only
    // when the row runs.
    std::function<ZQSTRING*()> call;
    std::string expect;
  };
  // Character codes count by their low byte: 0x141 gives 0x41, an "A". The blank trims also drop
  // zero bytes at the end, so those rows build their text with an explicit length. RTrimEx removes
  // only whole copies of its pattern: "abxyx" ends in "yx", not "xy", and stays as it is.
  const Row rows[] = {
      {"MID rest", [] { return zq_StrMid(rtTemp("hello"), 2, -1); }, "ello"},
      {"MID count", [] { return zq_StrMid(rtTemp("hello"), 2, 3); }, "ell"},
      {"MID past end", [] { return zq_StrMid(rtTemp("hello"), 4, 10); }, "lo"},
      {"MID start 0", [] { return zq_StrMid(rtTemp("hello"), 0, 1); }, ""},
      {"MID start len+1", [] { return zq_StrMid(rtTemp("hello"), 6, 1); }, ""},
      {"LEFT", [] { return zq_LEFT(rtTemp("hello"), 2); }, "he"},
      {"LEFT long", [] { return zq_LEFT(rtTemp("hi"), 9); }, "hi"},
      {"LEFT 0", [] { return zq_LEFT(rtTemp("hi"), 0); }, ""},
      {"RIGHT", [] { return zq_RIGHT(rtTemp("hello"), 3); }, "llo"},
      {"RIGHT -1", [] { return zq_RIGHT(rtTemp("hello"), -1); }, ""},
      {"STRING code", [] { return zq_StrFill1(3, 0x141); }, "AAA"},
      {"STRING text", [] { return zq_StrFill2(2, rtTemp("xyz")); }, "xx"},
      {"STRING empty", [] { return zq_StrFill2(3, rtTemp("")); }, ""},
      {"SPACE", [] { return zq_SPACE(3); }, "   "},
      {"SPACE -2", [] { return zq_SPACE(-2); }, ""},
      {"CHR", [] { return zq_CHR(3, 65, 66, 0x143); }, "ABC"},
      {"CHR 0", [] { return zq_CHR(0); }, ""},
      {"TRIM", [] { return zq_TRIM(rtTemp("  a b  ")); }, "a b"},
      {"TRIM blanks", [] { return zq_TRIM(rtTemp("    ")); }, ""},
      {"TRIM NULs", [] { return zq_TRIM(rtTemp(std::string(" ab \0\0", 6))); }, "ab"},
      {"RTRIM", [] { return zq_RTRIM(rtTemp(std::string("  ab \0", 6))); }, "  ab"},
      {"LTRIM", [] { return zq_LTRIM(rtTemp("  ab  ")); }, "ab  "},
      {"TrimAny", [] { return zq_TrimAny(rtTemp("-+a-b+-"), rtTemp("+-")); }, "a-b"},
      {"RTrimAny", [] { return zq_RTrimAny(rtTemp("-a--"), rtTemp("-")); }, "-a"},
      {"LTrimAny", [] { return zq_LTrimAny(rtTemp("-a--"), rtTemp("-")); }, "a--"},
      {"RTrimEx repeat", [] { return zq_RTrimEx(rtTemp("xyxyxy"), rtTemp("xy")); }, ""},
      {"RTrimEx part", [] { return zq_RTrimEx(rtTemp("abxyx"), rtTemp("xy")); }, "abxyx"},
      {"RTrimEx byte", [] { return zq_RTrimEx(rtTemp(std::string("abzz\0", 5)), rtTemp("z")); }, "ab"},
      {"RTrimEx none", [] { return zq_RTrimEx(rtTemp("abc"), rtTemp("")); }, "abc"},
      {"LTrimEx", [] { return zq_LTrimEx(rtTemp("ababc"), rtTemp("ab")); }, "c"},
      {"TrimEx", [] { return zq_TrimEx(rtTemp("..a.."), rtTemp(".")); }, "a"},
      {"LCASE ascii", [] { return zq_StrLcase2(rtTemp("AbC\xC9z"), 1); }, "abc\xC9z"},
      {"UCASE ascii", [] { return zq_StrUcase2(rtTemp("aBc\xE9Z"), 1); }, "ABC\xE9Z"},
      {"UCASE locale", [] { return zq_StrUcase2(rtTemp("mixed 1"), 0); }, "MIXED 1"},
      {"LCASE empty", [] { return zq_StrLcase2(rtTemp(""), 0); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ZQSTRING* r = row.call();
    ASSERT_NE(r, nullptr);
    if (row.expect.empty()) {
      // An empty result must be the shared empty descriptor itself, not a pool entry with no text.
      EXPECT_EQ(r, zq_hEmptyStr());
    }
    EXPECT_EQ(rtTake(r), row.expect);
  }
}

TEST_F(RtStrFn, Instr) {
  struct Row {
    intptr_t start;
    const char *text, *pattern;
    intptr_t expect;
  };
  // Positions count from 1, and 0 means not found. A start below 1 or past the end finds nothing,
  // and neither does an empty pattern. In "aaaab" the first two tries at "aab" fail on their third
  // letter, so the match is at 3.
  const Row rows[] = {
      {1, "hello", "l", 3},      {4, "hello", "l", 4},         {5, "hello", "l", 0},
      {1, "hello", "", 0},       {6, "hello", "o", 0},         {0, "hello", "h", 0},
      {1, "abcabd", "abd", 4},   {1, "aaaab", "aab", 3},       {2, "abcabc", "abc", 4},
      {1, "ab", "abc", 0},       {1, "", "a", 0},              {1, "xxabcabcy", "abcy", 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " / " + row.pattern + " @" + std::to_string(row.start));
    EXPECT_EQ(zq_StrInstr(row.start, rtTemp(row.text), rtTemp(row.pattern)), row.expect);
  }
}

// The Boyer-Moore search agrees with a plain search on many small texts over
// a small alphabet, where repeated suffixes exercise the shift tables.
TEST_F(RtStrFn, InstrMatchesPlainSearch) {
  std::mt19937 rng(12345);
  for (int n = 0; n < 4000; n++) {
    std::string text, pattern;
    // Texts have 0 to 23 letters and patterns 2 to 6, so some patterns are longer than the text
    // and must give 0.
    size_t tl = rng() % 24, pl = 2 + rng() % 5;
    for (size_t i = 0; i < tl; i++)
      text += (char)('a' + rng() % 3);
    for (size_t i = 0; i < pl; i++)
      pattern += (char)('a' + rng() % 3);
    // Runs up to one past the end, a start that must find nothing.
    intptr_t start = 1 + (intptr_t)(rng() % (tl + 1));
    size_t found = text.find(pattern, (size_t)start - 1);
    // The plain search counts from 0, so a match at index 3 is expected as position 4, and a miss
    // as 0.
    intptr_t expect = start <= (intptr_t)tl && found != std::string::npos ? (intptr_t)found + 1 : 0;
    ASSERT_EQ(zq_StrInstr(start, rtTemp(text), rtTemp(pattern)), expect) << text << " / " << pattern << " @" << start;
  }
}

// Texts long enough for the block-wise scan of short patterns, with matches
// in every block position and at the very end.
TEST_F(RtStrFn, InstrShortPatternsInLongTexts) {
  std::mt19937 rng(777);
  for (int n = 0; n < 4000; n++) {
    std::string text, pattern;
    // Texts reach 99 letters and patterns 17, so the lengths run from a single byte to well past a
    // short pattern.
    size_t tl = rng() % 100, pl = 1 + rng() % 17;
    for (size_t i = 0; i < tl; i++)
      text += (char)('a' + rng() % 2);
    for (size_t i = 0; i < pl; i++)
      pattern += (char)('a' + rng() % 2);
    // Chance rarely puts a long pattern at the very end, so each third round places one there. A
    // scan that stops one position early would miss it.
    if (n % 3 == 0 && tl >= pl)
      text.replace(tl - pl, pl, pattern);
    intptr_t start = 1 + (intptr_t)(rng() % (tl + 1));
    size_t found = text.find(pattern, (size_t)start - 1);
    intptr_t expect = start <= (intptr_t)tl && found != std::string::npos ? (intptr_t)found + 1 : 0;
    ASSERT_EQ(zq_StrInstr(start, rtTemp(text), rtTemp(pattern)), expect) << text << " / " << pattern << " @" << start;
  }
}

// The scans without vectors (CPUs without SSE2) give what the vector scans
// and a plain search give, forwards and backwards, on the same kind of texts.
TEST_F(RtStrFn, ShortPatternScansAgree) {
  std::mt19937 rng(4242);
  for (int n = 0; n < 4000; n++) {
    std::string text, pattern;
    // The pattern is kept within SHORT_PATTERN because the plain scans called below are the ones
    // for short patterns. The alphabet includes a byte above 127 to catch comparisons that mix
    // signed and unsigned characters.
    size_t tl = rng() % 100, pl = 1 + rng() % rtsearch::SHORT_PATTERN;
    for (size_t i = 0; i < tl; i++)
      text += "ab\xC8"[rng() % 3];
    for (size_t i = 0; i < pl; i++)
      pattern += "ab\xC8"[rng() % 3];
    if (n % 3 == 0 && tl >= pl)
      text.replace(rng() % (tl - pl + 1), pl, pattern);
    // Must come before the next line: with a pattern longer than the text, tl - pl would wrap
    // around to a huge unsigned number.
    if (tl < pl)
      continue;
    intptr_t from = (intptr_t)(rng() % (tl - pl + 1));
    size_t found = text.find(pattern, (size_t)from);
    intptr_t expect = found == std::string::npos ? -1 : (intptr_t)found;
    SCOPED_TRACE(text + " / " + pattern + " @" + std::to_string(from));
    // These functions work below the string routines: they count from 0 and return -1 for no
    // match.
    ASSERT_EQ(rtsearch::findShortPlain(text.data(), (intptr_t)tl, pattern.data(), (intptr_t)pl, from), expect);
    ASSERT_EQ(rtsearch::find(text.data(), (intptr_t)tl, pattern.data(), (intptr_t)pl, from), expect);
    // findLastShortPlain is not told the text's length, so its start must already be one where the
    // whole pattern fits. With 10 letters, a pattern of 3 and upto 9, clamped is 7. findLast gets
    // the length and takes upto as it is.
    intptr_t upto = (intptr_t)(rng() % (tl + 1)), clamped = std::min(upto, (intptr_t)(tl - pl));
    found = text.rfind(pattern, (size_t)upto);
    expect = found == std::string::npos ? -1 : (intptr_t)found;
    SCOPED_TRACE("back @" + std::to_string(upto));
    ASSERT_EQ(rtsearch::findLastShortPlain(text.data(), pattern.data(), (intptr_t)pl, clamped), expect);
    ASSERT_EQ(rtsearch::findLast(text.data(), (intptr_t)tl, pattern.data(), (intptr_t)pl, upto), expect);
  }
}

TEST_F(RtStrFn, InstrAnyAndReverse) {
  // A start of -1 searches back from the end. A start of 4 skips the match at 5 and finds the one
  // at 2, and a start past the end finds nothing.
  EXPECT_EQ(zq_StrInstrRev(rtTemp("abcabc"), rtTemp("bc"), -1), 5);
  EXPECT_EQ(zq_StrInstrRev(rtTemp("abcabc"), rtTemp("bc"), 4), 2);
  EXPECT_EQ(zq_StrInstrRev(rtTemp("abcabc"), rtTemp("bc"), 9), 0);
  // INSTR ANY and INSTRREV ANY: {start, text, set, forward, backward}.
  struct Row {
    intptr_t start;
    std::string text, set;
    intptr_t fwd, back;
  };
  // One start serves both directions, so -1 is valid only backwards. In "a.b,c" from 3, the comma
  // at 4 lies ahead and the dot at 2 behind. The rows with zero bytes and bytes above 127 show
  // that the set is matched byte by byte, with no terminator ending it early.
  const Row rows[] = {
      {1, "hello", "ol", 3, 0},      {4, "hello", "h", 0, 1},         {-1, "a.b,c", ",.", 0, 4},
      {3, "a.b,c", ",.", 4, 2},      {5, "hello", "o", 5, 5},         {6, "hello", "o", 0, 0},
      {0, "hello", "h", 0, 0},       {1, "hello", "", 0, 0},          {1, "", "a", 0, 0},
      {1, std::string("a\0b", 3), std::string("\0", 1), 2, 0},
      {3, std::string("a\0b", 3), std::string("\0", 1), 0, 2},
      {1, "x\xFF\x80y", "\x80", 3, 0},  {4, "x\xFF\x80y", "\xFF\x7F", 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + " / " + row.set + " @" + std::to_string(row.start));
    EXPECT_EQ(zq_StrInstrAny(row.start, rtTemp(row.text), rtTemp(row.set)), row.fwd);
    EXPECT_EQ(zq_StrInstrRevAny(rtTemp(row.text), rtTemp(row.set), row.start), row.back);
  }
}

// Slices read in place: the code of one character (-1 outside the text),
// INSTR of one code, and appending MID of a string to a string, itself too.
TEST_F(RtStrFn, SliceReads) {
  struct CodeRow {
    std::string text;
    intptr_t pos;
    int32_t expect;
  };
  // Byte 0xC8 must come back as 200, not as a negative number, and a zero byte as 0. That keeps -1
  // free to mean a position outside the text.
  const CodeRow codes[] = {{"a\xC8", 1, 97}, {"a\xC8", 2, 200}, {"a\xC8", 0, -1},
                           {"a\xC8", 3, -1}, {"", 1, -1},         {std::string("\0", 1), 1, 0}};
  for (const CodeRow& row : codes)
    EXPECT_EQ(zq_StrCharCode(rtTemp(row.text), row.pos), row.expect) << row.text << " @" << row.pos;

  struct InstrRow {
    intptr_t start;
    std::string text;
    int32_t code;
    intptr_t expect;
  };
  // A code of -1, which zq_StrCharCode gives outside a text, finds nothing here.
  const InstrRow instrs[] = {{1, "abcb", 'b', 2},  {3, "abcb", 'b', 4}, {5, "abcb", 'b', 0},
                             {0, "abcb", 'a', 0},  {1, "abcb", -1, 0},  {1, std::string("a\0", 2), 0, 2},
                             {1, "", 'a', 0},      {1, "x\xFF", 0xFF, 2}};
  for (const InstrRow& row : instrs)
    EXPECT_EQ(zq_StrInstrCode(row.start, rtTemp(row.text), row.code), row.expect) << row.text << " @" << row.start;

  // INSTR in the bytes of a literal: a one-byte variable, a code, and the
  // other patterns (through the general search) against zq_StrInstr.
  const std::string lit("ae\0u\xC8", 5);
  const std::string pats[] = {"a", "u", std::string("\0", 1), "\xC8", "", "eu", "\0u", "aeX"};
  // The starts run from below 1 to beyond the five bytes, so the limits are tried with each
  // pattern.
  for (intptr_t start = -1; start <= 7; start++) {
    for (const std::string& p : pats) {
      ZQSTRING var = {nullptr, 0, 0};
      zq_StrAssign(&var, -1, rtTemp(p), -1, 0);
      intptr_t expect = zq_StrInstr(start, rtTemp(lit), rtTemp(p));
      // The same pattern is passed as a variable and then as a temporary, and both must agree with
      // the general routine.
      EXPECT_EQ(zq_StrInstrInText(start, lit.data(), 5, &var), expect) << p << " @" << start;
      EXPECT_EQ(zq_StrInstrInText(start, lit.data(), 5, rtTemp(p)), expect) << p << " @" << start;
      if (p.size() == 1) {
        // The cast keeps 0xC8 at 200; through a signed char it would become a negative code.
        EXPECT_EQ(zq_StrInstrCodeInText(start, lit.data(), 5, (unsigned char)p[0]), expect) << " @" << start;
      }
      zq_StrDelete(&var);
    }
    EXPECT_EQ(zq_StrInstrCodeInText(start, lit.data(), 5, -1), 0);
  }
  EXPECT_EQ(zq_hStrTempInUse(), 0);

  struct AppendRow {
    intptr_t length, start, n;
  };
  // Lengths around the buffer's steps, so that some appends move the buffer
  // that the slice is read from.
  const AppendRow appends[] = {{31, 1, -1}, {32, 2, 1}, {35, 30, 9}, {36, 1, 36}, {5, 0, 1}, {5, 6, 1}, {0, 1, -1}};
  for (const AppendRow& row : appends) {
    std::string text;
    for (intptr_t i = 0; i < row.length; i++)
      text += (char)('a' + i % 26);
    ZQSTRING s = {nullptr, 0, 0};
    zq_StrAssign(&s, -1, text.c_str(), 0, 0);
    std::string expect = text;
    // A start outside the text appends nothing, and a negative count takes all that is left. For
    // length 35, start 30 and count 9, only six characters remain to be appended.
    if (row.start >= 1 && row.start <= row.length)
      expect += text.substr((size_t)row.start - 1, row.n < 0 ? std::string::npos : (size_t)row.n);
    // The string is its own source. With 31 characters the capacity is 36, and appending all of
    // them needs 62, so the buffer moves while the slice still lies in it.
    EXPECT_EQ(zq_StrConcatAssignMid(&s, &s, row.start, row.n), &s);
    EXPECT_EQ(rtText(&s), expect) << row.length << " " << row.start << " " << row.n;
    ZQSTRING t = {nullptr, 0, 0};
    zq_StrConcatAssignMid(&t, rtTemp(text), row.start, row.n);
    // The destination began empty, so it must hold the slice alone, which is what expect has
    // beyond the original text.
    EXPECT_EQ(rtText(&t), expect.substr(text.size()));
    zq_StrDelete(&s);
    zq_StrDelete(&t);
  }
  // Assignment of a slice, of the string itself too, and into a new one.
  for (const AppendRow& row : appends) {
    std::string text;
    for (intptr_t i = 0; i < row.length; i++)
      text += (char)('a' + i % 26);
    std::string expect;
    if (row.start >= 1 && row.start <= row.length)
      expect = text.substr((size_t)row.start - 1, row.n < 0 ? std::string::npos : (size_t)row.n);
    ZQSTRING s = {nullptr, 0, 0};
    zq_StrAssign(&s, -1, text.c_str(), 0, 0);
    // The slice overlaps the place it is written to, and the old text must survive until the slice
    // has been taken from it.
    zq_StrAssignSlice(&s, &s, row.start, row.n, 0);
    EXPECT_EQ(rtText(&s), expect) << row.length << " " << row.start << " " << row.n;
    // Left without initial values on purpose: the final -1 says the destination is new, so the
    // call must neither read nor free what the descriptor happens to hold.
    ZQSTRING fresh;
    zq_StrAssignSlice(&fresh, rtTemp(text), row.start, row.n, -1);
    EXPECT_EQ(rtText(&fresh), expect);
    zq_StrDelete(&s);
    zq_StrDelete(&fresh);
  }
}

// The one-byte forms called instead of inline tests give the general
// routines' texts and keep or give back the same buffers, the source being
// the destination too.
TEST_F(RtStrFn, OneByteFormsAgree) {
  // The lengths lie on both sides of the capacity steps, so that one more byte sometimes fits and
  // sometimes needs a new buffer, and cutting down to one byte shrinks large buffers.
  const std::string texts[] = {"", "q", "ab", std::string("\0\xC8", 2), std::string(31, 'k'), std::string(32, 'k'),
                               std::string(36, 'k'), std::string(41, 'k'), std::string(100, 'k')};
  auto set = [](ZQSTRING* d, const std::string& t) {
    zq_StrAssign(d, -1, rtTemp(t), -1, 0);
  };
  for (const std::string& dt : texts) {
    for (const std::string& st : texts) {
      for (intptr_t start = -1; start <= (intptr_t)st.size() + 1; start++) {
        for (int self = 0; self < 2; self++) {
          SCOPED_TRACE(dt.size() * 1000 + st.size() * 10 + self);
          // The one-byte forms work on a and sa, the general routines on b and sb. Separate copies
          // let both sides start from the same state.
          ZQSTRING a = {nullptr, 0, 0}, b = {nullptr, 0, 0}, sa = {nullptr, 0, 0}, sb = {nullptr, 0, 0};
          set(&a, self ? st : dt);
          set(&b, self ? st : dt);
          set(&sa, st);
          set(&sb, st);
          // When self is set the destination is its own source, and both sides begin with st
          // instead of dt.
          ZQSTRING* srcA = self ? &a : &sa;
          ZQSTRING* srcB = self ? &b : &sb;
          zq_StrConcatAssignMid1(&a, srcA, start);
          zq_StrConcatAssignMid(&b, srcB, start, 1);
          EXPECT_EQ(rtText(&a), rtText(&b)) << "append @" << start;
          // Works on what the append above left, so the two sides must still match at this point
          // for the comparison to mean anything.
          zq_StrAssignMid1(&a, srcA, start);
          zq_StrAssignSlice(&b, srcB, start, 1, 0);
          EXPECT_EQ(rtText(&a), rtText(&b)) << "assign @" << start;
          // Equal capacities show that both forms decide alike when to keep a buffer and when to
          // replace it.
          EXPECT_EQ(a.size, b.size) << "assign @" << start;
          // zq_StrConcatAssignVar takes no start, so one round for each pair is enough. The loop
          // reaches 1 even for an empty source.
          if (start == 1) {
            zq_StrConcatAssignVar(&a, srcA);
            zq_StrConcatAssign(&b, -1, srcB, -1, 0);
            EXPECT_EQ(rtText(&a), rtText(&b)) << "append var";
          }
          for (ZQSTRING* d : {&a, &b, &sa, &sb})
            zq_StrDelete(d);
        }
      }
    }
  }
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST_F(RtStrFn, AscAndInPlace) {
  EXPECT_EQ(zq_ASC(rtTemp("A\xFF"), 2), 255u);
  // Outside the text zq_ASC gives 0, the same as for a zero byte, unlike the -1 of zq_StrCharCode.
  EXPECT_EQ(zq_ASC(rtTemp("A"), 2), 0u);
  EXPECT_EQ(zq_ASC(rtTemp(""), 1), 0u);

  ZQSTRING s = {nullptr, 0, 0};
  zq_StrAssign(&s, -1, "hello", 0, 0);
  // Only positions 4 and 5 exist from here on, so the Z is dropped. The later write at position 6
  // has no place at all and changes nothing.
  zq_StrAssignMid(&s, 4, -1, rtTemp("XYZ"));
  EXPECT_EQ(rtText(&s), "helXY"); // never lengthened
  zq_StrAssignMid(&s, 1, 1, rtTemp("QQ"));
  EXPECT_EQ(rtText(&s), "QelXY");
  zq_StrAssignMid(&s, 6, 1, rtTemp("Z"));
  EXPECT_EQ(rtText(&s), "QelXY");
  // A count of 0 leaves the string as it is, whereas zq_LEFT with 0 returns an empty one.
  zq_LEFTSELF(&s, 0);
  EXPECT_EQ(rtText(&s), "QelXY");
  intptr_t size = s.size;
  zq_LEFTSELF(&s, 2);
  EXPECT_EQ(rtText(&s), "Qe");
  EXPECT_EQ(s.data[2], '\0');
  // The cut happens in place: the terminator moves to index 2 and the capacity stays, although an
  // assignment of so short a text could have shrunk it.
  EXPECT_EQ(s.size, size);
  zq_StrDelete(&s);
}

TEST_F(RtStrFn, MemSwap) {
  // Seven bytes do not divide into whole machine words, so the last elements check the tail of the
  // swap.
  unsigned char a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {11, 12, 13, 14, 15, 16, 17};
  zq_MemSwap(a, b, 7);
  EXPECT_EQ(a[0], 11);
  EXPECT_EQ(a[6], 17);
  EXPECT_EQ(b[3], 4);
  EXPECT_EQ(b[6], 7);
  // With a null operand the call must leave the other block alone.
  zq_MemSwap(a, nullptr, 7);
  EXPECT_EQ(a[0], 11);

  char dst[6];
  memset(dst, 'X', sizeof dst);
  // Copies the two bytes and clears the other four up to the full size, the last byte included.
  zq_MemCopyClear(dst, sizeof dst, "ab", 2);
  EXPECT_EQ(memcmp(dst, "ab\0\0\0\0", 6), 0);
}

} // namespace
