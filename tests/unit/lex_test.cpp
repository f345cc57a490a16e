/*
 * Runs the lexer over short sources written to real files and compares the tokens, positions, line
 * numbers and messages that come out with expected text. The fixture's open() writes the bytes,
 * then starts symbols, diagnostics and lexer in that order, and closeSource() takes them down in
 * reverse. Tests then step with lexPeekTokenId and lexAdvance, or let dump() read to the end of
 * input. Settings travel through the shared cfgEnv and lexHooks, so the order matters: dialect and
 * options are chosen before open(), while symbols and pushed macro text are added after it and
 * before the tokens they affect are read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "zq.h"

namespace {

// Tests run in parallel processes: each gets files of its own.
std::string tempPath(const char* name) { return testTempPath("lex_test", name); }

// Reads sources from real files through the runtime's file numbers, as the
// module compile does, with the symbol table's keywords in place.
class LexTest : public ::testing::Test {
 protected:
  // Defaults are loaded once for the suite, and SetUp renews just the settings it lists. A test
  // that turns on CFG_OPT_DEBUGINFO has to turn it off again itself, or the tests after it in the
  // same process would run with line recording on.
  static void SetUpTestSuite() { cfgSetDefaults(); }

  void SetUp() override {
    setDialect(CFG_LANG_ZQ);
    cfgEnv.sourceName = "t.bas";
    cfgEnv.includeLevel = 0;
    cfgEnv.ppFileNumber = 0;
    cfgEnv.optionEscape = 0;
    lexHooks = {};
  }

  void TearDown() override { closeSource(); }

  // Sets the language and the literal type table together. Setting the option alone would leave
  // the other dialect's types in place: 32767 is a DT_SHORT in QB but a DT_INTEGER in ZQ.
  void setDialect(int32_t lang) {
    cfgSetOption(CFG_OPT_LANG, lang);
    static constexpr int32_t qb[8] = {5, 5, 6, 11, 12, 13, 14, 15};
    static constexpr int32_t others[8] = {8, 8, 9, 8, 9, 8, 9, 16};
    for (int i = 0; i < 8; ++i)
      cfgEnv.literalTypes[i] = lang == CFG_LANG_QB ? qb[i] : others[i];
  }

  // Writes the bytes to a file, opens it and starts the lexer on it; the
  // encoding is taken from the byte-order mark unless one is given.
  void open(const std::string& bytes, int32_t encoding = -1) {
    // A test may call open() repeatedly, once per case. The previous source is taken down first,
    // symbol table included, so symbols a test added have to be added again after the next open().
    closeSource();
    path_ = tempPath("source.bas");
    // A failed ASSERT leaves only this helper, not the test that called it. open_ is still false
    // then, so closeSource() has nothing to undo.
    ASSERT_TRUE(openSourceText(path_, bytes));
    // A given encoding has to be set after the file is opened, where the byte-order mark is
    // evaluated, and before the lexer context starts reading.
    if (encoding >= 0)
      cfgEnv.sourceEncoding = encoding;
    symInit(false);
    diagInit();
    lexInitContext(-1, 0);
    open_ = true;
  }

  void closeSource() {
    if (!open_)
      return;
    // The reverse of open(): the lexer ends while diagnostics, symbols and the file still exist,
    // and the file is removed only after it is closed. open_ lets both open() and TearDown() call
    // here without ending anything twice.
    lexEnd();
    diagEnd();
    symEnd();
    closeSourceFile();
    remove(path_.c_str());
    open_ = false;
  }

  // Every token up to the end of input: its text, numbers with ":type",
  // string literals in quotes, line ends as "<eol>"; joined with '|'.
  std::string dump(LexCheckFlags flags = 0) {
    // Starts with the current token, so a test that has already advanced sees only what is left.
    // Afterwards the lexer stands on TK_EOF.
    std::string out;
    for (TokenId id = lexPeekTokenId(flags); id != TK_EOF; id = lexAdvance(flags)) {
      if (!out.empty())
        out += '|';
      const Token* token = lexCurToken();
      if (id == TK_EOL)
        out += "<eol>";
      else if (token->tclass == TC_STRING)
        out += std::string("\"") + lexTokenText() + "\"";
      else if (token->tclass == TC_NUMBER)
        out += std::string(token->text) + ":" + std::to_string(token->id);
      else
        out += token->text;
      // The type suffix is kept apart from the token's text and is zero when there is none; the
      // source a$ is the text "a" with '$' added here.
      if (token->suffix)
        out += static_cast<char>(token->suffix);
    }
    return out;
  }

  std::string path_;
  bool open_ = false;
};

// Needs a CaptureStdout() call before it and ends that capture, so it can be called once per
// capture.
std::string captured() {
  fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(LexTest, TokenDump) {
  struct Case {
    const char* source;
    const char* tokens;
  };
  // Several texts come out normalised: "1." as 1.0, 2D5 as 2e5, 007 as 7, and &17 as the octal
  // &O17, while "&" before a name stays an operator. "=>" and "<=" are single tokens, but "=<",
  // "+=" and "**" are two each. "\r\n" is one line end and "\n\r" is two. After "_" the rest of
  // the line is dropped and no <eol> appears.
  const Case cases[] = {
      {"a<>b a<=b a=>b p->x a>=b a=b", "a|<>|b|a|<=|b|a|=>|b|p|->|x|a|>=|b|a|=|b"},
      {"a+=1 b-=2 c=<d e><f g**h", "a|+|=|1:8|b|-|=|2:8|c|=|<|d|e|>|<|f|g|*|*|h"},
      {"x = 1 + _ ' the rest is dropped\n  2\n", "x|=|1:8|+|2:8|<eol>"},
      {"_a = __b + _1", "_a|=|__b|+|_1"},
      {"_##x", "_|#|#|x"},
      {"&H1F & x &h10000 &O17 &17 &B101", "&H1F:8|&|x|&h10000:8|&O17:8|&O17:8|&B101:8"},
      {".5 .x 1. 1.5e+3 2D5 007", ".5:16|.|x|1.0:16|1.5e+3:16|2e5:16|7:8"},
      {"\"a\"\"b\" !\"c\\\"d\" $\"e\\\"", "\"a\"b\"|\"c\\\"d\"|\"e\\\""},
      {"a\r\nb\rc\n\rd", "a|<eol>|b|<eol>|c|<eol>|<eol>|d"},
      {"x: y 'c\nREM z\n", "x|:|y|'|c|<eol>|REM|z|<eol>"},
      {"PRINT #1, a$; b%", "PRINT|#|1:8|,|a$|;|b%"},
      {"a /' x '/ b", "a|b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    open(c.source);
    EXPECT_EQ(dump(), c.tokens);
  }
}

// The hook alone changes the result: with no hook set, the same source gives the single token ">="
// in TokenDump.
TEST_F(LexTest, GreaterEqualStaysApartInSizeArgument) {
  open("a>=b");
  lexHooks.inSizeArgument = [] { return true; };
  EXPECT_EQ(dump(), "a|>|=|b");
}

TEST_F(LexTest, TokenIdsAndSpacing) {
  open("a<>b /'c'/ -> =>\n");
  const TokenId ids[] = {TK_NAME, TK_NE, TK_NAME, TK_ARROW, TK_DBLARROW, TK_EOL, TK_EOF};
  // afterSpace is -1 for true and 0 for false. The arrow follows a comment and a blank and counts
  // as spaced; the line end directly after "=>" does not.
  const int spaced[] = {0, 0, 0, -1, -1, 0, 0};
  for (size_t i = 0; i < std::size(ids); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lexPeekTokenId(0), ids[i]);
    EXPECT_EQ(lexCurToken()->afterSpace, spaced[i]);
    lexAdvance(0);
  }
}

// Looking two tokens ahead also fills the place in between, and the tokens hang off head in
// reading order. A distance of 4 gives 0 although "e" is there. The closing dump shows that tokens
// fetched early are delivered once, with none lost.
TEST_F(LexTest, LookAhead) {
  open("a b c d e");
  EXPECT_STREQ(lexTokenText(), "a");
  EXPECT_EQ(lexLookAheadId(2, 0), TK_NAME);
  EXPECT_STREQ(lexContext()->head->next->next->text, "c");
  EXPECT_STREQ(lexContext()->head->next->text, "b");
  EXPECT_EQ(lexLookAheadId(4, 0), 0);
  lexAdvance(0);
  EXPECT_STREQ(lexTokenText(), "b");
  EXPECT_EQ(dump(), "b|c|d|e");
}

TEST_F(LexTest, LiteralTypesPerDialect) {
  struct Case {
    int32_t lang;
    const char* text;
    TokenId type;
    int warning;  // 0: none
  };
  // Decimal literals take the first type that holds the value: in QB 32767 is short, 32768 long,
  // 2147483648 unsigned long and 4294967296 a long integer. Hex, octal and binary go by bit width
  // instead, so &HFFFF still fits a QB short. An explicit suffix fixes the type, and the value may
  // use its full unsigned width: 65535% passes and 65536% gives warning 8. Without a suffix or
  // exponent, QB reads 1.5 as single but the eight digits of 1.2345678 as double.
  const Case cases[] = {
      {CFG_LANG_ZQ, "32767", DT_INTEGER, 0},
      {CFG_LANG_ZQ, "32768", DT_INTEGER, 0},
      {CFG_LANG_ZQ, "2147483648", DT_UINTEGER, 0},
      {CFG_LANG_ZQ, "4294967296", DT_INTEGER, 0},
      {CFG_LANG_ZQ, "18446744073709551615", DT_UINTEGER, 0},
      {CFG_LANG_ZQ, "18446744073709551616", DT_UINTEGER, 8},
      {CFG_LANG_ZQ, "123456789012345678901", DT_UINTEGER, 8},
      {CFG_LANG_QB, "32767", DT_SHORT, 0},
      {CFG_LANG_QB, "32768", DT_LONG, 0},
      {CFG_LANG_QB, "2147483648", DT_ULONG, 0},
      {CFG_LANG_QB, "4294967296", DT_LONGINT, 0},
      {CFG_LANG_QB, "18446744073709551615", DT_ULONGINT, 0},
      {CFG_LANG_QB, "18446744073709551616", DT_ULONGINT, 8},
      {CFG_LANG_ZQ, "1U", DT_UINTEGER, 0},
      {CFG_LANG_ZQ, "1UL", DT_ULONG, 0},
      {CFG_LANG_ZQ, "1ULL", DT_ULONGINT, 0},
      {CFG_LANG_ZQ, "1LL", DT_LONGINT, 0},
      {CFG_LANG_ZQ, "4294967296L", DT_LONG, 8},
      {CFG_LANG_ZQ, "1%", DT_INTEGER, 0},
      {CFG_LANG_ZQ, "1&", DT_LONG, 0},
      {CFG_LANG_ZQ, "1!", DT_SINGLE, 0},
      {CFG_LANG_ZQ, "1#", DT_DOUBLE, 0},
      {CFG_LANG_ZQ, "1F", DT_SINGLE, 0},
      {CFG_LANG_QB, "65535%", DT_SHORT, 0},
      {CFG_LANG_QB, "65536%", DT_SHORT, 8},
      {CFG_LANG_QB, "1U", DT_USHORT, 0},
      {CFG_LANG_QB, "1.5", DT_SINGLE, 0},
      {CFG_LANG_QB, "1.2345678", DT_DOUBLE, 0},
      {CFG_LANG_QB, "1.5D0", DT_DOUBLE, 0},
      {CFG_LANG_ZQ, "1.5", DT_DOUBLE, 0},
      {CFG_LANG_ZQ, "1.5!", DT_SINGLE, 0},
      {CFG_LANG_QB, "&HFFFF", DT_SHORT, 0},
      {CFG_LANG_QB, "&H10000", DT_LONG, 0},
      {CFG_LANG_QB, "&H100000000", DT_LONGINT, 0},
      {CFG_LANG_QB, "&H10000000000000000", DT_LONGINT, 8},
      {CFG_LANG_QB, "&O177777", DT_SHORT, 0},
      {CFG_LANG_QB, "&O277777", DT_LONG, 0},
      {CFG_LANG_QB, "&B11111111111111111", DT_LONG, 0},
      {CFG_LANG_QB, "&H", DT_SHORT, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    setDialect(c.lang);
    ::testing::internal::CaptureStdout();
    open(c.text);
    EXPECT_EQ(lexPeekTokenClass(0), TC_NUMBER);
    EXPECT_EQ(lexPeekTokenId(0), c.type);
    lexAdvance(0);
    // Reaching the end after one step proves that the whole text was taken as one literal, suffix
    // included.
    EXPECT_EQ(lexPeekTokenId(0), TK_EOF);
    std::string out = captured();
    if (c.warning) {
      // The parenthesis closes the number in the search text, so that looking for warning 8 cannot
      // match a longer number such as 80.
      EXPECT_NE(out.find("warning " + std::to_string(c.warning) + "("), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(LexTest, OverlongStringAndName) {
  struct Case {
    std::string source;
    TokenClass tclass;
    int64_t kept;
    const char* warning;
  };
  // Each limit is tried at its exact length and one beyond: 1024 characters for strings, 128 for
  // names. The excess is dropped with a warning and must not come back as a second token, hence
  // the check for TK_EOF.
  const Case cases[] = {
      {"\"" + std::string(1025, 's') + "\"", TC_STRING, 1024, "warning 9("},
      {"\"" + std::string(1024, 's') + "\"", TC_STRING, 1024, nullptr},
      {std::string(129, 'n'), TC_NAME, 128, "warning 7("},
      {std::string(128, 'n'), TC_NAME, 128, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.size());
    ::testing::internal::CaptureStdout();
    open(c.source);
    EXPECT_EQ(lexPeekTokenClass(0), c.tclass);
    EXPECT_EQ(lexCurToken()->len, c.kept);
    lexAdvance(0);
    EXPECT_EQ(lexPeekTokenId(0), TK_EOF);
    std::string out = captured();
    if (c.warning) {
      EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

// x = "é😀" in each encoding, with its byte-order mark.
TEST_F(LexTest, Decoders) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t encoding;
  };
  // Writes the mark and then each 16-bit unit in the chosen byte order. U+1F600 needs two units,
  // D83D and DE00, so in little-endian order it becomes the bytes 3D D8 00 DE.
  auto utf16 = [](bool le) {
    std::string s = le ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : std::u16string(u"x=\"\u00E9\U0001F600\"")) {
      char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      s += le ? std::string{lo, hi} : std::string{hi, lo};
    }
    return s;
  };
  auto utf32 = [](bool le) {
    // The lengths are given because the marks contain zero bytes, which would end a plain C
    // string. The little-endian mark FF FE 00 00 also begins with the UTF-16LE mark FF FE, so the
    // two have to be told apart by the bytes that follow.
    std::string s = le ? std::string("\xFF\xFE\0\0", 4) : std::string("\0\0\xFE\xFF", 4);
    for (char32_t u : std::u32string(U"x=\"\u00E9\U0001F600\"")) {
      char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8 & 0xFF),
                   static_cast<char>(u >> 16 & 0xFF), static_cast<char>(u >> 24)};
      s += le ? std::string{b[0], b[1], b[2], b[3]} : std::string{b[3], b[2], b[1], b[0]};
    }
    return s;
  };
  const Case cases[] = {
      {"utf-8", "\xEF\xBB\xBFx=\"\xC3\xA9\xF0\x9F\x98\x80\"", -1},
      {"utf-16le", utf16(true), -1},
      {"utf-16be", utf16(false), -1},
      {"utf-32le", utf32(true), -1},
      // No mark leads to UTF-32BE; the decoder is selected directly.
      {"utf-32be", utf32(false).substr(4), ENC_UTF32BE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.bytes, c.encoding);
    EXPECT_STREQ(lexTokenText(), "x");
    lexAdvance(0);
    EXPECT_EQ(lexAdvance(0), TK_STRLIT);
    const Token* token = lexCurToken();
    // Stops here if the literal is not wide, since the comparison below reads wtext. The expected
    // value is three units long: one for U+00E9 and two for U+1F600.
    ASSERT_TRUE(lexTokenIsWide(token));
    EXPECT_EQ(std::u16string(token->wtext), std::u16string(u"\u00E9\U0001F600"));
    EXPECT_EQ(lexAdvance(0), TK_EOF);
  }
}

TEST_F(LexTest, WideCharacterOutsideLiteralIsUnknown) {
  // The literal is split after the mark because "a" is a hex digit and would otherwise be read as
  // part of \xBF. The bytes C4 81 decode to U+0101, which must come out as "?" and leave the line
  // unbroken.
  open("\xEF\xBB\xBF" "a \xC4\x81 b\n");  // U+0101 has the code of a line end
  EXPECT_EQ(dump(), "a|?|b|<eol>");
}

TEST_F(LexTest, EightBitSourceKeepsBytes) {
  open("x=\"\xE9\"");
  // Advancing without a peek still passes the first token, so two steps from the start lead over
  // "x" and "=" to the literal.
  lexAdvance(0);
  lexAdvance(0);
  EXPECT_STREQ(lexTokenText(), "\xE9");
}

TEST_F(LexTest, LongUnicodeSourceRefills) {
  // Characters straddle every buffer boundary of the decoder.
  std::string text = "\xEF\xBB\xBF\"";
  for (int i = 0; i < 1000; ++i)
    text += "\xF0\x9F\x98\x80";  // two units each
  text += "\"\n";
  // One mark followed by nine copies of the text without its own mark. A copy is 4003 bytes, so
  // the four-byte characters start at another offset modulo 4 in the next copy and meet buffer
  // ends in different places.
  std::string body = "\xEF\xBB\xBF";
  for (int i = 0; i < 9; ++i)
    body += text.substr(3);
  open(body);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lexPeekTokenId(LEXCHECK_NOLINECONT), TK_STRLIT);
    const Token* token = lexCurToken();
    // Each literal has 2000 units and is cut to 1024. Pairs start at even indexes, so the cut
    // falls between two characters: unit 0 is a first half and unit 1023 a second half.
    EXPECT_EQ(token->len, 1024);
    EXPECT_EQ(token->wtext[0], 0xD83D);
    EXPECT_EQ(token->wtext[1023], 0xDE00);
    EXPECT_EQ(lexAdvance(LEXCHECK_NOLINECONT), TK_EOL);
    lexAdvance(LEXCHECK_NOLINECONT);
  }
  EXPECT_EQ(lexPeekTokenId(0), TK_EOF);
}

TEST_F(LexTest, EightBitRefillKeepsLastByte) {
  // The blanks fill the first 8192-byte read exactly, which leaves "z" as the only byte of the
  // second.
  std::string source(8192, ' ');
  source += "z";
  open(source);
  EXPECT_STREQ(lexTokenText(), "z");
}

// Every token as the parser sees it, position and spacing included.
std::string fullDump(LexCheckFlags flags) {
  std::string out;
  for (TokenId id = lexPeekTokenId(flags); id != TK_EOF; id = lexAdvance(flags)) {
    const Token* t = lexCurToken();
    // Position and line belong to the context, not to the token, so they are taken right after the
    // step that made the token current, with no look-ahead in between.
    out += std::to_string(id) + "," + std::to_string(t->tclass) + "," + std::to_string(t->dtype) + "," + t->text +
           "," + std::to_string(t->suffix) + "," + std::to_string(t->afterSpace) + "," +
           std::to_string(lexContext()->tokenPos) + "," + std::to_string(lexContext()->lineNum) + "|";
  }
  return out;
}

TEST_F(LexTest, BufferedReadingAgreesWithCharacterReading) {
  // Recording line text (-g) sends every character through the character
  // layer; without it most tokens are read from the buffer. Each source is
  // also shifted across the end of the first buffer fill.
  const char* sources[] = {
      "DIM total AS INTEGER = 12 + x%*3\n\tIF a>=b THEN c=d$:e# = 1.5 ELSE f&=&H1F\n",
      "a## b#c s!=1 1234 12345 0 007 9999! 12d 3e2 2. n.x abc_ _x a_\nb 1_\nc",
      "x = 1 + _\n  2 ' c\n/' b '/ y(1,2);[3]{4}@p^q-r->s<t=>u\r\nv",
      "ThisNameIsLong0123456789 k\t\tz\n\n",
  };
  for (const char* text : sources)
    for (int shift : {0, 1, 2, 3, 4, 5, 6, 8, 12, 20, 30}) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(shift));
      // The first "shift" characters of the text land in the first fill and the rest in the
      // second. A shift of 2 splits DIM into "DI" and "M"; a shift of 0 starts the text with the
      // second fill.
      std::string source = std::string(8192 - shift, ' ') + text;
      for (LexCheckFlags flags : {LexCheckFlags{0}, LexCheckFlags{LEXCHECK_RAWTEXT}}) {
        // The option is set before open() so that the whole source, from its first character, is
        // read in one mode.
        cfgSetOption(CFG_OPT_DEBUGINFO, 0);
        open(source);
        std::string buffered = fullDump(flags);
        cfgSetOption(CFG_OPT_DEBUGINFO, 1);
        open(source);
        std::string charwise = fullDump(flags);
        cfgSetOption(CFG_OPT_DEBUGINFO, 0);
        EXPECT_EQ(buffered, charwise);
      }
    }
}

TEST_F(LexTest, BlockComments) {
  open("a /' one\r\n two\n three '/ b\nc /' /' '/ still '/ d\n");
  EXPECT_EQ(dump(), "a|b|<eol>|c|d|<eol>");
  EXPECT_EQ(lexContext()->lineNum, 5);
}

TEST_F(LexTest, LineEndsInMacroTextAreNoSourceLines) {
  open("z");
  LexContext* ctx = lexContext();
  // The three fields go together: the text, the place to read next, which points into that text
  // and is therefore set after the assignment, and the number of characters left. Pending text is
  // read before the file, so "z" comes last. Its three line ends leave lineNum at 1.
  gbufAssign(&ctx->macroText, "a /' x\ny\n'/ b _\nc ");
  ctx->macroPos = gbufText(&ctx->macroText);
  ctx->macroPending = static_cast<int64_t>(strlen(gbufText(&ctx->macroText)));
  EXPECT_EQ(dump(), "a|b|c|z");
  EXPECT_EQ(ctx->lineNum, 1);
}

TEST_F(LexTest, UnterminatedBlockComment) {
  ::testing::internal::CaptureStdout();
  open("a /' /' '/\nb\n");
  EXPECT_EQ(dump(), "a");
  std::string out = captured();
  EXPECT_NE(out.find("t.bas(3) error 132:"), std::string::npos) << out;
}

TEST_F(LexTest, LineNumbers) {
  open("a\nb _\nc\r\nd");
  const int64_t lines[] = {1, 1, 2, 3, 3, 4};
  for (int64_t line : lines) {
    EXPECT_EQ(lexContext()->lineNum, line) << lexTokenText();
    lexAdvance(0);
  }
  EXPECT_EQ(lexPeekTokenId(0), TK_EOF);
}

TEST_F(LexTest, NulCharacterIsAnError) {
  ::testing::internal::CaptureStdout();
  // The length 6 keeps the zero byte and what follows it in the string. The lexer reports the byte
  // once and treats it as the end of input, so "c" is not delivered.
  open(std::string("a\nb\0c\n", 6));
  EXPECT_EQ(dump(), "a|<eol>|b");
  EXPECT_EQ(diagGetErrorCount(), 1);
  std::string out = captured();
  EXPECT_NE(out.find("t.bas(2) error 25: Invalid character"), std::string::npos) << out;
}

// Depth counts from 0, so the last context that fits has depth LEX_MAX_CONTEXTS - 1. A refused
// push returns false and leaves the depth alone, which keeps pushes and pops in balance. After the
// pops the outermost context still reads its own source.
TEST_F(LexTest, ContextStackIsBounded) {
  open("a");
  for (int i = 1; i < LEX_MAX_CONTEXTS; ++i) {
    ASSERT_TRUE(lexPushContext());
    lexInitContext(0, -1);
  }
  EXPECT_EQ(lexContextDepth(), LEX_MAX_CONTEXTS - 1);
  EXPECT_FALSE(lexPushContext());
  EXPECT_EQ(lexContextDepth(), LEX_MAX_CONTEXTS - 1);
  for (int i = 1; i < LEX_MAX_CONTEXTS; ++i)
    lexPopContext();
  EXPECT_EQ(lexContextDepth(), 0);
  EXPECT_STREQ(lexTokenText(), "a");
}

// Kept outside the test so that the hook lambdas can count without capturing anything.
int ppStarts = 0;
int ppStops = 0;

TEST_F(LexTest, ModuleStartResetsRecordZeroAndStartsPreprocessor) {
  open("a b\nc");
  lexAdvance(0);
  lexAdvance(0);
  // One context is left pushed on purpose: the start of the next module must return to depth 0 and
  // clear the token state, even though nothing popped this one. An id of -1 stands for no token
  // read yet.
  ASSERT_TRUE(lexPushContext());
  lexHooks.ppInit = [] { ++ppStarts; };
  lexHooks.ppEnd = [] { ++ppStops; };
  ppStarts = ppStops = 0;
  lexEnd();
  EXPECT_EQ(ppStops, 1);
  lexInitContext(0, 0);  // the next module's start
  EXPECT_EQ(ppStarts, 1);
  EXPECT_EQ(lexContextDepth(), 0);
  EXPECT_EQ(lexContext()->lineNum, 1);
  EXPECT_EQ(lexContext()->prevTokenId, -1);
  EXPECT_EQ(lexContext()->head->id, -1);
  // With -1 as the first argument a context is started without running ppInit again, so the count
  // stays at 1.
  lexInitContext(-1, 0);
  EXPECT_EQ(ppStarts, 1);
}

TEST_F(LexTest, IncludeContextLeavesOuterFileUntouched) {
  open("a b\nc");
  EXPECT_STREQ(lexTokenText(), "a");
  // Leaves "b" already fetched in the outer context, and the next line gives it a line number that
  // reading could not produce. Both must survive the include.
  EXPECT_EQ(lexLookAheadId(1, 0), TK_NAME);
  lexContext()->lineNum = 7;

  std::string inner = tempPath("inner.bi");
  FILE* f = fopen(inner.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("x\ny", f);
  fclose(f);
  // The new context finds its input through cfgEnv, so the inner file's number is set before
  // lexInitContext. The outer number is saved here and put back before the outer context reads
  // again.
  int32_t outer = cfgEnv.sourceFileNumber;
  int32_t fnum = zq_FileFree();
  ASSERT_EQ(zq_FileOpen(zq_StrAllocTempDescZ(inner.c_str()), ZQ_FILE_MODE_BINARY, ZQ_FILE_ACCESS_READ, 0, fnum, 0), 0);
  cfgEnv.sourceFileNumber = fnum;
  cfgEnv.includeLevel = 1;
  ASSERT_TRUE(lexPushContext());
  lexInitContext(-1, 0);
  EXPECT_EQ(lexContext()->lineNum, 1);
  EXPECT_EQ(dump(), "x|<eol>|y");
  EXPECT_EQ(lexContext()->lineNum, 2);
  lexPopContext();
  zq_FileClose(fnum);
  remove(inner.c_str());
  cfgEnv.includeLevel = 0;
  cfgEnv.sourceFileNumber = outer;

  EXPECT_EQ(lexContext()->lineNum, 7);
  EXPECT_EQ(dump(), "a|b|<eol>|c");
}

TEST_F(LexTest, RescanReadsMacroTextWithOuterLine) {
  open("a\nb\nc");
  lexAdvance(0);
  lexAdvance(0);
  ASSERT_TRUE(lexPushContext());
  lexInitContext(0, -1);
  LexContext* ctx = lexContext();
  gbufAssign(&ctx->macroText, "1 + x\n");
  ctx->macroPos = gbufText(&ctx->macroText);
  // Six characters, the line end included. The pushed context takes over the outer line number, 2,
  // and keeps it when it reaches that line end, since macro text adds no source lines.
  ctx->macroPending = 6;
  const TokenId ids[] = {DT_INTEGER, '+', TK_NAME, TK_EOL};
  for (TokenId id : ids) {
    EXPECT_EQ(lexPeekTokenId(0), id);
    EXPECT_EQ(ctx->lineNum, 2);
    // No step is taken from the line end, because the six pushed characters are used up there.
    if (id != TK_EOL)
      lexAdvance(0);
  }
  lexPopContext();
  EXPECT_EQ(dump(), "b|<eol>|c");
}

TEST_F(LexTest, EchoOfTokenFarIntoLongLine) {
  std::string filler;
  while (filler.size() < 600)
    filler += "x ";
  std::string source = "first\n" + filler + "BAD tail\nnext\n";
  open(source);
  while (std::string(lexTokenText()) != "BAD")
    lexAdvance(0);
  const char* marker = nullptr;
  std::string line = lexGetSourceLine(&marker, false);
  // At most 512 characters before the token are echoed. The token starts at column 600, so the
  // first 88 characters of the line are left out, and the marker has 512 blanks before the caret.
  EXPECT_EQ(line, filler.substr(600 - 512) + "BAD tail");
  EXPECT_EQ(std::string(marker), std::string(512, ' ') + "^");
}

TEST_F(LexTest, EchoNearLineStart) {
  struct Case {
    const char* source;
    const char* token;
    bool trim;
    const char* line;
    const char* marker;
  };
  // The marker keeps tabs and turns other characters into blanks, so that the caret lines up: "\tx
  // " becomes a tab and two blanks. Trimming shortens the line but not the marker, which still
  // shows the four columns of indentation.
  const Case cases[] = {
      {"a\n\tx = = 1\n", "=", false, "\tx = = 1", "\t  ^"},
      {"a\r\n    x   \r\n", "x", true, "x", "    ^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    open(c.source);
    while (std::string(lexTokenText()) != c.token)
      lexAdvance(0);
    const char* marker = nullptr;
    EXPECT_STREQ(lexGetSourceLine(&marker, c.trim), c.line);
    EXPECT_STREQ(marker, c.marker);
  }
}

TEST_F(LexTest, DiagnosticsEchoTheCurrentToken) {
  struct Case {
    int32_t lang;
    const char* output;
  };
  const Case cases[] = {
      {CFG_LANG_ZQ, "t.bas(3) error 9: Expected expression, found '=' in 'x = = 1'\n"},
      {CFG_LANG_QB, "t.bas(3) error 9: Expected expression, found '='\n    x = = 1\n        ^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    setDialect(c.lang);
    open("a\nb\n    x = = 1\n");
    // Six steps pass a, <eol>, b, <eol>, x and the first "=", and stop on the second "=", which
    // starts at column 8. The QB form shows this with eight blanks before the caret; the ZQ form
    // quotes the trimmed line instead.
    for (int i = 0; i < 6; ++i)
      lexAdvance(0);
    ASSERT_EQ(lexPeekTokenId(0), TK_EQ);
    ::testing::internal::CaptureStdout();
    diagError(ERR_EXPECTED_EXPRESSION);
    EXPECT_EQ(captured(), c.output);
  }
}

TEST_F(LexTest, RawLineReading) {
  open("a  b, \"c\"\nd\n");
  GrowBuf text{};
  EXPECT_EQ(lexPeekTokenId(0), TK_NAME);
  // Raw reading begins with the token already peeked and keeps both blanks between "a" and "b".
  // The stop character is returned but left out of the text; after one step the next read begins
  // with it. With -1 there is no stop character and the line end finishes the read.
  EXPECT_EQ(lexReadRawUntil(',', &text, 0), ',');
  EXPECT_STREQ(gbufText(&text), "a  b");
  lexAdvance(0);
  EXPECT_EQ(lexReadRawUntil(-1, &text, 0), TK_EOL);
  EXPECT_STREQ(gbufText(&text), ", \"c\"");
  lexAdvance(0);
  EXPECT_EQ(dump(), "d|<eol>");
  gbufSetLength(&text, 0);
}

TEST_F(LexTest, SuffixRule) {
  struct Case {
    int32_t lang;
    const char* source;
    LexCheckFlags flags;
    bool kept;
    bool warned;
  };
  // "kept" tells whether the suffix is still on the token after the check. In ZQ a "$" under
  // LEXCHECK_SUFFIXSTRING is dropped silently, while "%" is dropped with a warning; in QB the "$"
  // stays.
  const Case cases[] = {
      {CFG_LANG_ZQ, "Print%", LEXCHECK_SUFFIXWARN, false, true},
      {CFG_LANG_QB, "x%", LEXCHECK_SUFFIXDIALECT, true, false},
      {CFG_LANG_ZQ, "x%", LEXCHECK_SUFFIXDIALECT, false, true},
      {CFG_LANG_QB, "mid$", LEXCHECK_SUFFIXSTRING, true, false},
      {CFG_LANG_ZQ, "mid$", LEXCHECK_SUFFIXSTRING, false, false},
      {CFG_LANG_ZQ, "mid%", LEXCHECK_SUFFIXSTRING, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    setDialect(c.lang);
    ::testing::internal::CaptureStdout();
    open(c.source);
    (void)lexPeekTokenId(0);
    Token* token = lexCurToken();
    lexCheckSuffix(c.flags);
    EXPECT_EQ(token->suffix != 0, c.kept);
    std::string out = captured();
    EXPECT_EQ(out.find("warning 44(") != std::string::npos, c.warned) << out;
    if (c.warned) {
      // The message must quote the name with its suffix, as the source spells it, although the
      // suffix is gone from the token by now.
      EXPECT_NE(out.find(std::string("in '") + c.source + "'"), std::string::npos) << out;
    }
  }
}

TEST_F(LexTest, DottedNamesInQb) {
  setDialect(CFG_LANG_QB);
  open("a.b.c x. y");
  EXPECT_STREQ(lexTokenText(), "a.b.c");
  // dotPos is the place of the first dot, counted from 0. In QB a trailing dot belongs to the name
  // as well, while ZQ splits "a.b" into three tokens.
  EXPECT_EQ(lexCurToken()->dotPos, 1);
  lexAdvance(0);
  EXPECT_STREQ(lexTokenText(), "x.");
  setDialect(CFG_LANG_ZQ);
  open("a.b");
  EXPECT_EQ(dump(), "a|.|b");
}

TEST_F(LexTest, NoDottedNameAfterUdtVariableOrNamespace) {
  setDialect(CFG_LANG_QB);
  open("v.f ns.x w.f");
  // The symbols are added after open(), which starts a new table, and before the first token is
  // read, because the lexer looks a name up while deciding whether the dot belongs to it. "w" is
  // unknown and keeps its dot. The lower-case source finds the upper-case names.
  Symbol* udt = symUdtBegin(symCurrentList(), nullptr, nullptr, "T", nullptr, false, 0, false, 0, 0);
  ASSERT_NE(udt, nullptr);
  symUdtAddField(udt, "F", 0, nullptr, DT_INTEGER, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  ASSERT_NE(symAddVariable("V", nullptr, DT_STRUCT, udt, 0, 0, nullptr, 0, 0), nullptr);
  ASSERT_NE(symAddNamespaceSymbol("NS", nullptr), nullptr);
  EXPECT_EQ(dump(), "v|.|f|ns|.|x|w.f");
}

TEST_F(LexTest, PreprocessOnlyOutput) {
  struct Case {
    const char* source;
    int32_t escape;
    const char* output;
  };
  // Runs of blanks shrink to one, comments vanish, and the empty line and the comment line
  // together leave one empty line. Doubled quotes and number suffixes are written as in the
  // source. With the escape option on, a plain literal gets "!" in front so that its meaning is
  // explicit, while one marked "$" stays as it is.
  const Case cases[] = {
      {"  a   b ' comment\n\n' only a comment\nc \"x\"\"y\"\n", 0, " a b\n\nc \"x\"\"y\"\n"},
      {"p \"q\" $\"r\"", -1, "p !\"q\" $\"r\"\n"},
      {"a$ = 1& + b% + 2UL + 1.5! + &HFF%", 0, "a$ = 1& + b% + 2UL + 1.5! + &HFF%\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    cfgEnv.optionEscape = c.escape;
    open(c.source);
    std::string out = tempPath("out.pp.bas");
    int32_t fnum = zq_FileFree();
    ASSERT_EQ(zq_FileOpen(zq_StrAllocTempDescZ(out.c_str()), ZQ_FILE_MODE_OUTPUT, ZQ_FILE_ACCESS_ANY, 0, fnum, 0), 0);
    // A file number other than 0 makes the lexer write out what it reads, so it is set before the
    // first token is fetched. It returns to 0 before the file is closed, so that nothing is
    // written to a closed number.
    cfgEnv.ppFileNumber = fnum;
    // As the parser does: a comment token is consumed, the rest of its line skipped.
    for (TokenId id = lexPeekTokenId(0); id != TK_EOF; id = lexAdvance(0)) {
      if (id == TK_COMMENT) {
        lexAdvance(LEXCHECK_NOLINECONT | LEXCHECK_NODEFINE | LEXCHECK_RAWTEXT | LEXCHECK_NOMULTICOMMENT);
        lexSkipRestOfLine();
      }
      if (lexPeekTokenId(0) == TK_EOF)
        break;
    }
    lexAdvance(0);
    cfgEnv.ppFileNumber = 0;
    zq_FileClose(fnum);
    FILE* f = fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string written;
    for (int ch; (ch = fgetc(f)) != EOF;)
      written += static_cast<char>(ch);
    fclose(f);
    remove(out.c_str());
    EXPECT_EQ(written, c.output);
  }
}

// The expander's side of the macro hook: the replacement goes in front of
// what is still to be read, and the character held after the name is read again.
int pushReplacement(Symbol* sym, Symbol*) {
  // Returning 0 tells the lexer to keep the name as it is; -1 says that replacement text is
  // waiting. For "FOO* 3" the five characters "1 + 2" are read first, then the "*" that had been
  // held.
  if (std::string(sym->name) != "FOO")
    return 0;
  LexContext* ctx = lexContext();
  gbufAssign(&ctx->macroText, "1 + 2");
  ctx->macroPos = gbufText(&ctx->macroText);
  ctx->macroPending = 5;
  ctx->char0 = -1;
  return -1;
}

TEST_F(LexTest, MacroHookReplacesName) {
  open("x = FOO* 3\nFOO");
  Symbol* define = symNew(SYM_NEW_HASHED, nullptr, symCurrentList(), nullptr, SYM_DEFINE, "FOO", nullptr,
                          DT_NOTYPE, nullptr, 0, 0);
  ASSERT_NE(define, nullptr);
  lexHooks.ppMacroExpand = pushReplacement;
  // LEXCHECK_NODEFINE bypasses the hook, so FOO stays a name although it is defined.
  EXPECT_EQ(dump(LEXCHECK_NODEFINE), "x|=|FOO|*|3:8|<eol>|FOO");
  open("x = FOO* 3\nFOO");
  ASSERT_NE(symNew(SYM_NEW_HASHED, nullptr, symCurrentList(), nullptr, SYM_DEFINE, "FOO", nullptr, DT_NOTYPE,
                   nullptr, 0, 0),
            nullptr);
  lexHooks.ppMacroExpand = pushReplacement;
  lexAdvance(0);
  lexAdvance(0);
  // The first token of the replacement takes over the spacing of the name: there was a blank
  // before FOO, so the "1" counts as spaced.
  EXPECT_EQ(lexCurToken()->afterSpace, -1);
  EXPECT_EQ(dump(), "1:8|+|2:8|*|3:8|<eol>|1:8|+|2:8");
  EXPECT_EQ(lexContext()->lineNum, 2);
}

TEST_F(LexTest, LineTextMarksMacroExpansion) {
  // Line text is recorded only with this option on, so it is set before the source is opened and
  // cleared again below.
  cfgSetOption(CFG_OPT_DEBUGINFO, -1);
  open("a b\n");
  EXPECT_STREQ(lexTokenText(), "a");
  // What the macro expander does: text pushed, the held character fetched again.
  LexContext* ctx = lexContext();
  gbufAssign(&ctx->macroText, "XY");
  ctx->macroPos = gbufText(&ctx->macroText);
  ctx->macroPending = 2;
  ctx->char0 = -1;
  lexAdvance(0);
  EXPECT_STREQ(lexTokenText(), "XY");
  lexAdvance(0);
  EXPECT_STREQ(lexTokenText(), "b");
  lexAdvance(0);
  cfgSetOption(CFG_OPT_DEBUGINFO, 0);
  EXPECT_STREQ(gbufText(&ctx->lineText), "a  [Macro Expansion: XY ]  b");
}

}  // namespace
