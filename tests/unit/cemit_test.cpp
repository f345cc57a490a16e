// C back end: sections and line writer, literal texts, and the generated C
// compiled and run by the real gcc.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "cemit.h"

extern char** environ;

namespace {

// Runs argv[0] found on PATH; the exit status, or -1 when it cannot start.
int runTool(const std::vector<std::string>& args, const std::string& outFile = "") {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

bool haveGcc() {
  static int have = -1;
  if (have < 0)
    have = runTool({"gcc", "--version"}, "/dev/null") == 0 ? 1 : 0;
  return have == 1;
}

std::string tempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/zqc_cemit_" + std::to_string(getpid()) + "_" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compiles C source with the warnings made errors and runs it; the exit
// status of the program, or a failure with gcc's messages.
::testing::AssertionResult compileAndRun(const std::string& source, int* exitCode) {
  std::string cFile = tempPath("t.c"), exe = tempPath("t.exe"), log = tempPath("t.log");
  std::ofstream(cFile, std::ios::binary) << source;
  int rc = runTool({"gcc", "-std=gnu99", "-trigraphs", "-Wall", "-Werror", "-o", exe, cFile, "-lm"}, log);
  std::string messages = readFile(log);
  std::remove(log.c_str());
  if (rc != 0) {
    std::remove(cFile.c_str());
    return ::testing::AssertionFailure() << "gcc failed:\n" << messages << "\nsource:\n" << source;
  }
  *exitCode = runTool({exe});
  std::remove(cFile.c_str());
  std::remove(exe.c_str());
  return ::testing::AssertionSuccess();
}

// A fresh module state with the header and body sections open.
void openSections(bool lineInfo = false) {
  cEmitSectionsReset();
  cEmitCtx.lineInfo = lineInfo;
  cEmitSetLineFile("a.bas");
  cEmitSectionPush();
  cEmitSectionPush();
}

}  // namespace

TEST(CEmitSections, ScopeWithoutLinesLeavesNoTrace) {
  openSections();
  cEmitLine("int32 a;", false);
  cEmitSectionPush();
  cEmitSectionPush();
  cEmitSectionPop();
  cEmitLine("x = 1;", false);
  cEmitSectionPop();
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0), "int32 a;\nx = 1;\n");
}

TEST(CEmitSections, ReusedSlotStartsEmptyAndIndentIsInherited) {
  openSections();
  cEmitSectionPush();
  cEmitIndentInc();
  cEmitLine("old;", false);
  cEmitSectionPop();  // appended to the body
  cEmitSectionPush();  // the same slot again, its old text never cleared
  cEmitLine("{", false);
  cEmitIndentInc();
  cEmitSectionPush();
  cEmitLine("inner;", false);
  cEmitSectionPop();
  cEmitIndentDec();
  cEmitLine("}", false);
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(1), "\told;\n{\n\tinner;\n}\n");
}

TEST(CEmitSections, SelectWritesIntoHeaderWhileProcedureIsOpen) {
  openSections();
  cEmitSectionPush();
  EXPECT_TRUE(cEmitInProcedure());
  cEmitLine("body;", false);
  int previous = cEmitSectionSelect(0);
  EXPECT_FALSE(cEmitInProcedure());
  cEmitLine("decl;", false);
  cEmitSectionRestore(previous);
  cEmitSectionPop();
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0), "decl;\nbody;\n");
}

TEST(CEmitSections, DeepNestingGrowsTheStack) {
  openSections();
  for (int i = 0; i < 300; i++)
    cEmitSectionPush();
  cEmitLine("deep;", true);
  for (int i = 0; i < 302; i++)
    cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0), "deep;\n");
}

TEST(CEmitLineWriter, LineInfoPrecedesEveryLineUnlessSuppressed) {
  openSections(true);
  cEmitCtx.lineNum = 7;
  cEmitLine("a;", false);
  cEmitLine("b;", false);
  cEmitLine("c;", true);
  cEmitSectionPop();
  EXPECT_EQ(cEmitSectionText(0),
            "#line 7 \"a.bas\"\na;\n#line 7 \"a.bas\"\nb;\nc;\n");
}

