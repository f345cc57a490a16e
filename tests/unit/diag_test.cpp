/*
 * Checks the exact text that the diagnostics print, and when they stay silent, without running a
 * real lexer or parser. Nearly every test uses one fixture: it points the diagnostic hooks at the
 * global `front` and at plain procedure records, captures stdout, and compares what each call
 * printed. A test changes `front` or an option, reports something, then reads the output. Reports
 * made through diagError are limited to one per statement, so tests advance `front.stmt` between
 * those that must print. Configuration, hooks and error count are global, so the fixture sets them
 * up and clears them around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "parse/parse.h"

namespace {

// A stand-in for the lexer and parser: test.bas, line 3 holds four blanks and
// "x = = 1", the current token is the second "=".
struct FakeFront {
  // Identity of the current statement. diagError prints at most once for a given value, so a test
  // that wants another message raises it first.
  int32_t stmt = 0;
  int32_t line = 3;
  const char* token = "=";
  // Kept separately from the text because the two are tested apart: the id can mark a token as
  // unprintable whatever its text is. 61 is the character code of "=".
  int32_t tokenId = 61;
};
// Global so that the hook lambdas, which capture nothing, can read it.
FakeFront front;

// The marker fits the untrimmed line only: four blanks, then "x = = 1" puts the second "=" at
// column 8, under the caret after eight blanks. The trimmed text is for the one-line message form,
// which prints no marker.
const char* fakeSourceLine(const char** marker, bool trim) {
  *marker = "        ^";
  return trim ? "x = = 1" : "    x = = 1";
}

// Procedures of the parameter-context tests are plain records here.
struct FakeProc {
  const char* name;
  // The attribute and status bits decide how a message names the procedure: by name, by signature,
  // or not at all.
  uint64_t attrib;
  uint64_t stats;
  // Zero-based, while messages count parameters from 1. A null entry is a parameter without a
  // name, for which the message leaves out the brackets.
  const char* params[3];
};

class DiagTest : public testing::Test {
 protected:
  // Defaults come first, since the dialect set after them would otherwise be overwritten.
  // Capturing starts last, and every test then begins with an empty output and a zero error count.
  void SetUp() override {
    cfgSetDefaults();
    cfgEnv.sourceName = "test.bas";
    setDialect(CFG_LANG_ZQ);
    front = FakeFront{};
    diagHooks = DiagHooks{};
    diagHooks.stmtCounter = [] { return front.stmt; };
    diagHooks.lineNumber = [] { return front.line; };
    diagHooks.tokenText = [] { return front.token; };
    diagHooks.tokenId = [] { return front.tokenId; };
    diagHooks.sourceLine = fakeSourceLine;
    diagHooks.procAttrib = [](const Symbol* s) { return proc(s)->attrib; };
    diagHooks.symStats = [](const Symbol* s) { return proc(s)->stats; };
    diagHooks.symName = [](const Symbol* s) { return proc(s)->name; };
    // The index is checked because the records hold just three names; anything outside 0 to 2
    // counts as unnamed.
    diagHooks.paramName = [](const Symbol* s, int32_t i) { return i >= 0 && i < 3 ? proc(s)->params[i] : nullptr; };
    diagHooks.procSignatureText = [](const Symbol*) { return "sub(as integer)"; };
    diagHooks.procFullSignatureText = [](const Symbol*) { return "T.constructor(as integer)"; };
    diagHooks.keywordName = [](int32_t id) { return id == 500 ? "MID" : ""; };
    diagInit();
    testing::internal::CaptureStdout();
  }
  // The capture must be ended here, as GoogleTest allows one stdout capture at a time and the next
  // SetUp starts another. The text left over is dropped.
  void TearDown() override {
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    diagEnd();
    diagHooks = DiagHooks{};
    cfgSetDefaults();
    cfgEnv.sourceName.clear();
    cfgEnv.dialectFeatures = cfgGetDialectMask(CFG_LANG_ZQ);
  }
  // The Symbol pointers in these tests really point to FakeProc records. That holds only while the
  // code under test passes them back to the hooks without reading them as symbols.
  static const FakeProc* proc(const Symbol* s) { return reinterpret_cast<const FakeProc*>(s); }
  static const Symbol* sym(const FakeProc& p) { return reinterpret_cast<const Symbol*>(&p); }
  // The option and the feature mask derived from it are separate settings, so both are changed
  // together to keep them in agreement.
  static void setDialect(int32_t lang) {
    cfgSetOption(CFG_OPT_LANG, lang);
    cfgEnv.dialectFeatures = cfgGetDialectMask(lang);
  }
  // What was printed since the last call.
  std::string output() {
    std::fflush(stdout);
    std::string text = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return text;
  }
};

TEST(MessageTables, TextsAndLevels) {
  struct Error {
    int32_t number;
    const char* text;
  };
  // Messages run from 1 to 331. The numbers just outside, 0 and 332, and a negative one must give
  // an empty string rather than read past the table.
  for (Error e : {Error{1, "Argument count mismatch"}, {20, "Type mismatch"}, {58, "Type mismatch"},
                  {132, "No end of multi-line comment, expected \"'/\""}, {133, "Too many errors, exiting"},
                  {198, "Missing overloaded operator: "}, {328, "Malformed SOURCE_DATE_EPOCH environment variable"},
                  {329, "Link name is a register or operand word of the assembler"},
                  {330, "ALIAS name must be letters, digits, '_' or '$', not starting with a digit"},
                  {331, "A NAKED procedure's body may hold only ASM blocks"}, {0, ""}, {332, ""}, {-1, ""}}) {
    SCOPED_TRACE(e.number);
    EXPECT_STREQ(diagErrorText(e.number), e.text);
  }
  struct Warning {
    int32_t number;
    int32_t level;
    const char* text;
  };
  for (Warning w : {Warning{1, 2, "Passing scalar as pointer"}, {20, 3, "Object files or libraries with mixed multithreading (-mt) options"},
                    {37, 2, ""}, {40, 0, "CONST qualifier discarded"}, {43, 0, "Argument count mismatch"},
                    {49, 1, "Up-casting discards initializer(s)"}}) {
    SCOPED_TRACE(w.number);
    // Warning numbers start at 1 and the table at 0, hence the subtraction.
    EXPECT_EQ(WarningTable[w.number - 1].level, w.level);
    EXPECT_STREQ(WarningTable[w.number - 1].text, w.text);
  }
}

TEST_F(DiagTest, WorkedExamplesOfTheErrorLine) {
  diagError(ERR_EXPECTED_EXPRESSION);
  EXPECT_EQ(output(), "test.bas(3) error 9: Expected expression, found '=' in 'x = = 1'\n");
  // This dialect prints the source line untrimmed with the marker below it, instead of quoting it
  // after "in".
  setDialect(CFG_LANG_QB);
  front.stmt++;
  diagError(ERR_EXPECTED_EXPRESSION);
  EXPECT_EQ(output(),
            "test.bas(3) error 9: Expected expression, found '='\n"
            "    x = = 1\n"
            "        ^\n");
  // Without the source line, only the token context remains; the true argument turns "found" into
  // "before".
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  front.stmt++;
  diagError(ERR_EXPECTED_EXPRESSION, true);
  EXPECT_EQ(output(), "test.bas(3) error 9: Expected expression, before '='\n");
  EXPECT_EQ(diagGetErrorCount(), 3);
}

TEST_F(DiagTest, MessageForms) {
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  struct Case {
    int32_t number;
    const char* arg;
    int32_t line;
    int32_t flags;
    const char* extra;
    const char* printed;
  };
  // Line -1 prints empty brackets. Number -1 drops the number and prints the argument as the whole
  // message, ignoring both the comma flag and the extra text. The statement counter can stay put
  // because diagErrorEx is not held to one error per statement.
  const Case cases[] = {
      {4, "x", -1, DIAG_COMMA, nullptr, "test.bas() error 4: Duplicated definition, x\n"},
      {311, "foo", 5, DIAG_COLON | DIAG_QUOTE, nullptr,
       "test.bas(5) error 311: ALIAS name here does not match ALIAS given in DECLARE prototype: \"foo\"\n"},
      {198, "", 5, 0, "+", "test.bas(5) error 198: Missing overloaded operator: +\n"},
      {93, "-o", 5, 0, nullptr, "test.bas(5) error 93: Missing command-line option for -o\n"},
      {332, nullptr, 5, 0, nullptr, "test.bas(5) error 332: \n"},
      {-1, "user text", 5, DIAG_COMMA, "ignored", "test.bas(5) error: user text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    diagErrorEx(c.number, c.arg, c.line, c.flags, c.extra);
    EXPECT_EQ(output(), c.printed);
  }
  // With no source name the whole location is left out, brackets included.
  cfgEnv.sourceName.clear();
  diagErrorEx(ERR_FILE_NOT_FOUND, "x.bi", -1, DIAG_COMMA, nullptr);
  EXPECT_EQ(output(), "error 23: File not found, x.bi\n");
}

TEST_F(DiagTest, OneErrorPerStatement) {
  diagError(ERR_EXPECTED_EXPRESSION);
  // Suppressed, and not counted either: the statement already has its error.
  diagError(ERR_EXPECTED_EQ);
  EXPECT_EQ(diagGetErrorCount(), 1);
  diagErrorEx(ERR_INTERNAL, "CUDTMEMBER", -1, DIAG_COMMA, nullptr);  // an explicit line is never suppressed
  EXPECT_EQ(diagGetErrorCount(), 2);
  front.stmt++;
  diagError(ERR_EXPECTED_EQ);
  EXPECT_EQ(diagGetErrorCount(), 3);
  std::string text = output();
  // First and last position being equal means the text occurs once, so the suppressed call printed
  // nothing.
  EXPECT_EQ(text.find("error 10"), text.rfind("error 10"));
  EXPECT_NE(text.find("error 10"), std::string::npos);
}

TEST_F(DiagTest, ErrorLimitStopsEveryLaterMessage) {
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  // The counter moves after each error so that all ten count. The tenth also brings the "Too many
  // errors" line, which does not itself add to the count.
  for (int i = 0; i < 10; i++, front.stmt++) diagError(ERR_SYNTAX);
  std::string text = output();
  EXPECT_TRUE(text.ends_with("test.bas(3) error 17: Syntax error, found '='\n"
                             "test.bas(3) error 133: Too many errors, exiting\n"))
      << text;
  // The loop has already moved to a new statement, so this silence comes from the limit and not
  // from the rule of one error per statement.
  diagError(ERR_SYNTAX);
  diagWarningEx(WARN_SUFFIX_IGNORED, nullptr, 7, 0, nullptr);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(diagGetErrorCount(), 10);
  diagClearAbort();
  front.stmt++;
  diagError(ERR_SYNTAX);
  EXPECT_NE(output(), "");
}

TEST_F(DiagTest, Warnings) {
  diagWarningEx(WARN_SUFFIX_IGNORED, nullptr, 7, 0, nullptr);
  EXPECT_EQ(output(), "test.bas(7) warning 44(1): Suffix ignored\n");
  diagWarningEx(WARN_CONST_DISCARDED, nullptr, 7, 0, nullptr);  // level 0: hidden at level 1
  // Numbers outside 1 to DIAG_WARNING_COUNT are ignored.
  diagWarningEx(DIAG_WARNING_COUNT + 1, nullptr, 7, 0, nullptr);
  diagWarningEx(0, nullptr, 7, 0, nullptr);
  EXPECT_EQ(output(), "");
  diagWarningEx(WARN_AMBIGUOUS_NAME, "", 7, 0, nullptr);  // an empty argument still gets its separator
  EXPECT_EQ(output(), "test.bas(7) warning 37(2):  \n");
  diagErrorEx(ERR_EXPECTED_EXPRESSION, "", 7, 0, nullptr);  // an error's empty argument does not
  output();
  cfgSetOption(CFG_OPT_WARNLEVEL, 0);
  diagWarning(WARN_CONST_DISCARDED);
  EXPECT_EQ(output(), "test.bas(3) warning 40(0): CONST qualifier discarded\n");
  // A warning shows when its own level is at least the option's: at 3 the implicit conversion
  // stays hidden and the level 3 one prints. Its null argument adds no comma despite DIAG_COMMA,
  // while the extra text is appended as it stands.
  cfgSetOption(CFG_OPT_WARNLEVEL, 3);
  diagWarningEx(WARN_IMPLICIT_CONV, nullptr, 7, 0, nullptr);
  diagWarningEx(WARN_VAR_TOO_LARGE_FOR_STACK, nullptr, -1, DIAG_COMMA, " proc=MAIN");
  EXPECT_EQ(output(), "test.bas() warning 24(3): Variable too large for stack, consider making it SHARED proc=MAIN\n");

  cfgSetOption(CFG_OPT_WARNLEVEL, 1);
  // Warnings treated as errors print "error warning" and raise the error count.
  cfgSetOption(CFG_OPT_WARNFLAGS, CFG_WARN_ERROR);
  int32_t before = diagGetErrorCount();
  diagWarningEx(WARN_SUFFIX_IGNORED, nullptr, 7, 0, nullptr);
  EXPECT_EQ(output(), "test.bas(7) error warning 44(1): Suffix ignored\n");
  EXPECT_EQ(diagGetErrorCount(), before + 1);

  cfgSetOption(CFG_OPT_WARNFLAGS, 0);
  // For a warning without a source name the argument takes the file's place in front and is not
  // repeated after the text.
  cfgEnv.sourceName.clear();
  diagWarningEx(WARN_MIXED_LANG, "x.o", -1, DIAG_COMMA, nullptr);
  EXPECT_EQ(output(), "x.o() warning 21(3): Object files or libraries with mixed language (-lang) options\n");
}

TEST_F(DiagTest, ErrorOncePerModuleAndName) {
  diagErrorOnce(ERR_VAR_NOT_DECLARED, "v");
  // Moving to a new statement leaves the repeated name as the only reason for the second "v" to be
  // dropped.
  front.stmt++;
  diagErrorOnce(ERR_VAR_NOT_DECLARED, "v");
  front.stmt++;
  diagErrorOnce(ERR_VAR_NOT_DECLARED, "w");
  EXPECT_EQ(diagGetErrorCount(), 2);
  // Ending and starting again forgets both the reported names and the count, so "v" is reported
  // anew as error 1.
  diagEnd();
  diagInit();
  front.stmt++;
  diagErrorOnce(ERR_VAR_NOT_DECLARED, "v");
  EXPECT_EQ(diagGetErrorCount(), 1);
  EXPECT_NE(output().find("test.bas(3) error 42: Variable not declared, v in 'x = = 1'"), std::string::npos);
}

TEST_F(DiagTest, TokenContextSkipsUnprintableTokens) {
  struct Case {
    const char* token;
    int32_t id;
    const char* context;
  };
  for (Case c : {Case{"=", 61, "found '='"}, {"x", 300, "found 'x'"}, {"", 300, ""}, {"\n", 257, ""},
                 {"", 256, ""}, {"\t", 9, ""}}) {
    SCOPED_TRACE(c.id);
    front.token = c.token;
    front.tokenId = c.id;
    EXPECT_STREQ(diagTokenContextText(false, false, nullptr), c.context);
  }
  front.token = "\n";
  front.tokenId = 257;
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  diagError(ERR_EXPECTED_EOL);
  EXPECT_EQ(output(), "test.bas(3) error 3: Expected End-of-Line\n");
  // A replacement name does not help while the current token's id is unprintable. Once the id is
  // 300, "y" is shown although the token text is still a line end.
  EXPECT_STREQ(diagTokenContextText(true, true, "y"), "");
  front.tokenId = 300;
  EXPECT_STREQ(diagTokenContextText(true, true, "y"), ", before 'y'");
}

TEST_F(DiagTest, DialectList) {
  front.token = "x";
  front.tokenId = 300;
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  // A single bit of the mask lists three dialects, so its bits do not stand for one dialect each.
  // With an empty mask only the token context is left, without a leading comma.
  diagErrorLangOnly(0x20000, ERR_ONLY_IN_LANG);
  EXPECT_EQ(output(), "test.bas(3) error 146: Only valid in -lang deprecated or zqlite or qb, found 'x'\n");
  EXPECT_STREQ(diagDialectListText(0x100, nullptr), "zq, found 'x'");
  EXPECT_STREQ(diagDialectListText(0, nullptr), "found 'x'");
}

TEST_F(DiagTest, ParameterContexts) {
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  const FakeProc foo{"FOO", 0, 0, {"x", "y", nullptr}};
  const FakeProc method{"BAR", DIAG_PROC_METHOD, 0, {"THIS", "a", "b"}};
  const FakeProc rtl{"ZQ_STRASSIGN", 0, DIAG_STATS_RTL, {}};
  const FakeProc ptr{"", 0, DIAG_STATS_PROCPTRPROTO, {}};
  const FakeProc ctor{"T", 0x4, 0, {}};
  struct Case {
    const FakeProc* proc;
    int32_t index;
    const char* name;
    const char* printed;
  };
  // Index 0 names just the procedure, and a given name wins over the declared one. A method's
  // hidden THIS takes index 1, so index 3 finds "b" in slot 2 but prints as parameter 2. The
  // runtime procedure's name is withheld, and the procedure pointer and constructor show
  // signatures.
  const Case cases[] = {
      {&foo, 2, nullptr, "error 22: Parameter type mismatch, at parameter 2 (y) of FOO()"},
      {&foo, 1, "z", "error 22: Parameter type mismatch, at parameter 1 (z) of FOO()"},
      {&foo, 0, nullptr, "error 22: Parameter type mismatch, FOO()"},
      {&method, 3, nullptr, "error 22: Parameter type mismatch, at parameter 2 (b) of BAR()"},
      {&rtl, 1, "s", "error 22: Parameter type mismatch, at parameter 1 (s)"},
      {&ptr, 1, nullptr, "error 22: Parameter type mismatch, at parameter 1 of sub(as integer)"},
      {&ctor, 1, nullptr, "error 22: Parameter type mismatch, at parameter 1 of T.constructor(as integer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    front.stmt++;
    diagErrorAtParam(sym(*c.proc), c.index, c.name, ERR_PARAM_TYPE_MISMATCH);
    EXPECT_EQ(output(), std::string("test.bas(3) ") + c.printed + "\n");
  }
  // A keyword's context; the token context gives way to it in diagError.
  diagPushParamContext(nullptr, 500, 2, nullptr);
  front.stmt++;
  diagError(ERR_TYPE_MISMATCH);
  diagPopParamContext();
  EXPECT_EQ(output(), "test.bas(3) error 20: Type mismatch, at parameter 2 of MID\n");
  diagPopParamContext();  // nothing left: no effect
  // With no context pushed, the argument comes back unchanged.
  EXPECT_STREQ(diagParamContextText("arg"), "arg");
  // Prints although this statement has already had an error: the limit per statement does not hold
  // back warnings.
  diagWarningAtParam(sym(foo), 1, nullptr, WARN_PARAM_INIT_MISMATCH);
  EXPECT_EQ(output(), "test.bas(3) warning 36(1): Mismatching parameter initializer, at parameter 1 (x) of FOO()\n");
}

}  // namespace

namespace {

TEST_F(DiagTest, RelationalTokens) {
  struct Case {
    int32_t token;
    AstOp op;
  };
  for (Case c : {Case{TK_EQ, AST_OP_EQ}, {TK_GT, AST_OP_GT}, {TK_LT, AST_OP_LT}, {TK_NE, AST_OP_NE},
                 {TK_LE, AST_OP_LE}, {TK_GE, AST_OP_GE}}) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(parseRelOpFromToken(c.token), c.op);
  }
  EXPECT_EQ(diagGetErrorCount(), 0);
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  front.token = ",";
  front.tokenId = ',';
  // An unsuitable token reports an error and still yields the equality operator, so the caller
  // gets a usable value.
  EXPECT_EQ(parseRelOpFromToken(','), AST_OP_EQ);
  EXPECT_EQ(output(), "test.bas(3) error 285: Expected relational operator ( =, >, <, <>, <=, >= ), found ','\n");
}

}  // namespace
