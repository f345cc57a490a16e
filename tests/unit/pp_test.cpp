/*
 * Feeds small sources to the preprocessor and compares the tokens that come out, together with the
 * messages printed on the way. A source is written as main.bas into a temporary directory, start()
 * opens a module on it, and collectTokens() pulls tokens into the string that collected points to.
 * run() does all of this and joins tokens and captured output into one text for comparison. The
 * module stays open after run(), so a test can still read options and name tables; the next
 * start() or the teardown ends it. Options and extra symbols have to be put in after start(),
 * which resets the configuration.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/hash.h"
#include "base/util.h"
#include "lex/lex.h"
#include "lex/pp.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "zq.h"

namespace {

// The process number keeps test programs that run at the same time out of each other's files. The
// path ends in a slash, so that a file name can be appended directly.
std::string dirPath() { return ::testing::TempDir() + "pp_test_" + std::to_string(getpid()) + "/"; }

// Writes the bytes exactly as given. Binary mode and the explicit size matter for the UTF-16
// sources, whose text holds a zero byte after each character.
void writeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Where collectTokens() puts its text. The collector is installed as a hook and takes no
// arguments, so the target has to be reachable from outside; it must point to a string before
// tokens are pulled.
std::string* collected = nullptr;

// Wide text of the basic plane as UTF-8.
std::string utf8(const char16_t* text) {
  std::string out;
  for (; *text; ++text) {
    char16_t u = *text;
    // Picks one, two or three bytes by the size of the character. U+00E9 takes two: 0xC0 | 3 and
    // 0x80 | 0x29, which is C3 A9. U+263A takes three: E2 98 BA.
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The token stream of the current file as the parser would see it: token
// texts joined by blanks, a line end as '|'.
void collectTokens() {
  for (;;) {
    TokenId id = lexPeekTokenId(0);
    if (id == TK_EOF) break;
    // The blank is due to a token before this one, not to the text of this one. A token with empty
    // text would therefore still show as a gap in the result.
    if (!collected->empty()) *collected += ' ';
    // The order of the tests matters. A line end is shown as a sign of its own, and a wide token
    // is recognised before the class test because its text lies in wtext. Brackets make a string
    // literal visible as such, even an empty one, which appears as [].
    if (id == TK_EOL)
      *collected += '|';
    else if (lexTokenIsWide(lexCurToken()))
      *collected += "[" + utf8(lexCurToken()->wtext) + "]";
    else if (lexPeekTokenClass(0) == TC_STRING)
      *collected += std::string("[") + lexTokenText() + "]";
    else
      *collected += lexTokenText();
    lexAdvance(0);
    // After a fatal error, or once too many errors were counted, the token stream need not reach
    // its end, so the loop has to leave by itself.
    if (!cfgMayContinue() || diagIsAborted()) break;
  }
}

// Runs the preprocessor in-process over small sources, as the module
// compile does, with the parser's line loop replaced by a token collector.
class PpTest : public ::testing::Test {
 public:
  void SetUp() override {
    dir_ = dirPath();
    mkdir(dir_.c_str(), 0700);
  }
  // The module is ended before its files are removed. Directories go last and from the inside out,
  // since rmdir() only takes empty ones. The one subdirectory known here is inc; a test that uses
  // another name has to have it removed as well.
  void TearDown() override {
    stop();
    std::string cmd;
    for (const std::string& f : files_) remove(f.c_str());
    rmdir((dir_ + "inc").c_str());
    rmdir(dir_.c_str());
  }

  // Writes a source into the test directory and notes it for removal. A name may have one
  // directory part, as in inc/b.bi; creating inc a second time just fails without effect. Writing
  // a name again replaces the content but notes the path twice, and the second removal then finds
  // nothing.
  void file(const std::string& name, const std::string& text) {
    if (name.find('/') != std::string::npos) mkdir((dir_ + name.substr(0, name.find('/'))).c_str(), 0700);
    writeFile(dir_ + name, text);
    files_.push_back(dir_ + name);
  }

  // Builds a complete module around source in the order a compile needs: options, hooks, source
  // file, library sets, module, main procedure. A module left open by an earlier call is ended
  // first.
  void start(const std::string& source) {
    stop();
    // Drops whatever options were set before. A test that wants an option of its own has to set it
    // after start() has returned.
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_CPU, CFG_CPU_X86_64);
    cfgSetOption(CFG_OPT_LANG, CFG_LANG_ZQ);
    cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
    // Target and dialect data are derived from the options, so both refreshes come after the
    // options they depend on.
    cfgRefreshTarget();
    cfgRefreshDialect();
    static constexpr int32_t kLiteralTypes[8] = {8, 8, 9, 8, 9, 8, 9, 16};
    for (int i = 0; i < 8; ++i) cfgEnv.literalTypes[i] = kLiteralTypes[i];
    cfgEnv.includeLevel = 0;
    cfgEnv.ppFileNumber = 0;
    cfgEnv.optionEscape = 0;
    cfgEnv.includeDirs.clear();
    // Handlers left by other tests of the same program are emptied first. ppInstallHooks() comes
    // after that, so what it installs is not wiped again.
    lexHooks = {};
    parseStmtHandlers = {};
    parseCompoundHandlers = {};
    ppInstallHooks();
    cfgModuleHooks.parseSourceFile = collectTokens;

    file("main.bas", source);
    cfgEnv.sourceName = dir_ + "main.bas";
    ASSERT_TRUE(openSourceFile(cfgEnv.sourceName));

    nameSetInit(&libraries_, 5);
    nameSetInit(&libraryPaths_, 5);
    // The configuration only borrows these sets; the fixture owns them. stop() therefore takes the
    // pointers back before it ends the sets.
    cfgEnv.moduleLibraries = &libraries_;
    cfgEnv.moduleLibraryPaths = &libraryPaths_;
    startParseModule({.lexNoPpStart = 0});
    mainProc = newMainProc();
    astProcBegin(mainProc, -1);
    // Set as the last step, so that stop() does not end a module that was never begun when an
    // assertion above has already left this function.
    started_ = true;
  }

  // Takes down in reverse what start() built, and does nothing when no module is open. That lets
  // start(), the teardown and a test itself call it freely.
  void stop() {
    if (!started_) return;
    endParseModule({.lexNoPpStart = 0});
    closeSourceFile();
    cfgEnv.moduleLibraries = nullptr;
    cfgEnv.moduleLibraryPaths = nullptr;
    nameSetEnd(&libraries_);
    nameSetEnd(&libraryPaths_);
    started_ = false;
  }

  // Tokens of the source and, after a newline, what was printed, with the
  // test directory taken out of paths.
  std::string run(const std::string& source, void (*declare)() = nullptr) {
    start(source);
    // Runs between opening the module and reading the first token: the symbols it adds belong to
    // this module, and the directives of the source have to find them.
    if (declare) declare();
    std::string tokens;
    collected = &tokens;
    ::testing::internal::CaptureStdout();
    collectTokens();
    // Messages still in the buffer of stdout are pushed out before the capture ends, so that they
    // are part of this result.
    fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    collected = nullptr;
    std::string out = tokens + "\n" + printed;
    // The directory differs from run to run, and it appears both in tokens, through __FILE__, and
    // in messages. Erasing each occurrence leaves names such as main.bas or inc/b.bi to compare
    // with.
    for (size_t at; (at = out.find(dir_)) != std::string::npos;) out.erase(at, dir_.size());
    return out;
  }

  Symbol* mainProc = nullptr;
  // Has to outlive the open module, since the configuration points at it between start() and
  // stop().
  NameSet libraries_{};
  NameSet libraryPaths_{};
  std::string dir_;
  // Full paths of what the teardown removes. A file that was not written through file() has to be
  // added by hand.
  std::vector<std::string> files_;
  bool started_ = false;
};

struct Case {
  const char* source;
  const char* expected;  // tokens, '\n', printed diagnostics and #print lines
};

// Compares each case as a module of its own, so definitions do not pass from one to the next.
// Files written by the test before this call stay available to all of them.
void runCases(PpTest* test, const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].source);
    EXPECT_EQ(test->run(cases[i].source), cases[i].expected);
  }
}

}  // namespace

// A directive leaves just its line end among the tokens, so the leading '|' in an expected text
// stands for the line of the #define.
TEST_F(PpTest, ObjectAndFunctionLikeMacros) {
  // Arguments are put in as text, without parentheses of their own: SQ(1+2) with the body x*x
  // gives 1 + 2 * 1 + 2. A comma inside nested parentheses does not split, so ( 2 , 3 ) is one
  // argument. A wrong argument count is reported and the expansion goes on with what is there.
  // Defining X again with the same body is silent; a different body is an error and the first
  // definition stays.
  const Case cases[] = {
      {"#define A 1 + 2\nx = A\n", "| x = 1 + 2 |\n"},
      {"#define SQ(x) x*x\ny = SQ(1+2)\n", "| y = 1 + 2 * 1 + 2 |\n"},
      // A blank before '(' makes the body "(x) x".
      {"#define A (x) x\ny = A\n", "| y = ( x ) x |\n"},
      {"#define M(a, b) a-b\nz = M( 1 , ( 2 , 3 ) )\n", "| z = 1 - ( 2 , 3 ) |\n"},
      {"#define F(X) x\nz = F(7)\n", "| z = 7 |\n"},
      {"#define S(x) #x\na = S(a \"b\")\nb = S()\n", "| a = [a \"b\"] | b = [] |\n"},
      {"#define J(a, b) a##b\nj = J(x, y)\n", "| j = xy |\n"},
      {"#define V(a, rest...) rest\nv = V(1)\nw = V(1, 2, 3)\n", "| v = | w = 2 , 3 |\n"},
      {"#define M(a, b) a\nm = M(1)\n",
       "| m = 1 |\nmain.bas(2) error 1: Argument count mismatch, expanding: M in 'm = M(1)'\n"},
      {"#define M(a, b) a\nm = M(1,2,3)\n",
       "| m = 1 |\nmain.bas(2) error 1: Argument count mismatch, expanding: M in 'm = M(1,2,3)'\n"},
      {"#define E() 1\ne = E() + E ( ) + E\n", "| e = 1 + 1 + E |\n"},
      {"#define X 1\n#define X 1\n#define X 2\ny = X\n",
       "| | | y = 1 |\nmain.bas(3) error 4: Duplicated definition, X in '#define X 2'\n"},
      {"#define M(a, a) a\n", "|\nmain.bas(1) error 4: Duplicated definition, a in '#define M(a, a) a'\n"},
      {"#undef NOPE\n#define K 3\n#undef K\nk = K\n", "| | | k = K |\n"},
      {"#macro M?(a, b)\nprint a\nprint b\n#endmacro\nM 1, 2\n", "| print 1 | print 2 |\n"},
  };
  runCases(this, cases, std::size(cases));
}

// A macro that comes back to itself while its own text is still being read is reported once, and
// the rest of the statement is dropped. Without that, the token loop of these tests would not come
// to an end.
TEST_F(PpTest, ExpansionAlwaysEnds) {
  // Tokens read before the cycle closes have already gone out. With A as (B), B as C+A and C as 1,
  // the parenthesis, the 1 and the plus are delivered before A turns up again, hence 'q = ( 1 +'.
  // Using a macro twice is no cycle: C stands for A A, each A gives x y, and the result is x y x
  // y.
  const Case cases[] = {
      {"#define A B\n#define B A\nx = A\ny = 1\n",
       "| | x = | y = 1 |\nmain.bas(3) error 89: Recursive DEFINE not allowed, found 'A' in 'x = A'\n"},
      {"#define F(x) F(x)\nz = F(1)\n", "| z = |\nmain.bas(2) error 89: Recursive DEFINE not allowed, found 'F' in 'z = F(1)'\n"},
      {"#define A (B)\n#define B C+A\n#define C 1\nq = A\n",
       "| | | q = ( 1 + |\nmain.bas(4) error 89: Recursive DEFINE not allowed, found 'A' in 'q = A'\n"},
      // Only the statement is skipped: the rest of a #macro body stays.
      {"#macro M\nA\nok\n#endmacro\n#define A B\n#define B A\nM\n",
       "| | | | ok |\nmain.bas(7) error 89: Recursive DEFINE not allowed, found 'A' in 'M'\n"},
      // The name last in the replacement, and a cycle through arguments.
      {"#define A x B\n#define B y A\nq = A\n",
       "| | q = x y |\nmain.bas(3) error 89: Recursive DEFINE not allowed, found 'A' in 'q = A'\n"},
      {"#define G(v) H(v)\n#define H(v) G(v)\nq = G(1)\n",
       "| | q = |\nmain.bas(3) error 89: Recursive DEFINE not allowed, found 'G' in 'q = G(1)'\n"},
      {"#define A 1\n#define F(x) x+A\nq = F(A) + A\n", "| | q = 1 + 1 + 1 |\n"},
      {"#define C A A\n#define A x B\n#define B y\nq = C\n", "| | | q = x y x y |\n"},
      // The same macro may expand again once its text was read.
      {"#define A 1\n#define B A+A\nq = B\n", "| | q = 1 + 1 |\n"},
  };
  runCases(this, cases, std::size(cases));
}

// Skipped lines leave no line ends. In the first case the '|' signs belong to #ifdef, to the line
// a, and to the stretch from #else to #endif, which counts as one.
TEST_F(PpTest, ConditionalBlocks) {
  // An inner #else inside a skipped block must not be taken for that of the outer #ifdef; the case
  // with NOTHING would otherwise yield r. Only the first true branch is read, even when a later
  // #elseif is true too. A plain string and an undefined name count as false, and 1.5 counts as
  // true. An #if without its #endif is reported on the line after the last one.
  const Case cases[] = {
      {"#ifdef __ZQ_LINUX__\na\n#else\nb\n#endif\n", "| a | |\n"},
      {"#ifndef __ZQ_64BIT__\na\n#else\nb\n#endif\n", "| b | |\n"},
      {"#ifdef NOTHING\n#ifdef X\nq\n#else\nr\n#endif\n#else\ns\n#endif\n", "| s | |\n"},
      {"#if 0\na\n#elseif 1\nb\n#elseif 1\nc\n#else\nd\n#endif\n", "| b | |\n"},
      {"#if 1\na\n#else\nb\n#endif\n", "| a | |\n"},
      {"#define V 3\n#if V - 3\nsmall\n#elseif V\nbig\n#endif\n", "| | big | |\n"},
      {"#if \"text\"\na\n#endif\n", "|\n"},
      {"#define V 3\n#if V > 2 andalso 1.5\nbig\n#endif\n#if FOO\nfoo\n#endif\n", "| | big | | |\n"},
      {"#if __ZQ_LANG__ = \"zq\"\nzq\n#endif\n", "| zq | |\n"},
      {"#endif\n", "|\nmain.bas(1) error 44: Illegal outside a compound statement in '#endif'\n"},
      {"#if 1\n#else\n#else\n#endif\n",
       "| | |\nmain.bas(3) error 17: Syntax error, found 'else' in '#else'\n"},
      {"#if 0\nx\n", "\nmain.bas(3) error 290: Expected '#ENDIF' in 'x'\n"},
  };
  runCases(this, cases, std::size(cases));
}

TEST_F(PpTest, IfNestingLimit) {
  std::string ok, deep;
  for (int i = 0; i < 64; ++i) ok += "#if 1\n";
  for (int i = 0; i < 64; ++i) ok += "#endif\n";
  EXPECT_EQ(run(ok).find("error"), std::string::npos);
  for (int i = 0; i < 65; ++i) deep += "#if 1\n";
  EXPECT_NE(run(deep).find("main.bas(65) error 27: Recursion level too deep"), std::string::npos);
}

// Covers the directives whose result is a message, and where a '#' starts a directive at all.
TEST_F(PpTest, PrintErrorAndLine) {
  const Case cases[] = {
      {"#print   hello   world  ' note\n", "|\nhello world \n"},
      {"#print a##b\n#print a##_\n#print a REM b\n#print\n", "| | | |\na##b\na_\na REM b\n\n"},
      {"#error stop here\n", "|\nmain.bas(1) error: stop here\n"},
      {"x = 1 : #print a\n", "x = 1 : # print a |\n"},
      {"  #  PRINT b\n#foo\n", "| |\nb\nmain.bas(2) error 17: Syntax error, found 'foo' in '#foo'\n"},
      {"#line 100 \"gen.bas\"\n#error here\n", "| |\ngen.bas(101) error: here\n"},
      {"#define P #print\nx = P\n", "| x = # print |\n"},
  };
  runCases(this, cases, std::size(cases));
}

TEST_F(PpTest, PredefinedMacros) {
  // A value of -1 reaches the parser as two tokens, a minus and a 1. The x86 macro is defined for
  // the 64-bit target of start() as well.
  const Case cases[] = {
      {"a = __ZQ_VER_MAJOR__\nb = __LINE__\nc = __ZQ_GCC__\n", "a = 1 | b = 2 | c = - 1 |\n"},
      {"f = __FILE__\n", "f = [main.bas] |\n"},
      {"#ifdef __ZQ_UNIX__\nu\n#endif\n#ifdef __ZQ_PCOS__\np\n#endif\n#ifdef __ZQ_X86__\nx\n#endif\n",
       "| u | | | | x | |\n"},
  };
  runCases(this, cases, std::size(cases));
}

// Fixes the clock through the environment, so that the date macros have known values. In
// 1700000000 there are 19675 whole days, which lead to 14 November 2023, and 80000 seconds, which
// are 22:13:20.
TEST_F(PpTest, SourceDateEpoch) {
  struct DateCase {
    const char* value;
    const char* expected;
  };
  const DateCase cases[] = {
      {"0", "d = [01-01-1970] | i = [1970-01-01] | t = [00:00:00] |\n"},
      {"43200 ", "d = [01-01-1970] | i = [1970-01-01] | t = [12:00:00] |\n"},
      {"1700000000", "d = [11-14-2023] | i = [2023-11-14] | t = [22:13:20] |\n"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("SOURCE_DATE_EPOCH", c.value, 1);
    // The value taken from the environment is kept between modules, so it has to be dropped after
    // each change of the variable.
    ppResetSourceDate();
    EXPECT_EQ(run("d = __DATE__\ni = __DATE_ISO__\nt = __TIME__\n"), c.expected);
  }
  // A blank is accepted after the number but not before it, and other characters are refused. The
  // last value is the first second of the year 10000, which no longer fits a year of four digits.
  for (const char* bad : {" 43200", "12a", "253402300800"}) {
    SCOPED_TRACE(bad);
    setenv("SOURCE_DATE_EPOCH", bad, 1);
    ppResetSourceDate();
    std::string out = run("d = __DATE__\nt = __TIME__\n");
    size_t first = out.find("error 328: Malformed SOURCE_DATE_EPOCH environment variable");
    EXPECT_NE(first, std::string::npos);
    // Both __DATE__ and __TIME__ need the value, yet the malformed variable is to be reported once
    // per module.
    EXPECT_EQ(out.find("error 328", first + 1), std::string::npos);
  }
  // The environment belongs to the whole test program, so later tests would otherwise see the last
  // bad value.
  unsetenv("SOURCE_DATE_EPOCH");
  ppResetSourceDate();
}

TEST_F(PpTest, IncludeFiles) {
  file("inc/b.bi", "b\n#include \"c.bi\"\n");
  file("inc/c.bi", "c\n");
  file("x.bi", "x\n");
  file("once.bi", "#pragma once\no\n");
  // Each included file ends its own lines, and the #include line ends after it. In the first case
  // c is followed by three line ends: its own, that of the #include in b.bi and that of the
  // #include in main.bas. '#include once' skips a file that was read before in any way, but a
  // plain #include after it reads the file again, which is why x shows up twice.
  const Case cases[] = {
      // c.bi is found beside the file that includes it.
      {"#include \"inc/b.bi\"\nm\n", "b | c | | | m |\n"},
      {"#include \"x.bi\"\n#include once \"x.bi\"\n#include \"x.bi\"\n", "x | | | x | |\n"},
      // A '\\' separates path parts too; "." and ".." name the same file.
      {"#include \"inc\\c.bi\"\n#include once \"inc/../inc/./c.bi\"\n", "c | | |\n"},
      {"#include \"nope.bi\"\n", "|\nmain.bas(1) error 23: File not found, \"nope.bi\" in '#include \"nope.bi\"'\n"},
      {"#include \"x.bi\" y\n", "x | |\nmain.bas(1) error 3: Expected End-of-Line, found 'y' in '#include \"x.bi\" y'\n"},
  };
  runCases(this, cases, std::size(cases));
}

// Sixteen files may be open inside each other below main.bas. The chain n1 to n17 breaks in
// n16.bi, whose #include would open the seventeenth, so the text of n17.bi must not appear.
TEST_F(PpTest, IncludeNestingLimit) {
  for (int i = 1; i <= 17; ++i)
    file("n" + std::to_string(i) + ".bi", i < 17 ? "#include \"n" + std::to_string(i + 1) + ".bi\"\n" : "bottom\n");
  std::string out = run("#include \"n1.bi\"\n");
  EXPECT_NE(out.find("n16.bi(1) error 27: Recursion level too deep"), std::string::npos) << out;
  EXPECT_EQ(out.find("bottom"), std::string::npos);
  // Makes n16.bi the end of the chain. The other files are kept between runs, so the second run
  // goes exactly to the limit and has to pass without an error.
  file("n16.bi", "bottom16\n");
  out = run("#include \"n1.bi\"\n");
  EXPECT_NE(out.find("bottom16"), std::string::npos);
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

TEST_F(PpTest, PragmasSetPushAndPop) {
  struct PragmaCase {
    const char* source;
    int64_t msbitfields;
    int64_t constness;  // the warning bit, as -1 or 0
    const char* diagnostics;
  };
  const PragmaCase cases[] = {
      {"#pragma MSBitFields\n", -1, 0, ""},
      {"#pragma msbitfields = 0\n", 0, 0, ""},
      {"#pragma push(msbitfields)\n#pragma push(msbitfields, 0)\n#pragma pop(msbitfields)\n", -1, 0, ""},
      {"#pragma push(msbitfields, -1)\n#pragma pop(msbitfields)\n", 0, 0, ""},
      {"#pragma constness\n", 0, -1, ""},
      {"#pragma constness\n#pragma constness = 0\n", 0, 0, ""},
      {"#pragma constness\n#pragma push(constness, 0)\n#pragma pop(constness)\n", 0, -1, ""},
      {"#pragma pop(msbitfields)\n", 0, 0, "main.bas(1) error 101: Cannot pop stack, underflow"},
      {"#pragma once = 1\n", 0, 0, "main.bas(1) error 17: Syntax error"},
      {"#pragma push(once)\n", 0, 0, "main.bas(1) error 17: Syntax error"},
      {"#pragma nothing\n", 0, 0, "main.bas(1) error 17: Syntax error"},
  };
  for (const PragmaCase& c : cases) {
    SCOPED_TRACE(c.source);
    std::string out = run(c.source);
    // Read while the module of run() is still open; the next start() puts the options back to
    // their defaults.
    EXPECT_EQ(cfgGetOption(CFG_OPT_MSBITFIELDS), c.msbitfields);
    // The warning is one bit among others, so it is brought to -1 or 0 before the comparison.
    EXPECT_EQ((cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_CONSTNESS) ? -1 : 0, c.constness);
    if (*c.diagnostics)
      EXPECT_NE(out.find(c.diagnostics), std::string::npos) << out;
    else
      EXPECT_EQ(out.find("error"), std::string::npos) << out;
  }
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "#pragma push(msbitfields)\n";
  EXPECT_NE(run(nine).find("main.bas(9) error 27: Recursion level too deep"), std::string::npos);
  // The nine lines have the same length, 26 characters, so eight ninths of the text are exactly
  // eight whole lines.
  EXPECT_EQ(run(nine.substr(0, nine.size() / 9 * 8)).find("error"), std::string::npos);
}

TEST_F(PpTest, PragmaOnceAndReserve) {
  file("once.bi", "#pragma once\no\n");
  EXPECT_EQ(run("#include \"once.bi\"\n#include \"once.bi\"\n"), "| o | | |\n");
  std::string out = run("#pragma reserve foo\n#pragma reserve foo\n");
  EXPECT_NE(out.find("main.bas(2) error 4: Duplicated definition, foo"), std::string::npos) << out;
}

// Covers the macros that are computed rather than replaced by a stored body, including calls with
// nothing to find.
TEST_F(PpTest, BuiltinMacros) {
  // Positions count from 0, so 1 picks b out of a, b, c, and a position past the end gives
  // nothing. The search word of the LEFTOF and RIGHTOF macros is matched without regard to case.
  // The last argument is the fallback when nothing is found on that side, and without it the
  // result is empty. Unquoting turns the text back into source, so the inner \"hi\" becomes a
  // literal again. A push inside a skipped block has no effect, hence the empty id for z.
  const Case cases[] = {
      {"__ZQ_UNIQUEID_POP__(y)\n",
       "|\nmain.bas(1) error 17: Syntax error, expanding: __ZQ_UNIQUEID_POP__ in '__ZQ_UNIQUEID_POP__(y)'\n"},
      {"#if 0\n__ZQ_UNIQUEID_PUSH__(z)\n#endif\nz = __ZQ_UNIQUEID__(z)\n", "| z = |\n"},
      {"n = __ZQ_ARG_COUNT__(a, b, c)\nm = __ZQ_ARG_COUNT__\n", "n = 3 | m = __ZQ_ARG_COUNT__ |\n"},
      {"e = __ZQ_ARG_EXTRACT__(1, a, b, c)\nf = __ZQ_ARG_EXTRACT__(3, a, b, c)\n", "e = b | f = |\n"},
      {"l = __ZQ_ARG_LEFTOF__(a b c, B, none)\nr = __ZQ_ARG_RIGHTOF__(a b c, b, none)\n"
       "n = __ZQ_ARG_LEFTOF__(a b c, a, none)\nz = __ZQ_ARG_RIGHTOF__(a b, z)\n",
       "l = a | r = c | n = none | z = |\n"},
      {"j = __ZQ_JOIN__(ab, cd)\n", "j = abcd |\n"},
      {"q = __ZQ_QUOTE__(say \"hi\")\nu = __ZQ_UNQUOTE__(__ZQ_QUOTE__(say \"hi\"))\n",
       "q = [say \"hi\"] | u = say [hi] |\n"},
      {"v = __ZQ_EVAL__(1+2)\ns = __ZQ_EVAL__(\"ab\")\n", "v = 3 | s = [ab] |\n"},
      {"i = __ZQ_IIF__(1 > 2, yes, no)\nt = __ZQ_IIF__(-1, a, b)\n", "i = no | t = a |\n"},
  };
  runCases(this, cases, std::size(cases));
}

// Ids form a stack for each name: a second push hides the first id and a pop brings it back, so a
// and c must agree while b differs.
TEST_F(PpTest, UniqueIdsNestAndPop) {
  std::string out = run(
      "__ZQ_UNIQUEID_PUSH__(x)\na __ZQ_UNIQUEID__(x)\n__ZQ_UNIQUEID_PUSH__(x)\nb __ZQ_UNIQUEID__(x)\n"
      "__ZQ_UNIQUEID_POP__(x)\nc __ZQ_UNIQUEID__(x)\nd __ZQ_UNIQUEID__(X)\n");
  // Gives the token that follows a one-letter word: the offset of 2 steps over the letter and the
  // blank. When no further blank comes, the rest of the whole text is returned.
  auto after = [&](const std::string& word) {
    size_t at = out.find(word + " ");
    return at == std::string::npos ? std::string("?") : out.substr(at + 2, out.find(' ', at + 2) - at - 2);
  };
  EXPECT_EQ(after("a").rfind("Lt_", 0), 0u) << out;
  EXPECT_NE(after("a"), after("b"));
  EXPECT_EQ(after("a"), after("c"));
  // The names of id stacks are case-sensitive. Nothing was pushed for X, so its macro vanishes and
  // the line end follows d directly, with the newline that run() adds.
  EXPECT_EQ(after("d"), "|\n");
}

// Builds the module by hand instead of calling run(), because the option has to be set between
// start() and the first token.
TEST_F(PpTest, ShowIncludesTree) {
  file("a.bi", "#include \"b.bi\"\n#include \"c.bi\"\n");
  file("b.bi", "#include once \"a.bi\"\n");
  cfgSetDefaults();
  start("");
  stop();
  // The option store is reset by start(); set the option on the started module.
  std::string tokens;
  start("#include \"a.bi\"\n");
  cfgSetOption(CFG_OPT_SHOWINCLUDES, -1);
  collected = &tokens;
  ::testing::internal::CaptureStdout();
  collectTokens();
  std::string printed = ::testing::internal::GetCapturedStdout();
  collected = nullptr;
  for (size_t at; (at = printed.find(dir_)) != std::string::npos;) printed.erase(at, dir_.size());
  // The bars show the depth of inclusion. A file in parentheses was named again but not read, here
  // a.bi through '#include once' in b.bi. A file that cannot be found is listed too, before its
  // error is printed.
  EXPECT_EQ(printed,
            " |  a.bi\n"
            " |   |  b.bi\n"
            " |   |   |  (a.bi)\n"
            " |   |  c.bi (not found in include dirs)\n"
            "a.bi(2) error 23: File not found, \"c.bi\" in '#include \"c.bi\"'\n");
}

TEST_F(PpTest, UndefAndIfdefSeeEverySymbol) {
  // Built-in names can be removed and tested like those of the source. Defining TRUE anew draws a
  // warning instead of an error, and the new value counts. In the last case a #print within a
  // #macro body runs at expansion with the argument put in, so it prints 7, and the comment in the
  // body is gone.
  const Case cases[] = {
      {"#ifdef TRUE\nt\n#endif\n#undef TRUE\n#ifdef TRUE\nu\n#endif\n", "| t | | | |\n"},
      {"#undef __ZQ_64BIT__\n#ifndef __ZQ_64BIT__\nn\n#endif\n", "| | n | |\n"},
      {"#define T(a) a\n#ifdef T\nt\n#endif\n", "| | t | |\n"},
      {"#define TRUE 1\nx = TRUE\n", "| x = 1 |\nmain.bas(1) warning 39(1): Redefinition of intrinsic\n"},
      {"#macro M(a)\n  print a ' shown\n\n  #print a\n#endmacro\nM(7)\n", "| print 7 | | |\n7\n"},
  };
  runCases(this, cases, std::size(cases));
}

TEST_F(PpTest, TypeofInDirectives) {
  // Inside a directive typeof yields the name of the type in upper case. #print shows it bare, and
  // #if compares it with a string.
  const Case cases[] = {
      {"#print typeof(1.5)\n", "|\nDOUBLE\n"},
      {"#if typeof(1) = \"INTEGER\"\nint\n#endif\n", "| int | |\n"},
  };
  runCases(this, cases, std::size(cases));
}

// The three leading bytes are the UTF-8 byte order mark, which makes the lexer read the source as
// Unicode. Expansion and the check for cycles have to give the same tokens as for an 8-bit source.
TEST_F(PpTest, UnicodeSourceExpandsAlike) {
  const Case cases[] = {
      {"\xEF\xBB\xBF#define SQ(x) x*x\n#define N 4\ny = SQ(N)\n", "| | y = 4 * 4 |\n"},
      {"\xEF\xBB\xBF#define A B\n#define B A\nx = A\n",
       "| | x = |\nmain.bas(3) error 89: Recursive DEFINE not allowed, found 'A'\n"},
  };
  runCases(this, cases, std::size(cases));
}

// Literals of a Unicode source keep characters beyond 8 bits through
// definitions, arguments, stringizing and the built-in macros.
TEST_F(PpTest, UnicodeSourceKeepsWideText) {
  const std::string bom = "\xEF\xBB\xBF";
  file("\u00E9t\u00E9.bi", "inside\n");
  const Case cases[] = {
      {"#include \"\u00E9t\u00E9.bi\"\n", "inside | |\n"},
      {"#define NOTHING\n#define V(a, rest...) rest\nx = NOTHING V(1) 1\n", "| | x = 1 |\n"},
      {"#define G \"h\u263A\"\nx = G\n", "| x = [h\u263A] |\n"},
      {"#define S(x) x + \"\u263A\"\ny = S(\"\u00E9\u263B\")\n", "| y = [\u00E9\u263B] + [\u263A] |\n"},
      {"#define Q(x) #x\nq = Q(say \"\u263A\")\n", "| q = [say \"\u263A\"] |\n"},
      {"u = __ZQ_UNQUOTE__(__ZQ_QUOTE__(\"\u263A\"))\nj = __ZQ_JOIN__(\"\u263A\", \"\u263B\")\n",
       "u = [\u263A] | j = [\u263A\"\u263B] |\n"},
      {"e = __ZQ_EVAL__(\"\u263A\" + \"x\")\ni = __ZQ_IIF__(0, a, b)\nk = __ZQ_IIF__(1, \"\u263A\", no)\n",
       "e = [\u263Ax] | i = b | k = [\u263A] |\n"},
      {"#define W \"\u263A\"\n#if W = \"\u263A\"\nyes\n#endif\n#if W = \"\u263B\"\nno\n#endif\n",
       "| | yes | | |\n"},
      {"#define G \"\u263A\"\n#define G \"\u263A\"\n#define G \"\u263B\"\nv = G\n",
       "| | | v = [\u263A] |\nmain.bas(3) error 4: Duplicated definition, G\n"},
      {"a = __ZQ_ARG_EXTRACT__(1, \"\u263A\", \"\u263B\")\nl = __ZQ_ARG_LEFTOF__(\"\u263A\" to \"\u263B\", TO)\n"
       "r = __ZQ_ARG_RIGHTOF__(\"\u263A\" to \"\u263B\", to)\n",
       "a = [\u263B] | l = [\u263A] | r = [\u263B] |\n"},
      {"#print x  \"\u263A\"\n#error bad \"\u263B\"\n", "| |\nx \"\u263A\"\nmain.bas(2) error: bad \"\u263B\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string out = run(bom + c.source);
    // The source-line echo of a Unicode source is empty.
    for (size_t at; (at = out.find(" in ''")) != std::string::npos;) out.erase(at, 6);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(PpTest, QuerySymbol) {
  // Query 6 answers whether a name is known, with 0 or -1, and does not complain about an
  // undefined one. Query 3 gives a type name as a token. A query number that is not supported is a
  // syntax error and leaves no value.
  const Case cases[] = {
      {"a = __ZQ_QUERY_SYMBOL__(6, undefined_name)\nb = __ZQ_QUERY_SYMBOL__(6, TRUE)\n", "a = 0 | b = - 1 |\n"},
      {"c = __ZQ_QUERY_SYMBOL__(3, TRUE)\nk = __ZQ_QUERY_SYMBOL__(0, TRUE)\n", "c = BOOLEAN | k = 2 |\n"},
      {"d = __ZQ_QUERY_SYMBOL__(9, integer)\n",
       "d = |\nmain.bas(1) error 17: Syntax error, expanding: __ZQ_QUERY_SYMBOL__ in 'd = __ZQ_QUERY_SYMBOL__(9, integer)'\n"},
  };
  runCases(this, cases, std::size(cases));
}

// Checks what is written to the output file when preprocessing only. Definitions are used up,
// while directives a later compile still needs are written out again.
TEST_F(PpTest, PreprocessOnlyOutputOfDirectives) {
  std::string ppPath = dir_ + "out.pp.bas";
  // The file is written by the runtime and not through file(), so it has to be noted for removal
  // here.
  files_.push_back(ppPath);
  start("#define A 1\n#inclib \"m\"\n#libpath \"lib dir\"\n#pragma push(constness)\n#pragma msbitfields\n"
        "#pragma pop(constness)\nx = A\n");
  // Set after start(), which resets the number to 0. The runtime hands out a free file number, and
  // the output is opened under it before the first token is read.
  cfgEnv.ppFileNumber = zq_FileFree();
  ASSERT_EQ(zq_FileOpen(zq_StrAllocTempDescZ(ppPath.c_str()), ZQ_FILE_MODE_OUTPUT, ZQ_FILE_ACCESS_ANY, 0,
                        cfgEnv.ppFileNumber, 0),
            0);
  std::string tokens;
  collected = &tokens;
  collectTokens();
  collected = nullptr;
  // Closed before the file is read back below, so that the written text has reached it.
  zq_FileClose(cfgEnv.ppFileNumber);
  cfgEnv.ppFileNumber = 0;
  FILE* f = fopen(ppPath.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
  fclose(f);
  // Whether the lexer writes the empty first line depends on its state
  // from earlier modules; the directive lines are what is judged here.
  text.erase(0, text.find_first_not_of('\n'));
  // Values left out in the source are written in full: push(constness) comes out with -1 and
  // msbitfields with '= -1'. The #define is gone and A is already replaced by 1.
  EXPECT_EQ(text,
            "#inclib \"m\"\n#libpath \"lib dir\"\n#pragma push(constness, -1)\n#pragma msbitfields = -1\n"
            "#pragma pop(constness)\nx = 1\n");
}

TEST_F(PpTest, DefinitionLimitsAndForms) {
  // Thirty-one parameters are accepted, p0 to p30; the thirty-second is an error and the macro is
  // not defined, so M32 stays a plain name. A macro declared with '?' takes its arguments without
  // parentheses up to the end of what encloses it: in O(M 1, 2) the comma belongs to M, and the
  // body [x] gets 1 + 2.
  const Case cases[] = {
      {"#define M31(p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19, p20, p21, p22, p23, p24, p25, p26, p27, p28, p29, p30) p30\nq = M31(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30)\n", "| q = 30 |\n"},
      {"#define M32(p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19, p20, p21, p22, p23, p24, p25, p26, p27, p28, p29, p30, p31) p31\nq = M32\n",
       "| q = M32 |\nmain.bas(1) error 79: Too many parameters, found ')' in '#define M32(p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19, p20, p21, p22, p23, p24, p25, p26, p27, p28, p29, p30, p31) p31'\n"},
      {"#assert 1 = 2\n#assert 2 = 2\n", "| |\nmain.bas(1) error 308: #ASSERT condition failed in '#assert 1 = 2'\n"},
      {"#macro M?(a, b)\na+b\n#endmacro\n#define O(x) [x]\nq = O(M 1, 2)\n", "| | q = [ 1 + 2 ] |\n"},
      {"#define 9x 1\n", "|\nmain.bas(1) error 14: Expected identifier, found 'x' in '#define 9x 1'\n"},
  };
  runCases(this, cases, std::size(cases));
}

namespace {

// TYPE S: x AS DOUBLE; TYPE T: a AS S, n AS INTEGER; ENUM Colors: red, green.
void declareTypesAndEnum() {
  // The types are made by direct calls, as no parser for TYPE runs in these tests. S is finished
  // before T gets a field of it, since the size of T depends on the size of S.
  Symbol* s = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "S", nullptr, false, 0, false, 0, 0);
  symUdtAddField(s, "x", 0, nullptr, DT_DOUBLE, nullptr, 0, 0, 0);
  symUdtEnd(s, false);
  Symbol* t = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "T", nullptr, false, 0, false, 0, 0);
  symUdtAddField(t, "a", 0, nullptr, DT_STRUCT, s, 0, 0, 0);
  symUdtAddField(t, "n", 0, nullptr, DT_INTEGER, nullptr, 0, 0, 0);
  symUdtEnd(t, false);
  // An explicit enum: its elements are found only through its name.
  Symbol* colors = symAddEnum("Colors", nullptr, 0, true);
  // The current namespace, list and hash node are noted before the enum is entered, because the
  // elements have to be added with the enum as the current scope.
  Symbol* ns = symCurrentNamespace();
  SymbolList* list = symCurrentList();
  ScopeHashNode* node = symCurrentHashNode();
  symSetCurrent(colors, &colors->enm.memberList, &colors->enm.hashNode);
  symHashPush(&colors->enm.hashNode);
  symAddEnumElement(colors, "red", 0, 0);
  symAddEnumElement(colors, "green", 1, 0);
  // Undoes the push before the former scope is made current again. From here on a bare red is not
  // found, which the query for red with the answer 0 relies on.
  symHashUnlink(&colors->enm.hashNode);
  symSetCurrent(ns, list, node);
}

}  // namespace

TEST_F(PpTest, QualifiedNamesInDirectives) {
  // A dotted name is followed through types and enums alike. An element inside an enum cannot be
  // removed, and after the error it is still there. For '#define k.y 1' the error is reported, yet
  // k is defined with the rest of the line as its body, so q becomes '. y 1'.
  const Case cases[] = {
      {"#ifdef Colors.green\ng\n#endif\n#ifndef Colors.blue\nb\n#endif\n", "| g | | | b | |\n"},
      {"#if defined(T.n) andalso not defined(T.m)\nn\n#endif\n#ifdef T.a\na\n#endif\n", "| n | | | a | |\n"},
      {"#undef Colors.green\n#ifdef Colors.green\nkept\n#endif\n",
       "| | kept | |\nmain.bas(1) error 123: Symbols defined inside namespaces cannot be removed, found 'green' in "
       "'#undef Colors.green'\n"},
      {"#define k.y 1\nq = k\n",
       "| q = . y 1 |\nmain.bas(1) error 90: Identifier cannot include periods, found '.' in '#define k.y 1'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The symbols are declared again for each case, since each run works in a new module.
    EXPECT_EQ(run(c.source, declareTypesAndEnum), c.expected);
  }
}

TEST_F(PpTest, QuerySymbolWalksFieldChains) {
  // T.a.x goes through the field a to its type S and on to x, so the answer is DOUBLE, while T.a
  // stops at the name of the struct. The bare name red is unknown, because the enum is an explicit
  // one.
  const Case cases[] = {
      {"a = __ZQ_QUERY_SYMBOL__(3, T.a.x)\nb = __ZQ_QUERY_SYMBOL__(3, T.a)\nc = __ZQ_QUERY_SYMBOL__(3, T.n)\n",
       "a = DOUBLE | b = S | c = INTEGER |\n"},
      {"k = __ZQ_QUERY_SYMBOL__(0, T.a.x)\nf = __ZQ_QUERY_SYMBOL__(4, T.a)\nm = __ZQ_QUERY_SYMBOL__(1, T.a.x)\n",
       "k = 10 | f = S | m = 16 |\n"},
      {"e = __ZQ_QUERY_SYMBOL__(0, Colors.green)\nr = __ZQ_QUERY_SYMBOL__(6, red)\n", "e = 2 | r = 0 |\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(run(c.source, declareTypesAndEnum), c.expected);
  }
}

TEST_F(PpTest, PragmaReserveFillsTheReservedNameTables) {
  struct ReserveCase {
    const char* source;
    const char* name;
    int asmKeyword;  // parseIsAsmKeyword of the lower-cased name afterwards
    int externName;  // parseIsReservedExternName
    const char* diagnostics;
  };
  const ReserveCase cases[] = {
      {"#pragma reserve (asm) Foo\n", "foo", -1, 0, ""},
      {"#pragma reserve (extern) foo\n", "foo", 0, -1, ""},
      {"#pragma reserve (asm, extern) foo\n", "foo", -1, -1, ""},
      {"#pragma reserve foo\n", "foo", 0, 0, ""},
      {"#pragma reserve (asm, asm) foo\n", "foo", 0, 0, "main.bas(1) error 17: Syntax error, asm"},
      {"#pragma reserve (asm) foo\n#pragma reserve (asm) FOO\n", "foo", -1, 0,
       "main.bas(2) error 4: Duplicated definition, FOO"},
      // Registers are assembler words and, on x86, external names already.
      {"#pragma reserve (asm) eax\n", "eax", -1, -1, "main.bas(1) error 4: Duplicated definition, eax"},
      {"#pragma reserve (extern) rsp\n", "rsp", -1, -1, "main.bas(1) error 4: Duplicated definition, rsp"},
      {"#pragma reserve (asm foo\n", "foo", 0, 0, "main.bas(1) error 7: Expected ')'"},
  };
  for (const ReserveCase& c : cases) {
    SCOPED_TRACE(c.source);
    std::string out = run(c.source);
    // Asked before the next run, while the reservations of this module are still in force.
    EXPECT_EQ(parseIsAsmKeyword(c.name), c.asmKeyword);
    EXPECT_EQ(parseIsReservedExternName(c.name), c.externName);
    if (*c.diagnostics)
      EXPECT_NE(out.find(c.diagnostics), std::string::npos) << out;
    else
      EXPECT_EQ(out.find("error"), std::string::npos) << out;
  }
  // A reservation ends with its module.
  run("#pragma reserve (asm, extern) gone\n");
  // Starting a second module ends the first, and the name reserved there has to be free again.
  run("\n");
  EXPECT_EQ(parseIsAsmKeyword("gone"), 0);
  EXPECT_EQ(parseIsReservedExternName("gone"), 0);
}

TEST_F(PpTest, EvaluationErrorDropsTheRestOfTheLine) {
  // The rest is dropped up to the line end and not just to the colon: more does not appear either.
  // The tokens before the macro have already gone out, and the next line is read normally.
  const Case cases[] = {
      {"e = __ZQ_EVAL__(1 2) + 1 : more\nnext\n",
       "e = | next |\nmain.bas(1) error 17: Syntax error, 1 2 in 'e = __ZQ_EVAL__(1 2) + 1 : more'\n"},
      {"i = __ZQ_IIF__(1 2, a, b) c\nnext\n",
       "i = | next |\nmain.bas(1) error 17: Syntax error, 1 2 in 'i = __ZQ_IIF__(1 2, a, b) c'\n"},
  };
  runCases(this, cases, std::size(cases));
}

// Main source and included file differ in encoding, so two definitions of one macro have to be
// compared by their characters and not by their stored bytes.
TEST_F(PpTest, RedefinitionAcrossFileEncodings) {
  // Makes UTF-16 text with the low byte first: the mark FF FE, then each character followed by a
  // zero byte, so that '#' becomes 23 00. This holds for ASCII input, where the upper byte is 0.
  auto utf16 = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
      out += c;
      out += '\0';
    }
    return out;
  };
  file("same.bi", utf16("#define X 1\n#define Y 2\n"));
  file("other.bi", utf16("#define X 3\n"));
  // Equal bodies pass silently. The five line ends are two definitions in main.bas, two in same.bi
  // and the #include line itself. With 3 against 1 the error names other.bi, and X keeps the value
  // 1.
  const Case cases[] = {
      {"#define X 1\n#define Y 2\n#include \"same.bi\"\nv = X + Y\n", "| | | | | v = 1 + 2 |\n"},
      {"#define X 1\n#include \"other.bi\"\nv = X\n",
       "| | | v = 1 |\nother.bi(1) error 4: Duplicated definition, X\n"},
  };
  runCases(this, cases, std::size(cases));
}

TEST_F(PpTest, ArgExtractSplitsOutsideLiteralsAndParentheses) {
  // The escaped quote in the first argument does not end its literal, so the comma after it does
  // not split. The arguments are therefore the escaped string at 0, \"c,d\" at 1 and the
  // parenthesised pair at 2.
  const Case cases[] = {
      {"a = __ZQ_ARG_EXTRACT__(1, !\"x\\\", y\", \"c,d\", (3, 4))\n", "a = [c,d] |\n"},
      {"b = __ZQ_ARG_EXTRACT__(2, !\"x\\\", y\", \"c,d\", (3, 4))\n", "b = ( 3 , 4 ) |\n"},
      {"c = __ZQ_ARG_EXTRACT__(0, !\"x\\\", y\", 1)\n", "c = [x\\\", y] |\n"},
  };
  runCases(this, cases, std::size(cases));
}