TEST(CEmitLineWriter, FileNamesAreEscapedForTheDirective) {
  struct Case { const char* name; const char* expected; };
  const Case cases[] = {
      {"C:\\src\\a.bas", "C:\\\\src\\\\a.bas"},
      {"we\"ird.bas", "we\\\"ird.bas"},
      {"tab\there", "tab\\011here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cEmitSetLineFile(c.name);
    EXPECT_EQ(cEmitCtx.fileName, c.expected);
  }
}

TEST(CEmitLiterals, Integers) {
  struct Case { int64_t value; int64_t size; bool isSigned; const char* text; };
  const Case cases[] = {
      {12, 8, true, "12ll"},
      {-1, 8, true, "-1ll"},
      {INT64_MIN, 8, true, "-9223372036854775808ull"},
      {-5, 4, true, "-5"},
      {INT32_MIN, 4, true, "-2147483648u"},
      {-1, 8, false, "18446744073709551615ull"},
      {4294967295, 4, false, "4294967295u"},
      {255, 1, false, "255u"},
      {-1, 2, false, "4294967295u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cEmitIntLiteralOf(c.value, c.size, c.isSigned), c.text);
  }
}

TEST(CEmitLiterals, FloatSpecialValues) {
  double inf = std::numeric_limits<double>::infinity();
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(cEmitFloatLiteralOf(inf, false), "__builtin_inf()");
  EXPECT_EQ(cEmitFloatLiteralOf(-inf, true), "(-__builtin_inff())");
  EXPECT_EQ(cEmitFloatLiteralOf(nan, false), "__builtin_nan( \"\" )");
  EXPECT_EQ(cEmitFloatLiteralOf(-nan, true), "(-__builtin_nanf( \"\" ))");
  EXPECT_EQ(cEmitFloatLiteralOf(1.5, true).back(), 'f');
}

TEST(CEmitLiterals, Strings) {
  struct Case { std::string text; const char* literal; };
  const Case cases[] = {
      {"A?" "?=B", "\"A?\" \"?=B\""},
      {"\nF", "\"\\x0A\" \"F\""},
      {"\\\"", "\"\\x5C\\x22\""},
      {"\xC8", "\"\\xC8\""},
      {"", "\"\""},
      {std::string("a\0b", 3), "\"a\\x00\" \"b\""}, {std::string("a\0z", 3), "\"a\\x00z\""},
      {"??x", "\"??x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    std::string out;
    cEmitStrLiteral(out, c.text, static_cast<int64_t>(c.text.size()) + 1);
    EXPECT_EQ(out, c.literal);
  }
  std::string wide;
  const char16_t e9[] = u"\u00E9A";
  cEmitWstrLiteralOf(wide, e9, 3, 4);
  EXPECT_EQ(wide, "L\"\\x000000E9\" L\"A\"");
}

// The C compiler must read back exactly the bytes and values that were meant.
TEST(CEmitLiterals, GccReadsBackWhatWasWritten) {
  if (!haveGcc())
    GTEST_SKIP() << "gcc not found";
  const std::string texts[] = {
      "A?" "?=B?" "?/C?" "?'", "\n0F\t7", "quote\"back\\slash", std::string("nul\0" "9z", 6), "\xC8\xFF" "a",
      "??????", "",
  };
  std::string source = "#include <string.h>\n#include <math.h>\nint main( void ) {\n\tint bad = 0;\n";
  for (const std::string& t : texts) {
    std::string lit, bytes;
    cEmitStrLiteral(lit, t, static_cast<int64_t>(t.size()) + 1);
    for (unsigned char c : t)
      bytes += std::to_string(c) + ", ";
    source += "\t{ static const char s[] = " + lit + "; static const unsigned char b[] = { " + bytes +
              "0 }; if( sizeof s != sizeof b || memcmp( s, b, sizeof b ) ) bad |= 1; }\n";
  }
  const double values[] = {1.5, -2.0, 0.1, 1e300, 4.9406564584124654e-324, -0.0, 3.0e-39};
  for (double v : values) {
    char bits[40];
    std::snprintf(bits, sizeof bits, "%.17e", v);
    source += "\t{ double d = " + cEmitFloatLiteralOf(v, false) + "; double e = " + bits +
              "; if( memcmp( &d, &e, sizeof d ) ) bad |= 2; }\n";
  }
  source += "\tif( !isinf( " + cEmitFloatLiteralOf(-std::numeric_limits<double>::infinity(), true) +
            " ) ) bad |= 4;\n";
  source += "\tif( " + cEmitIntLiteralOf(INT64_MIN, 8, true) + " != (-9223372036854775807ll - 1) ) bad |= 8;\n";
  source += "\tif( (int)" + cEmitIntLiteralOf(INT32_MIN, 4, true) + " != (-2147483647 - 1) ) bad |= 16;\n";
  source += "\treturn bad;\n}\n";
  int exitCode = -1;
  ASSERT_TRUE(compileAndRun(source, &exitCode));
  EXPECT_EQ(exitCode, 0);
}
