// Number texts both ways, byte images and FIX, FRAC, SGN.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "rt_test_util.h"

namespace {

using RtNum = RtPoolTest;

TEST_F(RtNum, Val) {
  struct Row {
    const char* text;
    double expect;
  };
  // Parsing stops at the first character that does not fit: &B102 reads binary 10, which is 2. A
  // bare & means octal, so &17 is 8 + 7 = 15. Sixteen F digits fill 64 bits and read as signed -1,
  // D works as an exponent letter like E, and 1e400 overflows to infinity.
  const Row rows[] = {
      {"&HFF", 255},          {"&hff", 255},  {"&HFFFFFFFFFFFFFFFF", -1}, {"&17", 15},    {"&O17", 15},
      {"&B102", 2},           {"&B2", 0},     {"0x1A", 0},                {"1D3", 1000},  {"2.5d-1", 0.25},
      {"  -2.5", -2.5},       {"\t7", 7},     {"", 0},                    {"   ", 0},     {"12abc", 12},
      {"1e400", HUGE_VAL},    {"&", 0},       {"&H", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(zq_VAL(rtTemp(row.text)), row.expect);
  }
  // A null string counts as an empty one.
  EXPECT_EQ(zq_VAL(nullptr), 0);
}

TEST_F(RtNum, ValIntegers) {
  struct Row {
    const char* text;
    int32_t i32;
    int64_t i64;
  };
  // The 32-bit result is the low half of the 64-bit one: 4294967295 has 32 one bits, so it reads
  // as -1 in i32 but keeps its value in i64.
  const Row rows[] = {
      {"&O9", 0, 0},
      {"4294967295", -1, 4294967295LL},
      {"-5", -5, -5},
      {"  42xyz", 42, 42},
      {"&HFFFFFFFFFF", -1, 0xFFFFFFFFFFLL},
      {"&B1011", 11, 11},
      {"18446744073709551615", -1, -1},
      {"-1", -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(zq_VALINT(rtTemp(row.text)), row.i32);
    // The unsigned forms must give the same bits as the signed ones, so the -5 row expects
    // 4294967291 here.
    EXPECT_EQ(zq_VALUINT(rtTemp(row.text)), (uint32_t)row.i32);
    EXPECT_EQ(zq_VALLNG(rtTemp(row.text)), row.i64);
    EXPECT_EQ(zq_VALULNG(rtTemp(row.text)), (uint64_t)row.i64);
  }
}

TEST_F(RtNum, ValBool) {
  struct Row {
    const char* text;
    int expect;
  };
  // The word matches in either case but not after a space, so " true" gives 0. Numbers count as
  // true when nonzero, and nan does too.
  const Row rows[] = {{"TRUE", 1}, {"true", 1}, {" true", 0}, {"False", 0}, {"2", 1}, {"0", 0}, {"nan", 1}, {"", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(zq_VALBOOL(rtTemp(row.text)), row.expect);
  }
}

TEST_F(RtNum, ToText) {
  struct Row {
    const char* name;
    // The call is deferred so that each string is made inside the loop, under its own trace name.
    std::function<ZQSTRING*()> call;
    const char* expect;
  };
  // The QB forms put a space where a minus would stand, drop the zero before the point and write a
  // double's exponent with D. A small value stays plain only while its digits fit the precision:
  // .0000011 needs 7 places and stays, .05371512 needs 8 and becomes 5.371512E-02. A width given
  // to HEX, OCT or BIN pads with zeros or cuts from the left: 4660 is hex 1234, so width 2 leaves
  // 34.
  const Row rows[] = {
      {"Int", [] { return zq_IntToStr(-2147483647 - 1); }, "-2147483648"},
      {"UInt", [] { return zq_UIntToStr(4294967295u); }, "4294967295"},
      {"Longint", [] { return zq_LongintToStr(INT64_MIN); }, "-9223372036854775808"},
      {"ULongint", [] { return zq_ULongintToStr(UINT64_MAX); }, "18446744073709551615"},
      {"Double 0.1", [] { return zq_DoubleToStr(0.1); }, "0.1"},
      {"Double 1e20", [] { return zq_DoubleToStr(1e20); }, "1e+20"},
      {"Double third", [] { return zq_DoubleToStr(1.0 / 3); }, "0.3333333333333333"},
      {"Double -0.25", [] { return zq_DoubleToStr(-0.25); }, "-0.25"},
      {"Float", [] { return zq_FloatToStr(3.14159274f); }, "3.141593"},
      {"Float big", [] { return zq_FloatToStr(12345678.0f); }, "1.234568e+07"},
      {"Float 100", [] { return zq_FloatToStr(100.0f); }, "100"},
      {"Bool", [] { return zq_BoolToStr(1); }, "true"},
      {"Bool low byte", [] { return zq_BoolToStr((int8_t)0); }, "false"},
      {"QB Int", [] { return zq_IntToStrQB(5); }, " 5"},
      {"QB Int neg", [] { return zq_IntToStrQB(-5); }, "-5"},
      {"QB UInt", [] { return zq_UIntToStrQB(0); }, " 0"},
      {"QB Longint", [] { return zq_LongintToStrQB(-12); }, "-12"},
      {"QB ULongint", [] { return zq_ULongintToStrQB(7); }, " 7"},
      {"QB Float .5", [] { return zq_FloatToStrQB(0.5f); }, " .5"},
      {"QB Double -.25", [] { return zq_DoubleToStrQB(-0.25); }, "-.25"},
      {"QB Float exp", [] { return zq_FloatToStrQB(12345678.0f); }, " 1.234568E+07"},
      {"QB Float small", [] { return zq_FloatToStrQB(1.1e-7f); }, " 1.1E-07"},
      {"QB Double", [] { return zq_DoubleToStrQB(1.0 / 3); }, " .3333333333333333"},
      {"QB Double -0", [] { return zq_DoubleToStrQB(-0.0); }, " 0"},
      {"QB Double 100", [] { return zq_DoubleToStrQB(100); }, " 100"},
      {"QB Double exp", [] { return zq_DoubleToStrQB(-1e20); }, "-1D+20"},
      {"QB Double small", [] { return zq_DoubleToStrQB(2.5e-300); }, " 2.5D-300"},
      {"QB Float 1/300", [] { return zq_FloatToStrQB(1.0f / 300); }, " 3.333333E-03"},
      {"QB Float 7 places", [] { return zq_FloatToStrQB(.0000011f); }, " .0000011"},
      {"QB Float 8 places", [] { return zq_FloatToStrQB(.05371512f); }, " 5.371512E-02"},
      {"QB Float 9 places", [] { return zq_FloatToStrQB(.000282118f); }, " 2.82118E-04"},
      {"QB Float neg exp", [] { return zq_FloatToStrQB(-.000282118f); }, "-2.82118E-04"},
      {"QB Float 7 digits", [] { return zq_FloatToStrQB(1234567.0f); }, " 1234567"},
      {"QB Float 1E+07", [] { return zq_FloatToStrQB(1e7f); }, " 1E+07"},
      {"QB Float mixed", [] { return zq_FloatToStrQB(-123.4567f); }, "-123.4567"},
      {"QB Float rounds up", [] { return zq_FloatToStrQB(9999999.6f); }, " 1E+07"},
      {"QB Double 1/300", [] { return zq_DoubleToStrQB(1.0 / 300); }, " 3.333333333333334D-03"},
      {"QB Double .05", [] { return zq_DoubleToStrQB(.05); }, " .05"},
      {"QB Double 16 digits", [] { return zq_DoubleToStrQB(1234567890123456.0); }, " 1234567890123456"},
      {"QB Double 17 digits", [] { return zq_DoubleToStrQB(12345678901234567.0); }, " 1.234567890123457D+16"},
      {"HEX 255", [] { return zq_HEX_i(255); }, "FF"},
      {"HEX 0", [] { return zq_HEX_l(0); }, "0"},
      {"HEX 4 digits", [] { return zq_HEXEx_i(255, 4); }, "00FF"},
      {"HEX cut", [] { return zq_HEXEx_s(4660, 2); }, "34"},
      {"HEX byte", [] { return zq_HEX_b(0xAB); }, "AB"},
      {"HEX max", [] { return zq_HEX_l(UINT64_MAX); }, "FFFFFFFFFFFFFFFF"},
      {"OCT 8", [] { return zq_OCT_l(8); }, "10"},
      {"OCT max", [] { return zq_OCT_l(UINT64_MAX); }, "1777777777777777777777"},
      {"OCT pad", [] { return zq_OCTEx_i(8, 4); }, "0010"},
      {"BIN", [] { return zq_BIN_b(5); }, "101"},
      {"BIN pad", [] { return zq_BINEx_i(5, 8); }, "00000101"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ZQSTRING* r = row.call();
    // The temporary flag and the closing zero byte are checked while r is still at hand, before
    // rtTake receives it.
    EXPECT_TRUE(ZQ_STR_ISTEMP(r));
    EXPECT_EQ(r->data[ZQ_STRLEN(r)], '\0');
    EXPECT_EQ(rtTake(r), row.expect);
  }
  // The width is not held to the 16 digits a 64-bit value can fill: 100 gives 99 zeros and the 1.
  EXPECT_EQ(rtTake(zq_HEXEx_l(1, 100)), std::string(99, '0') + "1");
}

TEST_F(RtNum, FloatTextsNeverEndWithPoint) {
  for (float x : {1.0f, 10.0f, 1e6f, 9999999.0f, 0.5f, -3.0f, 1e-10f, 123456.7f}) {
    std::string t = rtTake(zq_FloatToStr(x));
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.back(), '.') << x;
    // Seven digits do not bring back every float, but they do for the values listed here, so exact
    // equality holds.
    EXPECT_EQ(strtof(t.c_str(), nullptr), x) << t;
  }
}

// Number texts come from the runtime's own digits where the value is a short
// exact decimal, from the C library's "%.*g" otherwise: the texts must be the
// same either way, at both precisions, on both sides of every boundary.
TEST_F(RtNum, FloatTextsAgreeWithTheCLibrary) {
  // The fixed values sit around the places where the text changes shape: %g turns to an exponent
  // below 1e-4, and at 1e16 with 16 digits or 1e7 with 7. 9007199254740992 is 2^53, past which a
  // double no longer holds every integer.
  std::vector<double> values = {0.0, 1.0, 0.5, 0.25, 0.125, 1e-4, 1.5e-4, 9.999e-5, 1e-5, 0.1, 0.2, 0.3,
                                3.0, 1234.5, 1e15, 1e15 - 1, 999999999999999.9, 9007199254740991.0,
                                9007199254740992.0, 1e16, 123456789012345.6, 1e7, 9999999.0, 10000000.0,
                                1234567.0, 12345678.0, 0.1234567, 0.12345678, 1e22, 1.0 / 3, 2.0 / 3,
                                4503599627370496.5, 1e-300, 1e300, HUGE_VAL, -HUGE_VAL, NAN};
  // Quarters and eighths are exact in binary, while tenths and thousandths are not. The cubes give
  // whole numbers up to about 8.2e12, and ldexp gives fractions with up to 39 binary places.
  for (int i = 1; i <= 2000; i++) {
    values.push_back(i * 0.25);
    values.push_back(-i / 8.0);
    values.push_back(i * 0.1);
    values.push_back(i * 1.0e-3);
    values.push_back(static_cast<double>(i) * i * i * 1021.0);
    values.push_back(ldexp(static_cast<double>(i), -(i % 40)));
  }
  for (double v : values) {
    // Both signs are tried, so 0.0 also covers negative zero. Comparing texts instead of numbers
    // lets NAN take part.
    for (double x : {v, -v}) {
      char mine[64], libc[64];
      int n = zq_hFormatDouble(mine, sizeof mine, x);
      int m = snprintf(libc, sizeof libc, "%.16g", x);
      // The strings are built from the returned lengths, so a wrong count fails even if the
      // characters agree.
      ASSERT_EQ(std::string(mine, static_cast<size_t>(n)), std::string(libc, static_cast<size_t>(m))) << x;
      float f = static_cast<float>(x);
      n = zq_hFormatSingle(mine, sizeof mine, f);
      // Widening a float to double is exact, so both sides format the same value.
      m = snprintf(libc, sizeof libc, "%.7g", static_cast<double>(f));
      ASSERT_EQ(std::string(mine, static_cast<size_t>(n)), std::string(libc, static_cast<size_t>(m))) << f;
    }
  }
}

TEST_F(RtNum, ByteImages) {
  EXPECT_EQ(rtTake(zq_MKSHORT(-1)), std::string("\xFF\xFF", 2));
  // The low byte comes first: 0x44 is D and 0x41 is A, hence DCBA.
  EXPECT_EQ(rtTake(zq_MKL(0x41424344)), "DCBA");
  // Three bytes are too few for a 32-bit value, and the result is 0 instead of a partial read.
  EXPECT_EQ(zq_CVL(rtTemp("abc")), 0);
  EXPECT_EQ(zq_CVL(zq_MKL(-123456)), -123456);
  EXPECT_EQ(zq_CVD(zq_MKD(2.5)), 2.5);
  EXPECT_EQ(zq_CVS(zq_MKS(-0.75f)), -0.75f);
  EXPECT_EQ(zq_CVSHORT(zq_MKSHORT(-2)), -2);
  EXPECT_EQ(zq_CVLONGINT(zq_MKLONGINT(INT64_MIN + 1)), INT64_MIN + 1);
  // An image made by zq_MKI must also read back as a 64-bit number with its sign kept.
  EXPECT_EQ(zq_CVLONGINT(zq_MKI(-9)), -9);
  EXPECT_EQ(zq_CVDFROMLONGINT(zq_CVLONGINTFROMD(1.5)), 1.5);
  // These calls carry the bits over and do not convert the number: 1.0f has sign 0, exponent field
  // 127 and an empty fraction, which is 0x3F800000.
  EXPECT_EQ(zq_CVLFROMS(1.0f), 0x3F800000);
  EXPECT_EQ(zq_CVSFROML(0x3F800000), 1.0f);
}

TEST_F(RtNum, FixFracSgn) {
  // FIX cuts toward zero, so -2.7 gives -2 where rounding down would give -3. The 1e300 case is
  // far outside any 64-bit integer and must come back unchanged.
  EXPECT_EQ(zq_FIXDouble(-2.7), -2);
  EXPECT_EQ(zq_FIXDouble(2.7), 2);
  EXPECT_EQ(zq_FIXDouble(1e300), 1e300);
  EXPECT_EQ(zq_FIXSingle(-2.7f), -2);
  // The fraction keeps the sign of its argument: -2.5 less -2 is -0.5.
  EXPECT_EQ(zq_FRACd(-2.5), -0.5);
  EXPECT_EQ(zq_FRACf(3.25f), 0.25f);
  // NAN never equals itself, so isnan has to do the check.
  EXPECT_TRUE(isnan(zq_FIXDouble(NAN)));
  // NAN gives -1 from both SGN forms, while negative zero counts as plain zero.
  EXPECT_EQ(zq_SGNDouble(NAN), -1);
  EXPECT_EQ(zq_SGNSingle(NAN), -1);
  EXPECT_EQ(zq_SGNDouble(-0.0), 0);
  EXPECT_EQ(zq_SGNSingle(0.1f), 1);
  EXPECT_EQ(zq_SGNi(-7), -1);
  EXPECT_EQ(zq_SGNl(INT64_MAX), 1);
  EXPECT_EQ(zq_SGNl(0), 0);
}

TEST_F(RtNum, IntLog10) {
  // The result is the digit count less one. This value, 10 to the 19th, has 20 digits and fits
  // only an unsigned 64-bit integer.
  EXPECT_EQ(zq_hIntLog10_64(10000000000000000000ull), 19);
  // This pair straddles a power of ten above the 32-bit range: ten nines give 9, one more gives
  // 10.
  EXPECT_EQ(zq_hIntLog10_64(9999999999ull), 9);
  EXPECT_EQ(zq_hIntLog10_64(10000000000ull), 10);
  EXPECT_EQ(zq_hIntLog10_64(999), 2);
  // Zero has no logarithm, and -1 marks that case.
  EXPECT_EQ(zq_hIntLog10_64(0), -1);
  EXPECT_EQ(zq_hIntLog10_32(4294967295u), 9);
  EXPECT_EQ(zq_hIntLog10_32(9), 0);
}

} // namespace
