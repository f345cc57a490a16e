/*
 * Feeds short sources with file statements such as OPEN, CLOSE, SEEK, PUT, GET and NAME to the
 * parser and checks two outcomes: the exact diagnostic text, and the runtime procedure the
 * statement was turned into. A source goes through parse(), which closes the previous one, sets
 * the dialect, installs the handlers and hands back what was printed, so an empty string means the
 * source was accepted in silence. usedOf() reads use flags from the symbols that the last parse
 * left behind, so it has to run after parse() and before the next parse() or TearDown() closes
 * that source.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "base/cfg.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "symbols/sym.h"
#include "test_support.h"

namespace {

constexpr int32_t ZQ = CFG_LANG_ZQ, QB = CFG_LANG_QB;

// Parses a source with the statement, built-in and file parsers installed,
// as the module compile does, and returns the printed diagnostics.
class FileStmtTest : public ::testing::Test {
 protected:
  // Closes the last source of a test; parse() closes just the one before its own.
  void TearDown() override { stop(); }

  std::string parse(const std::string& source, int32_t lang) {
    // A table test calls parse() many times within one test, so the previous source has to be
    // closed before options and handlers are set again.
    stop();
    setParseTestOptions(lang);
    // Assigned after setParseTestOptions() so that this value is the one in force: -1 (on) for QB,
    // 0 for the other dialects.
    cfgEnv.optionGosub = lang == QB ? -1 : 0;
    parseExprInstallHandlers();
    parseDeclInstall();
    parseProcInstall();
    parseFlowInstallHandlers();
    parseTypeInstall();
    parseBuiltinInstall();
    parseFileInstall();

    // A failure to write the file comes back as text. It matches no expected diagnostics, so the
    // comparison in the caller fails and shows the reason.
    if (!source_.open(testTempPath("parse_file_test", "source.bas"), source)) return "cannot write the source";
    return parseCapturingStdout();
  }

  void stop() { source_.close(); }

  // EXPECT_EQ lets the remaining rows run after a mismatch. Since the rows share one source line
  // of the test, the trace is what tells which of them failed.
  void check(const DiagCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].source);
      EXPECT_EQ(parse(cases[i].source, cases[i].lang), cases[i].diagnostics);
    }
  }

  // Which of the given runtime procedures the parsed code uses, in the
  // order given.
  static std::string usedOf(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
      // A procedure without a symbol counts as unused, just like one whose symbol exists but was
      // not queued. With two names in use the result is joined by a blank, as in "zq_FileOpen
      // zq_FileClose".
      Symbol* proc = symLookupByNameAndClass(symGlobalNamespace(), name, SYM_PROC, false, true);
      if (proc && (proc->stats & SYM_STATS_QUEUED)) out += (out.empty() ? "" : " ") + name;
    }
    return out;
  }

  ParseSource source_;
};

TEST_F(FileStmtTest, OpenForms) {
  const DiagCase cases[] = {
      {"dim f as string, e as string, r as long\n"
       "open f for input as #1\nopen f for output encoding e as #1\nopen f as #2 len = 128\n"
       "open f for append access read write lock read as #3\nopen cons for input as #1\n"
       "open pipe \"ls\" for input as #1\nopen err for output as #9\nopen \"O\", #1, f\nopen \"R\", 1, f, 64\n"
       "r = open(f, for input, as #1)\nr = open(f for input as #1)\nr = open(\"I\", 1, f)\n",
       ZQ, ""},
      // A declared name spelled like a device is an ordinary file name.
      {"dim cons as string\nopen cons for input as #1\n", ZQ, ""},
      {"open \"SCRN\" for output as #1\n", QB, ""},
      {"dim f as string\nopen f for binary encoding \"utf8\" as #1\n", ZQ,
       "t.bas(2) error 5: Expected 'AS', found 'encoding' in 'open f for binary encoding \"utf8\" as #1'\n"},
      {"dim f as string\nopen f as #2 len 128\n", ZQ,
       "t.bas(2) error 10: Expected '=' in 'open f as #2 len 128'\n"},
      {"dim f as string\nopen f for input as\n", ZQ,
       "t.bas(2) error 327: Expected file number expression in 'open f for input as'\n"},
      // Without a comma after the mode text, OPEN takes the long form.
      {"dim f as string\nopen \"O\" #1, f\n", ZQ,
       "t.bas(2) error 5: Expected 'AS', found '#' in 'open \"O\" #1, f'\n"},
  };
  check(cases, std::size(cases));
}

// An unknown mode after FOR is no OPEN statement at all, reported by the
// statement loop rather than by OPEN.
TEST_F(FileStmtTest, UnknownModeIsNotAnOpen) {
  std::string out = parse("dim f as string\nopen f for reading as #1\n", ZQ);
  // The wording is left open here: something must be printed, but not error 5, the number OPEN
  // gives for a missing AS. The colon in the search text keeps a number such as 58 from matching.
  EXPECT_NE(out, "");
  EXPECT_EQ(out.find("error 5:"), std::string::npos);
}

// Several rows mark the edge of a form accepted in the first row. CLOSE takes a list as a
// statement but one number as a function; PUT may leave its position empty, whereas CLOSE may not
// leave a number empty; the byte count of GET may be an INTEGER but not a SHORT.
TEST_F(FileStmtTest, OtherFileStatements) {
  const DiagCase cases[] = {
      {"dim p as longint, s as string, buf as long, n as long, arr(3) as long, br as integer\n"
       "close\nclose #1, #2\nseek #1, p\nlock #1, 10 to 20\nunlock #1, 5\n"
       "put #1, , buf, n\nput #1, 3, arr()\nget #1, , buf, , br\nget #1, , arr(), , br\n"
       "name s as s + \"x\"\nname s, \"y\"\nn = name(s, \"z\")\nn = seek(1)\nn = close()\n"
       "s = input$(5, #2)\ns = input(5)\nn = put(#1, , buf)\nn = get(#1, 1, buf)\n",
       ZQ, ""},
      {"close 1, , 3\n", ZQ, "t.bas(1) error 327: Expected file number expression, found ',' in 'close 1, , 3'\n"},
      {"dim r as long\nr = close(#1, #2)\n", ZQ,
       "t.bas(2) error 7: Expected ')', found ',' in 'r = close(#1, #2)'\n"},
      {"seek #1 5\n", ZQ, "t.bas(1) error 16: Expected ',' in 'seek #1 5'\n"},
      {"put #1, , 5\n", ZQ, "t.bas(1) error 14: Expected identifier in 'put #1, , 5'\n"},
      {"dim s as string\nput #1, , s, 10\n", ZQ,
       "t.bas(2) error 277: Elements must be empty for strings and arrays in 'put #1, , s, 10'\n"},
      {"dim s(3) as string\nget #1, , s()\n", ZQ, "t.bas(2) error 24: Invalid data types, before '(' in 'get #1, , s()'\n"},
      {"dim x as long, br as short\nget #1, , x, , br\n", ZQ,
       "t.bas(2) error 24: Invalid data types in 'get #1, , x, , br'\n"},
      {"get #1, , \n", ZQ, "t.bas(1) error 14: Expected identifier in 'get #1, ,'\n"},
      {"dim a as string, b as string\nname a b\n", ZQ, "t.bas(2) error 5: Expected 'AS', found 'b' in 'name a b'\n"},
      {"dim s as string\ns = input(5 #1)\n", ZQ, "t.bas(2) error 7: Expected ')', found '#' in 's = input(5 #1)'\n"},
      // Records whose contents are addresses still go out, with a warning.
      {"type T\n  s as string\nend type\ndim t as T, p as long ptr\nput #1, , t\nget #1, , p\n", ZQ,
       "t.bas(5) warning 10(1): UDT with pointer, var-len string, or var-len array fields, at parameter 3\n"
       "t.bas(6) warning 29(1): Passing Pointer, at parameter 3\n"},
  };
  check(cases, std::size(cases));
}

// The builders pick the procedure by device, by the width of a position
// and by the kind of the operand.
TEST_F(FileStmtTest, StatementsCallTheMatchingProcedure) {
  struct Case {
    const char* source;
    const char* calls;
  };
  // An omitted position selects the wide variant: "put #1, , s" expects zq_FilePutStrLarge, while
  // a position declared as LONG leads to zq_FilePutStr. That is why many rows declare p just to
  // fix its width.
  const Case cases[] = {
      {"open \"f\" for input as #1", "zq_FileOpen"},
      {"open \"f\" for output encoding \"utf8\" as #1", "zq_FileOpenEncod"},
      {"open cons for input as #1", "zq_FileOpenCons"},
      {"open err for output as #9", "zq_FileOpenErr"},
      {"open pipe \"ls\" for input as #1", "zq_FileOpenPipe"},
      {"open \"O\", #1, \"f\"", "zq_FileOpenShort"},
      {"close", "zq_FileCloseAll"},
      {"close #1, #2", "zq_FileClose"},
      {"dim p as long\nseek #1, p", "zq_FileSeek"},
      {"dim p as longint\nseek #1, p", "zq_FileSeekLarge"},
      {"dim a as long, b as long\nlock #1, a to b", "zq_FileLock"},
      // An INTEGER literal is as wide as a pointer: 8 bytes here.
      {"lock #1, 10 to 20", "zq_FileLockLarge"},
      {"dim e as longint\nunlock #1, 1 to e", "zq_FileUnlockLarge"},
      {"dim x as double, p as long\nput #1, p, x", "zq_FilePut"},
      {"dim x as double, p as longint\nput #1, p, x", "zq_FilePutLarge"},
      {"dim s as string, p as long\nput #1, p, s", "zq_FilePutStr"},
      {"dim s as string\nput #1, , s", "zq_FilePutStrLarge"},
      {"dim a(3) as long, p as long\nput #1, p, a()", "zq_FilePutArray"},
      {"dim s as string, p as long\nget #1, p, s", "zq_FileGetStr"},
      {"dim w as wstring * 10, p as long\nget #1, p, w", "zq_FileGetWstr"},
      {"dim x as long, br as integer, p as long\nget #1, p, x, , br", "zq_FileGetIOB"},
      {"dim a(3) as long, p as longint, br as uinteger\nget #1, p, a(), , br", "zq_FileGetArrayLargeIOB"},
      {"dim s as string\ns = input(3, #1)", "zq_FileStrInput"},
      {"dim w as wstring * 10\nw = winput(3)", "zq_FileWstrInput"},
      {"dim n as longint\nn = seek(1)", "zq_FileTell"},
      {"name \"a\" as \"b\"", "zq_rename"},
  };
  // Gathering the names of the whole table lets a row prove a negative too: "close #1, #2" must
  // give zq_FileClose alone, so a stray zq_FileCloseAll would show up. This needs a different
  // procedure in each row, because a name listed twice would be reported twice and the comparison
  // would fail.
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.calls);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(parse(std::string(c.source) + "\n", ZQ), "");
    EXPECT_EQ(usedOf(names), c.calls);
  }
}

}  // namespace
