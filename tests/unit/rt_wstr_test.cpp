// Wide strings in the target's wchar_t, and their conversions to and from
// narrow text under the locale.
#include <locale.h>
#include <string.h>

#include "rt_test_util.h"
#include "../ci_skip.h"

namespace {

// Takes a wide result and frees it.
std::wstring takeW(wchar_t* w) {
  // A null result becomes an empty string here, so tests that care about null compare the pointer
  // directly. The text is copied before the buffer is freed.
  std::wstring t = w ? w : L"";
  zq_WstrDelete(w);
  return t;
}

// Runs a case under a given LC_CTYPE locale, restoring the old one.
class LocaleGuard {
public:
  explicit LocaleGuard(const char* name) {
    const char* old = setlocale(LC_CTYPE, nullptr);
    // The string setlocale returns may be overwritten by the next call, so the name is copied
    // before the locale is changed.
    saved_ = old ? old : "C";
    // A failed setlocale leaves the locale as it was; the test then asks ok() and decides whether
    // to skip.
    ok_ = setlocale(LC_CTYPE, name) != nullptr;
  }
  ~LocaleGuard() { setlocale(LC_CTYPE, saved_.c_str()); }
  bool ok() const { return ok_; }

private:
  std::string saved_;
  bool ok_;
};

using RtWstr = RtPoolTest;

TEST_F(RtWstr, AssignAndAppend) {
  wchar_t buf[16];
  // The size counts characters with the terminator, and 0 means no limit. So size 4 keeps "abc" of
  // "abcdef" and size 1 leaves room only for the terminator.
  zq_WstrAssign(buf, 0, L"whole source");
  EXPECT_STREQ(buf, L"whole source");
  zq_WstrAssign(buf, 4, L"abcdef");
  EXPECT_STREQ(buf, L"abc");
  zq_WstrAssign(buf, 1, L"abc");
  EXPECT_STREQ(buf, L"");
  zq_WstrAssign(buf, 0, nullptr);
  EXPECT_STREQ(buf, L"");
  EXPECT_EQ(zq_WstrAssign(nullptr, 0, L"x"), nullptr);

  wcscpy(buf, L"12345678");
  // Ten characters hold the eight digits, one more letter and the terminator. The buffer is then
  // full, so the next append changes nothing.
  zq_WstrConcatAssign(buf, 10, L"abc");
  EXPECT_STREQ(buf, L"12345678a");
  zq_WstrConcatAssign(buf, 10, L"more");
  EXPECT_STREQ(buf, L"12345678a");
  wcscpy(buf, L"ab");
  zq_WstrConcatAssign(buf, 0, L"cd");
  EXPECT_STREQ(buf, L"abcd");
}

TEST_F(RtWstr, Functions) {
  struct Row {
    const char* name;
    // Deferring the call means that a row's pool temporary is made only when the row runs, and
    // that a failure is reported under the row's name.
    std::function<wchar_t*()> call;
    const wchar_t* expect; // null: a null result
  };
  // In the mixed concatenations a size of -1 marks a string descriptor and 0 a plain
  // NUL-terminated text. Results without characters are null, not empty buffers. Right with 9 on
  // five letters gives the whole text, and Fill repeats only the first character of "xy".
  const Row rows[] = {
      {"Concat", [] { return zq_WstrConcat(L"ab", L"cd"); }, L"abcd"},
      {"Concat empty", [] { return zq_WstrConcat(nullptr, L""); }, nullptr},
      {"ConcatWA", [] { return zq_WstrConcatWA(L"w", rtTemp("n"), -1); }, L"wn"},
      {"ConcatAW", [] { return zq_WstrConcatAW("n", 0, L"w"); }, L"nw"},
      {"Chr", [] { return zq_WstrChr(2, 0x263A, 65); }, L"\x263A" L"A"},
      {"Chr 0", [] { return zq_WstrChr(0); }, nullptr},
      {"Left", [] { return zq_WstrLeft(L"hello", 2); }, L"he"},
      {"Right", [] { return zq_WstrRight(L"hello", 9); }, L"hello"},
      {"Mid rest", [] { return zq_WstrMid(L"hello", 2, -1); }, L"ello"},
      {"Mid past", [] { return zq_WstrMid(L"hello", 6, 1); }, nullptr},
      {"Trim", [] { return zq_WstrTrim(L"  a b  "); }, L"a b"},
      {"Trim blanks", [] { return zq_WstrTrim(L"   "); }, nullptr},
      {"RTrimEx", [] { return zq_WstrRTrimEx(L"axyxy", L"xy"); }, L"a"},
      {"LTrimAny", [] { return zq_WstrLTrimAny(L"+-a", L"-+"); }, L"a"},
      {"Ucase", [] { return zq_WstrUcase2(L"abc", 1); }, L"ABC"},
      {"Lcase", [] { return zq_WstrLcase2(L"ABC\xC9", 1); }, L"abc\xC9"},
      {"Fill", [] { return zq_WstrFill2(3, L"xy"); }, L"xxx"},
      {"Space", [] { return zq_WstrSpace(2); }, L"  "},
      {"Oct", [] { return zq_WstrOct_l(8); }, L"10"},
      {"OctEx", [] { return zq_WstrOctEx_l(8, 4); }, L"0010"},
      {"Hex", [] { return zq_WstrHexEx_i(255, 4); }, L"00FF"},
      {"Double", [] { return zq_DoubleToWstr(0.1); }, L"0.1"},
      {"Float", [] { return zq_FloatToWstr(100.0f); }, L"100"},
      {"Longint", [] { return zq_LongintToWstr(-42); }, L"-42"},
      {"ULongint", [] { return zq_ULongintToWstr(UINT64_MAX); }, L"18446744073709551615"},
      {"Bool", [] { return zq_BoolToWstr(0); }, L"false"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wchar_t* r = row.call();
    if (!row.expect) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_STREQ(r, row.expect);
    }
    zq_WstrDelete(r);
  }
}

TEST_F(RtWstr, SearchAndCompare) {
  EXPECT_EQ(zq_WstrCompare(nullptr, L""), 0);
  EXPECT_EQ(zq_WstrCompare(L"abc", L"abcd"), -1);
  EXPECT_EQ(zq_WstrCompare(L"b", L"a"), 1);
  EXPECT_EQ(zq_WstrCompare(L"a", nullptr), 1);
  // Positions count from 1 and 0 means not found. "lo" starts at 4 in "hello"; a search for "l"
  // from 5 finds nothing because the last one is at 4.
  EXPECT_EQ(zq_WstrInstr(1, L"hello", L"lo"), 4);
  EXPECT_EQ(zq_WstrInstr(5, L"hello", L"l"), 0);
  EXPECT_EQ(zq_WstrInstr(1, L"hello", L""), 0);
  EXPECT_EQ(zq_WstrInstrRev(L"abab", L"ab", -1), 3);
  EXPECT_EQ(zq_WstrLen(nullptr), 0);
  EXPECT_EQ(zq_WstrAsc(L"A\x263A", 2), 0x263Au);
  EXPECT_EQ(zq_WstrValInt(L" &HFF"), 255);
  EXPECT_EQ(zq_WstrVal(L"1D2"), 100.0);
  EXPECT_EQ(zq_WstrValBool(L"TRUE"), 1);

  wchar_t buf[8];
  wcscpy(buf, L"hello");
  // Mid assignment never lengthens the text: from position 4 only "lo" can be replaced, so "XYZ"
  // loses its Z. Rset likewise keeps the five characters and pads "ab" on the left.
  zq_WstrAssignMid(buf, 8, 4, -1, L"XYZ");
  EXPECT_STREQ(buf, L"helXY");
  zq_WstrRset(buf, L"ab");
  EXPECT_STREQ(buf, L"   ab");
}

TEST_F(RtWstr, NarrowConversionsInUtf8) {
  LocaleGuard locale("C.UTF-8");
  if (!locale.ok())
    ZQC_SKIP_WITHOUT("the C.UTF-8 locale");
  EXPECT_EQ(takeW(zq_StrToWstr("caf\xC3\xA9")), L"caf\xE9");
  // The literal is split after \xFF because the hex escape would otherwise take the "b" as another
  // digit.
  EXPECT_EQ(takeW(zq_StrToWstr("a\xFF" "b")), L"a?b"); // invalid sequence: one "?" per byte from 128 up
  EXPECT_EQ(rtTake(zq_WstrToStr(L"caf\xE9")), "caf\xC3\xA9");
  // A surrogate pair has no encoding: the pair is one "?", the rest converts
  // by the byte stand-in.
  const wchar_t pair[] = {L'a', (wchar_t)0xD83D, (wchar_t)0xDE00, L'b', 0};
  EXPECT_EQ(rtTake(zq_WstrToStr(pair)), "a?b");
  EXPECT_EQ(zq_StrToWstr(""), nullptr);
  EXPECT_EQ(zq_WstrToStr(nullptr), zq_hEmptyStr());

  ZQSTRING s = {nullptr, 0, 0};
  zq_WstrAssignToA(&s, -1, L"\x263A!", 0);
  EXPECT_EQ(rtText(&s), "\xE2\x98\xBA!");
  // Assigning an empty text leaves the descriptor without a buffer, which is why the Init form can
  // be used on it next.
  zq_WstrAssignToA(&s, -1, L"", 0);
  EXPECT_EQ(s.data, nullptr);
  zq_WstrAssignToA_Init(&s, -1, L"new", 0);
  EXPECT_EQ(rtText(&s), "new");
  zq_StrDelete(&s);

  wchar_t wbuf[4];
  // The two bytes C3 A9 become one wide character, so three characters and the terminator fill the
  // four places and "z" is dropped.
  zq_WstrAssignFromA(wbuf, 4, rtTemp("\xC3\xA9xyz"), -1);
  EXPECT_STREQ(wbuf, L"\xE9xy");
}

TEST_F(RtWstr, NarrowConversionsInCLocale) {
  LocaleGuard locale("C");
  ASSERT_TRUE(locale.ok());
  // Bytes 0-255 map one to one; wider characters have no byte.
  EXPECT_EQ(takeW(zq_StrToWstr("a\xE9\xFF")), L"a\xE9\xFF");
  EXPECT_EQ(rtTake(zq_WstrToStr(L"a\xE9\x263A")), "a\xE9?");

  char fixed[6];
  // The X bytes show what the call writes. With the last argument 1 the rest of the field is
  // filled with NULs, which memcmp checks over all six bytes; the second call checks that
  // "abcdefgh" is cut to five characters and a terminator.
  memset(fixed, 'X', sizeof fixed);
  zq_WstrAssignToA(fixed, sizeof fixed, L"ab", 1);
  EXPECT_EQ(memcmp(fixed, "ab\0\0\0\0", 6), 0);
  memset(fixed, 'X', sizeof fixed);
  zq_WstrAssignToA(fixed, sizeof fixed, L"abcdefgh", 0);
  EXPECT_STREQ(fixed, "abcde");
}

} // namespace
