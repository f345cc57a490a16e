/*
 * Feeds short BASIC sources to the compiler's parser and compares what it prints with exact
 * expected text. Table-driven tests hand their rows to the fixture, which starts the parser afresh
 * for each row and picks the dialect the row names. Other tests parse a source that should pass,
 * then look in the symbol table or the global `ast` for folded constants and DATA tables. A test
 * must call start() before parse(), and read symbols before the next start() or the teardown
 * closes the source.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "test_support.h"

namespace {

constexpr int32_t ZQ = CFG_LANG_ZQ, LITE = CFG_LANG_ZQLITE, QB = CFG_LANG_QB;

// Parses a source with the statement, flow and built-in parsers installed,
// as the module compile does, and collects the printed diagnostics.
class BuiltinTest : public ::testing::Test {
 protected:
  // A fatal assertion leaves the test body early, but this still runs, so the source is closed on
  // that path too.
  void TearDown() override { stop(); }

  // Closes the previous source first, because the table loops call this once per row with no
  // teardown in between. A failed open is a fatal failure, but ASSERT_TRUE returns from start()
  // alone, not from the test that called it.
  void start(const std::string& source, int32_t lang = ZQ) {
    stop();
    setParseTestOptions(lang);
    // Set after setParseTestOptions(), so this value is the one that stands. The GOSUB rows depend
    // on it: a plain `gosub x` is error 278 in LITE, while QB accepts it until OPTION NOGOSUB
    // turns it off.
    cfgEnv.optionGosub = lang == QB ? -1 : 0;
    parseExprInstallHandlers();
    parseDeclInstall();
    parseProcInstall();
    parseFlowInstallHandlers();
    parseTypeInstall();
    parseBuiltinInstall();

    // Diagnostics name the file t.bas although it is stored as source.bas, so the expected texts
    // do not depend on the temporary path.
    ASSERT_TRUE(source_.open(testTempPath("parse_builtin_test", "source.bas"), source));
  }

  void stop() { source_.close(); }

  std::string parse() {
    return parseCapturingStdout();
  }

  // Compares the whole output of a row, so an extra, missing or reworded message fails it.
  // EXPECT_EQ lets the remaining rows run after a failure, and the trace tells which source
  // failed.
  void checkDiagnostics(const DiagCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].source);
      start(cases[i].source, cases[i].lang);
      EXPECT_EQ(parse(), cases[i].diagnostics);
    }
  }

  // The name is given as the symbol table holds it, in upper case: `const c` is looked up as "C".
  // Callers check for null before reading the value.
  static Symbol* constant(const char* name) {
    return symLookupByNameAndClass(symGlobalNamespace(), name, SYM_CONST, false, true);
  }

  ParseSource source_;
};

// The dialect decides the layout of a message as well as what is allowed. ZQ rows end with the
// source line in quotes, while LITE and QB rows print the line below the message with a caret
// under the offending token: in `on error gosub h` the caret sits under column 10, where `gosub`
// begins. The same word can also change meaning: RETURN at module level is error 53 in ZQ but
// passes in LITE once OPTION GOSUB is on.
TEST_F(BuiltinTest, JumpAndErrorStatementErrors) {
  const DiagCase cases[] = {
      {"goto later\nlater:\nresume next\n", LITE, ""},
      {"gosub x\nx:\n", ZQ, "t.bas(1) error 146: Only valid in -lang zqlite or qb, found 'gosub' in 'gosub x'\n"},
      {"gosub x\nx:\n", LITE,
       "t.bas(1) error 278: GOSUB disabled, use 'OPTION GOSUB' to enable, found 'gosub'\ngosub x\n^\n"},
      {"option gosub\ngosub x\nx:\nreturn\n", LITE, ""},
      {"gosub x\nx:\nreturn x\n", QB, ""},
      {"option nogosub\ngosub x\nx:\n", QB,
       "t.bas(2) error 278: GOSUB disabled, use 'OPTION GOSUB' to enable, found 'gosub'\ngosub x\n^\n"},
      {"resume\n", ZQ,
       "t.bas(1) error 146: Only valid in -lang deprecated or zqlite or qb, found 'resume' in 'resume'\n"},
      {"return\n", ZQ,
       "t.bas(1) error 53: Illegal outside a CONSTRUCTOR, DESTRUCTOR, FUNCTION, OPERATOR, PROPERTY or SUB block, "
       "found 'return' in 'return'\n"},
      {"on local error goto h\nh:\n", ZQ, "t.bas(1) error 17: Syntax error, before 'error' in 'on local error goto h'\n"},
      {"on error gosub h\nh:\n", QB, "t.bas(1) error 17: Syntax error, found 'gosub'\non error gosub h\n         ^\n"},
      {"on error goto 0\non error goto h\nh:\n", ZQ, ""},
      {"dim k as integer\non k print\n", ZQ, "t.bas(2) error 17: Syntax error, found 'print' in 'on k print'\n"},
      {"goto +\n", ZQ, "t.bas(1) error 14: Expected identifier, found '+' in 'goto +'\n"},
      {"err 5\n", ZQ, "t.bas(1) error 10: Expected '=' in 'err 5'\n"},
      {"err => 5\ndim e as integer = err()\n", ZQ, ""},
      {"dim s as string\non s goto a\na:\n", ZQ, "t.bas(2) error 20: Type mismatch, before 'goto' in 'on s goto a'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// Builds the labels l0 to l64, which is 65 of them, so the list runs one past the limit and the
// error names l64. The labels are also defined below the statement, which keeps undefined-label
// messages out of the result.
TEST_F(BuiltinTest, OnGotoTakesAtMost64Labels) {
  std::string labels, lines;
  for (int i = 0; i < 65; i++) {
    labels += (i ? ", l" : "l") + std::to_string(i);
    lines += "l" + std::to_string(i) + ":\n";
  }
  start("dim k as integer\non k goto " + labels + "\n" + lines);
  EXPECT_EQ(parse(), "t.bas(2) error 287: Too many labels, found 'l64' in 'on k goto " + labels + "'\n");
}

// The SWAP rows show which operands may pair up: STRING with ZSTRING is accepted, STRING with
// WSTRING is a type mismatch, and a constant is refused at the comma, before the second operand is
// read.
TEST_F(BuiltinTest, ArrayBuiltinErrors) {
  const DiagCase cases[] = {
      // The bad item is reported and the items after it are still erased.
      {"dim a() as integer\ndim n as integer\ndim b(2) as integer\nerase n, a, b\n", ZQ,
       "t.bas(4) error 63: Expected array, found ',' in 'erase n, a, b'\n"},
      {"dim n as integer\nprint ubound(n)\n", ZQ, "t.bas(2) error 63: Expected array, before ')' in 'print ubound(n)'\n"},
      {"dim a(2) as integer\nprint lbound(a, 1\n", ZQ, "t.bas(2) error 7: Expected ')' in 'print lbound(a, 1'\n"},
      {"dim s as string\ndim w as wstring * 4\nswap s, w\n", ZQ, "t.bas(3) error 20: Type mismatch in 'swap s, w'\n"},
      {"dim s as string\ndim z as zstring * 4\nswap s, z\n", ZQ, ""},
      {"dim a as integer\nswap a\n", ZQ, "t.bas(2) error 16: Expected ',' in 'swap a'\n"},
      {"const c = 1\ndim a as integer\nswap c, a\n", ZQ, "t.bas(3) error 24: Invalid data types, found ',' in 'swap c, a'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// The PEEK and POKE rows fix what may serve as an address: a STRING or a LONG is refused with
// error 24, while a DOUBLE is accepted. ANY is refused as the type to read, and a field access
// after `peek(integer, p)` fails because INTEGER has no members.
TEST_F(BuiltinTest, MathAndMemoryBuiltinErrors) {
  const DiagCase cases[] = {
      {"print sin(\"x\")\n", ZQ, "t.bas(1) error 24: Invalid data types in 'print sin(\"x\")'\n"},
      {"print abs 3\n", ZQ, "t.bas(1) error 6: Expected '(' in 'print abs 3'\n"},
      {"print atan2(1 2)\n", ZQ, "t.bas(1) error 16: Expected ',' in 'print atan2(1 2)'\n"},
      {"print len(\"abc\"\n", ZQ, "t.bas(1) error 7: Expected ')' in 'print len(\"abc\"'\n"},
      {"dim c as integer\nprint iif(c, 1)\n", ZQ, "t.bas(2) error 16: Expected ',', found ')' in 'print iif(c, 1)'\n"},
      {"dim s as string\nprint peek(s)\n", ZQ, "t.bas(2) error 24: Invalid data types in 'print peek(s)'\n"},
      {"dim p as any ptr\nprint peek(any, p)\n", ZQ,
       "t.bas(2) error 24: Invalid data types, before ',' in 'print peek(any, p)'\n"},
      {"dim k as long\nprint peek(k)\n", ZQ, "t.bas(2) error 24: Invalid data types in 'print peek(k)'\n"},
      {"dim p as any ptr\nprint peek(integer, p).x\n", ZQ,
       "t.bas(2) error 265: Symbol not a CLASS, ENUM, TYPE or UNION type, before '.' in 'print peek(integer, p).x'\n"},
      {"dim s as string\npoke s, 1\n", ZQ, "t.bas(2) error 24: Invalid data types in 'poke s, 1'\n"},
      {"dim d as double\npoke d, 1\nprint peek(short, d)\n", ZQ, ""},
  };
  checkDiagnostics(cases, std::size(cases));
}

// The token a message names shows how far parsing got. In `instr("a" "b")` it is ')', so both
// literals had been taken before the comma was missed.
TEST_F(BuiltinTest, StringBuiltinErrors) {
  const DiagCase cases[] = {
      {"dim s as string\nprint mid(s 1)\n", ZQ, "t.bas(2) error 16: Expected ',' in 'print mid(s 1)'\n"},
      {"print instr(\"a\" \"b\")\n", ZQ, "t.bas(1) error 16: Expected ',', found ')' in 'print instr(\"a\" \"b\")'\n"},
      {"print chr 65\n", ZQ, "t.bas(1) error 6: Expected '(' in 'print chr 65'\n"},
      {"dim s as string\nprint lcase(s\n", ZQ, "t.bas(2) error 7: Expected ')' in 'print lcase(s'\n"},
      {"print string$(3, 65); trim(\"x\", any \" \"); instr(\"ab\", any \"b\"); instrrev(\"ab\", \"b\")\n", ZQ, ""},
  };
  checkDiagnostics(cases, std::size(cases));
}

// Positions count from 1, so asc("abc", 2) is 98, the code of b. A position outside the text, such
// as 3 or -1 for "ab", folds to 0 without a message. CHR keeps the low byte, so chr(300) yields
// 300 - 256 = 44. In chr(65, 10) position 2 still finds 10, although that character is stored as a
// longer escape sequence.
TEST_F(BuiltinTest, AscOfLiteralsFoldsToItsCode) {
  struct Case {
    const char* source;
    int64_t value;
  };
  const Case cases[] = {
      {"const c = asc(\"A\")\n", 65},           {"const c = asc(\"abc\", 2)\n", 98},
      {"const c = asc(\"\")\n", 0},             {"const c = asc(\"ab\", 3)\n", 0},
      {"const c = asc(\"ab\", -1)\n", 0},       {"const c = asc(chr(200))\n", 200},
      {"const c = asc(chr(300))\n", 44},       {"const c = asc(chr(65, 10), 2)\n", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parse(), "");
    Symbol* con = constant("C");
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(dtypeBasePtr(con->dtype), DT_ULONG);
    EXPECT_EQ(con->con.value.i, c.value);
  }
}

// Codes 32 to 127 in these rows are stored as plain bytes. The others become an escape: the byte
// 0x1b, a byte with the number of digits, then the code in octal. Thus 10 is stored with count 2
// and digits 12, and 200 with count 3 and digits 310.
TEST_F(BuiltinTest, ChrOfNonzeroConstantsFoldsToALiteral) {
  struct Case {
    const char* source;
    const char* text;  // the literal in its escape form
  };
  // The expected literals are split after a hex escape because C++ would otherwise take the digits
  // that follow as part of it: \x02 and 12 must not merge into \x0212.
  const Case cases[] = {
      {"const s = chr(65, 66)\n", "AB"},
      {"const s = chr$(32, 127)\n", " \x7f"},
      {"const s = chr(10)\n", "\x1b\x02" "12"},
      {"const s = chr(300)\n", ","},
      {"const s = chr(200)\n", "\x1b\x03" "310"},
      {"const s = chr(1, 2 + 1)\n", "\x1b\x01" "1\x1b\x01" "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parse(), "");
    Symbol* con = constant("S");
    ASSERT_NE(con, nullptr);
    ASSERT_NE(con->con.value.lit, nullptr);
    // The comparison stops at the first zero byte. No row produces one, so it covers the whole
    // text.
    EXPECT_STREQ(static_cast<const char*>(con->con.value.lit->var.litText), c.text);
  }
}

// A zero code, a variable code or a variable position goes to the runtime.
TEST_F(BuiltinTest, ChrAndAscOtherwiseCallTheRuntime) {
  // CONST needs a value at compile time, so "Expected constant" is the visible sign that a call
  // was not folded. chr(512) belongs with the zero codes, since the low byte of 512 is 0.
  const DiagCase cases[] = {
      {"const s = chr(0)\n", ZQ, "t.bas(1) error 11: Expected constant, s in 'const s = chr(0)'\n"},
      {"const s = chr(65, 0)\n", ZQ, "t.bas(1) error 11: Expected constant, s in 'const s = chr(65, 0)'\n"},
      {"const s = chr(512)\n", ZQ, "t.bas(1) error 11: Expected constant, s in 'const s = chr(512)'\n"},
      {"dim n as integer\nconst s = chr(n)\n", ZQ, "t.bas(2) error 11: Expected constant, s in 'const s = chr(n)'\n"},
      {"dim i as integer\nconst c = asc(\"ab\", i)\n", ZQ,
       "t.bas(2) error 11: Expected constant, c in 'const c = asc(\"ab\", i)'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// The width in angle brackets is checked before the closing '>' is demanded: `cint<12>` stops at
// the '>' with error 310, while `cint<16(x)` gets past the size and misses the bracket. Strings
// convert to numbers, but a TYPE value does not.
TEST_F(BuiltinTest, ConversionErrors) {
  const DiagCase cases[] = {
      {"dim x as double\nprint cint<16>(x); cuint<64>(x); cint(x)\n", ZQ, ""},
      {"dim x as double\nprint cint<12>(x)\n", ZQ, "t.bas(2) error 310: Invalid size, before '>' in 'print cint<12>(x)'\n"},
      {"dim x as double\nprint cint<16(x)\n", ZQ, "t.bas(2) error 309: Expected '>', before '(' in 'print cint<16(x)'\n"},
      {"print clng()\n", ZQ, "t.bas(1) error 9: Expected expression, found ')' in 'print clng()'\n"},
      {"dim s as string\nprint cdbl(s); cint(\"7\")\n", ZQ, ""},
      {"type t\n  x as integer\nend type\ndim v as t\nprint cdbl(v)\n", ZQ,
       "t.bas(5) error 20: Type mismatch, before ')' in 'print cdbl(v)'\n"},
      {"print type(1, 2)\n", ZQ, "t.bas(1) error 71: Incomplete type, found '(' in 'print type(1, 2)'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// LSET and RSET take either '=' or ',' between the operands. A wrong target is reported at the
// comma, before the second operand is read; for `lset u, s` the refusal comes after both operands,
// so that message names no token.
TEST_F(BuiltinTest, MidLsetRsetErrors) {
  const DiagCase cases[] = {
      {"dim s as string\nmid(s, 2) = \"x\"\nlset s = \"y\"\nrset s, \"z\"\n", ZQ, ""},
      {"const c = \"abc\"\nmid(c, 1) = \"x\"\n", ZQ, "t.bas(2) error 119: Cannot modify a constant, before ',' in 'mid(c, 1) = \"x\"'\n"},
      {"dim s as string\nmid(s, 1) \"x\"\n", ZQ, "t.bas(2) error 10: Expected '=', found 'x' in 'mid(s, 1) \"x\"'\n"},
      {"dim n as integer\nlset n, \"s\"\n", ZQ, "t.bas(2) error 24: Invalid data types, found ',' in 'lset n, \"s\"'\n"},
      {"type T : a as integer : end type\ndim u as T, v as T\nrset u, v\n", ZQ,
       "t.bas(3) error 24: Invalid data types, found ',' in 'rset u, v'\n"},
      {"type T : a as integer : end type\ndim u as T\ndim s as string\nlset u, s\n", ZQ,
       "t.bas(4) error 24: Invalid data types in 'lset u, s'\n"},
      {"dim s as string\nlset s \"x\"\n", ZQ, "t.bas(2) error 16: Expected ',', found 'x' in 'lset s \"x\"'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// The first character is the lowest byte, so "ABCD" (codes 41 to 44 hex) folds to 0x44434241. The
// result keeps the sign of its type: two bytes of 255 make the SHORT -1. A width such as `cvi<16>`
// replaces the default INTEGER result, here with SHORT.
TEST_F(BuiltinTest, CvxOfALongEnoughLiteralFolds) {
  struct Case {
    const char* source;
    Dtype dtype;
    int64_t value;
  };
  const Case cases[] = {
      {"const c = cvl(\"ABCD\")\n", DT_LONG, 0x44434241},
      {"const c = cvshort(chr(255, 255))\n", DT_SHORT, -1},
      {"const c = cvi(\"ABCDEFGH\")\n", DT_INTEGER, 0x4847464544434241},
      {"const c = cvi<16>(\"AB\")\n", DT_SHORT, 0x4241},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parse(), "");
    Symbol* con = constant("C");
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(dtypeBasePtr(con->dtype), c.dtype);
    EXPECT_EQ(con->con.value.i, c.value);
  }
}

// A literal shorter than the result is not folded: "AB" has two bytes where CVL needs four. CVD is
// not folded even with its full eight bytes, so CONST refuses both.
TEST_F(BuiltinTest, CvxAndMkxErrors) {
  const DiagCase cases[] = {
      {"const c = cvl(\"AB\")\n", ZQ, "t.bas(1) error 11: Expected constant, c in 'const c = cvl(\"AB\")'\n"},
      {"const c = cvd(\"12345678\")\n", ZQ, "t.bas(1) error 11: Expected constant, c in 'const c = cvd(\"12345678\")'\n"},
      {"dim s as string\nprint cvi<8>(s)\n", ZQ, "t.bas(2) error 310: Invalid size, before '>' in 'print cvi<8>(s)'\n"},
      {"dim s as string\nprint cvi<32(s)\n", ZQ, "t.bas(2) error 309: Expected '>', before '(' in 'print cvi<32(s)'\n"},
      {"dim n as integer\nprint mki<8>(n); mki$(n)\n", ZQ,
       "t.bas(2) error 310: Invalid size, before '>' in 'print mki<8>(n); mki$(n)'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// `color (1, 2)` and `color (1), 2` both pass, so an opening parenthesis may start either the
// whole argument list or just a bracketed first argument. A comma at the end of `color 1,` still
// demands a second expression.
TEST_F(BuiltinTest, ConsoleStatementErrors) {
  const DiagCase cases[] = {
      {"view print\nview print 5 to 20\nwidth 80\nwidth , 50\nwidth \"LPT1:\", 132\nwidth lprint 132\n", ZQ, ""},
      {"color , 2\ncolor 1\ncolor (1, 2)\ncolor (1), 2\ndim s as long = screen(1, 1) + screen() + width()\n", ZQ, ""},
      {"view print 5 20\n", ZQ, "t.bas(1) error 17: Syntax error in 'view print 5 20'\n"},
      {"width #\n", ZQ, "t.bas(1) error 327: Expected file number expression in 'width #'\n"},
      {"color 1,\n", ZQ, "t.bas(1) error 9: Expected expression in 'color 1,'\n"},
      {"dim c as long = screen(1 1)\n", ZQ, "t.bas(1) error 16: Expected ',' in 'dim c as long = screen(1 1)'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// The dialects differ in opposite ways: ZQ allows DATA inside a procedure but refuses it without
// items, while QB accepts a bare DATA and refuses one inside a SUB. RESTORE may name a label
// defined further down.
TEST_F(BuiltinTest, DataReadRestoreErrors) {
  const DiagCase cases[] = {
      // The bad item is reported; the others are still stored.
      {"dim a as integer\ndata 1, a, 2\n", ZQ, "t.bas(2) error 11: Expected constant, found ',' in 'data 1, a, 2'\n"},
      {"data\n", ZQ, "t.bas(1) error 9: Expected expression in 'data'\n"},
      {"data\n", QB, ""},
      {"sub s\ndata 1\nend sub\n", QB, "t.bas(2) error 61: Illegal inside functions, found 'data'\ndata 1\n^\n"},
      {"sub s\ndata 1\nend sub\n", ZQ, ""},
      {"type T : a as integer : end type\ndim t as T\nread t\n", ZQ, "t.bas(3) error 24: Invalid data types in 'read t'\n"},
      {"read 1\n", ZQ, "t.bas(1) error 24: Invalid data types in 'read 1'\n"},
      {"restore here\nhere:\ndata 1\nrestore\n", ZQ, ""},
  };
  checkDiagnostics(cases, std::size(cases));
}

// Each DATA statement is one table of records in source order, closed by a
// link to the next table; the first table is where RESTORE starts.
TEST_F(BuiltinTest, DataTablesChainInSourceOrder) {
  // The label directly before the first DATA gives its table the name suffix X. The second DATA
  // has no label, so the last check requires that its name lacks the `_{zqdata}_` prefix.
  start("x:\ndata 1, \"ab\", 2.5\ndata 3\n");
  EXPECT_EQ(parse(), "");
  Symbol* first = ast.dataFirstTable;
  Symbol* last = ast.dataLastTable;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(first->name, "_{zqdata}_X");
  EXPECT_EQ(last->var.prevData, first);
  ASSERT_EQ(first->var.dimCount, 1);
  // The upper bound equals the number of items, 3 for the first table and 1 for the second.
  // Counted from 0, that leaves one more record for the closing link.
  EXPECT_EQ(first->var.dims[0].ubound, 3);
  EXPECT_EQ(last->var.dims[0].ubound, 1);
  EXPECT_NE(std::string(last->name).rfind("_{zqdata}_", 0), 0u);
}

// LINE INPUT into `*pz` needs a length after a comma, since a ZSTRING reached through a pointer
// carries no size of its own. A STRING target needs none.
TEST_F(BuiltinTest, InputStatementErrors) {
  const DiagCase cases[] = {
      {"dim a as integer, s as string\ninput a\ninput \"x\"; a\ninput \"x\", s\ninput ; a\ninput #1, a, s\n", ZQ, ""},
      {"dim a as integer\ninput #1 a\n", ZQ, "t.bas(2) error 16: Expected ',', found 'a' in 'input #1 a'\n"},
      {"dim a as integer\ninput \"p\" a\n", ZQ, "t.bas(2) error 326: Expected ',' or ';', found 'a' in 'input \"p\" a'\n"},
      {"dim a as integer, b as integer\ninput a, , b\n", ZQ, "t.bas(2) error 14: Expected identifier, found ',' in 'input a, , b'\n"},
      {"dim s as string, p as string\nline input s\nline input \"> \"; s\nline input p + \":\", s\nline input #2, s\n", ZQ, ""},
      {"dim s as string\nline input #2 s\n", ZQ, "t.bas(2) error 16: Expected ',', found 's' in 'line input #2 s'\n"},
      {"dim n as integer\nline input n\n", ZQ, "t.bas(2) error 24: Invalid data types in 'line input n'\n"},
      {"dim pz as zstring ptr\nline input *pz, 80\n", ZQ, ""},
      {"dim pz as zstring ptr\nline input *pz\n", ZQ, "t.bas(2) error 16: Expected ',' in 'line input *pz'\n"},
      {"type T : a as integer : end type\ndim t as T\ninput t\n", ZQ, "t.bas(3) error 24: Invalid data types in 'input t'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

}  // namespace
