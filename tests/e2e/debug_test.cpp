// -g under every back end, as a user tries it: one batch gdb session per
// row stops at a line inside a SUB, shows the backtrace and prints a local,
// a DOUBLE parameter, module-level variables, an array element, a record's
// field and a string's text by the names the symbol table keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ci_skip.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = ZQC_BINARY_DIR;

// Line 16 is inside SHOW, which OUTER calls from the main module.
const char* const kSource =
    "TYPE PT\n"
    "  X AS INTEGER\n"
    "  Y AS DOUBLE\n"
    "  TAG AS ZSTRING * 4\n"
    "END TYPE\n"
    "\n"
    "DIM SHARED TOTAL AS INTEGER\n"
    "DIM SHARED NUMS(1 TO 3) AS INTEGER\n"
    "DIM SHARED P AS PT\n"
    "DIM SHARED TEXT AS STRING\n"
    "DIM PLAIN AS INTEGER\n"
    "\n"
    "SUB SHOW(BYVAL SCALE AS DOUBLE)\n"
    "  DIM LOCALVAL AS INTEGER\n"
    "  LOCALVAL = 7\n"
    "  PRINT LOCALVAL * SCALE\n"
    "END SUB\n"
    "\n"
    "SUB OUTER()\n"
    "  SHOW 2.5\n"
    "END SUB\n"
    "\n"
    "TOTAL = 42\n"
    "NUMS(2) = 20\n"
    "P.X = 3\n"
    "P.Y = 1.5\n"
    "P.TAG = \"ab\"\n"
    "TEXT = \"hello\"\n"
    "PLAIN = 11\n"
    "DIM DYN() AS INTEGER\n"
    "REDIM DYN(1 TO 3)\n"
    "DYN(2) = 5\n"
    "OUTER\n";

// A gdb command and what its output must contain.
struct Check {
  std::string command;
  std::string expected;
};

struct Row {
  const char* name;
  std::vector<std::string> args;  // zqc's back-end options
  const char* tool = nullptr;     // an outside tool the back end needs
  const char* target = nullptr;   // a cross target whose runtime must be built
  // gdb takes a stabs program's language from its file name alone, and
  // knows none for .bas: the README's setting tells it.
  bool stabs = false;
  bool cNames = false;  // the C back end's names: NAME$ and NAME$<scope>, C arrays from 0
  bool dynamicArrays = false;  // a dynamic array shows its elements, not its descriptor
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {.name = "c", .args = {"-gen", "gcc"}, .cNames = true},
      {.name = "llvm", .args = {"-gen", "llvm"}, .tool = "llc", .dynamicArrays = true},
      {.name = "gas64", .args = {"-gen", "gas64"}, .stabs = true},
      {.name = "gas", .args = {"-target", "linux-x86", "-gen", "gas"}, .target = "linux-x86", .stabs = true},
      {.name = "gassse",
       .args = {"-target", "linux-x86", "-gen", "gas", "-fpu", "sse"},
       .target = "linux-x86",
       .stabs = true},
  };
  return table;
}

std::vector<Check> checks(const Row& row) {
  auto name = [&](const char* plain, const char* c) { return std::string(row.cNames ? c : plain); };
  std::vector<Check> list = {
      {"bt", "SHOW (" + name("SCALE", "SCALE$1") + "=2.5) at "},
      {"bt", "in OUTER () at "},
      {"bt", "in main ("},
      {"bt", "d.bas:20"},
      {"print " + name("LOCALVAL", "LOCALVAL$1"), " = 7"},
      {"print " + name("SCALE", "SCALE$1"), " = 2.5"},
      {"print " + name("TOTAL", "TOTAL$"), " = 42"},
      {"print " + name("NUMS[2]", "NUMS$[1]"), " = 20"},
      {"print " + name("P.Y", "P$.Y"), " = 1.5"},
      {"print " + name("TEXT.data", "TEXT$.data"), "\"hello\""},
      {"print " + name("P.TAG", "P$.TAG"), "\"ab\\000"},
      {"info locals", name("LOCALVAL", "LOCALVAL$1") + " = 7"},
      // The main module's plain DIM variables live in the main frame.
      {"frame 2", "in main ("},
      {"print " + name("PLAIN", "PLAIN$0"), " = 11"},
  };
  if (row.dynamicArrays) list.push_back({"print DYN[2]", " = 5"});
  return list;
}

// Sibling SCOPE blocks and their procedure, each with its own K.
const char* const kScopes =
    "SUB TWO()\n"
    "  DIM K AS INTEGER = 9\n"
    "  SCOPE\n"
    "    DIM K AS INTEGER = 1\n"
    "    PRINT K\n"
    "  END SCOPE\n"
    "  SCOPE\n"
    "    DIM K AS INTEGER = 2\n"
    "    PRINT K\n"
    "  END SCOPE\n"
    "  PRINT K\n"
    "END SUB\n"
    "TWO\n";

class Gdb : public testing::TestWithParam<Row> {
 protected:
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Compiles source as d.bas under the row's back end, runs it under gdb to
  // the first of the breakpoints, and checks what each command shows.
  void session(const std::string& source, const std::vector<std::string>& breaks, const std::vector<Check>& list) {
    const Row& row = GetParam();
    if (!toolRuns("gdb")) ZQC_SKIP_WITHOUT("gdb");
    if (row.tool != nullptr && !toolRuns(row.tool)) ZQC_SKIP_WITHOUT(row.tool);
    if (row.target != nullptr && !fs::exists(kBuild + "/lib/" + row.target + "/libzq.a"))
      ZQC_SKIP_WITHOUT(std::string("lib/") + row.target + "/");
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
      if (c == '/') c = '_';
    dir = fs::path(testTempPath("zqc-gdb", test));
    fs::create_directories(dir);
    std::ofstream(dir / "d.bas") << source;
    ToolOptions options;
    options.dir = dir.string();
    std::string log = (dir / "log").string();
    std::vector<std::string> compile = {kBuild + "/zqc", "-g"};
    compile.insert(compile.end(), row.args.begin(), row.args.end());
    compile.insert(compile.end(), {"d.bas", "-x", "d"});
    ASSERT_EQ(runTool(compile, log, options), 0) << readFile(log);

    // Each command's output follows a marker of its own.
    std::vector<std::string> gdb = {"gdb", "-batch", "-nx", "-iex", "set debuginfod enabled off"};
    if (row.stabs) gdb.insert(gdb.end(), {"-iex", "set extension-language .bas c"});
    for (const std::string& line : breaks) gdb.insert(gdb.end(), {"-ex", "break d.bas:" + line});
    gdb.insert(gdb.end(), {"-ex", "run"});
    for (size_t i = 0; i < list.size(); i++)
      gdb.insert(gdb.end(), {"-ex", "echo @@" + std::to_string(i) + "\\n", "-ex", list[i].command});
    gdb.insert(gdb.end(), {"-ex", "echo @@end\\n", "-ex", "kill", (dir / "d").string()});
    std::string out = (dir / "gdb.out").string();
    ASSERT_EQ(runTool(gdb, out, options), 0) << readFile(out);
    std::string text = readFile(out);
    for (size_t i = 0; i < list.size(); i++) {
      std::string head = "@@" + std::to_string(i) + "\n";
      size_t from = text.find(head);
      ASSERT_NE(from, std::string::npos) << text;
      from += head.size();
      std::string section = text.substr(from, text.find("@@", from) - from);
      EXPECT_NE(section.find(list[i].expected), std::string::npos)
          << list[i].command << " should show " << list[i].expected << ", shows:\n" << section;
    }
  }

  fs::path dir;
};

TEST_P(Gdb, BreaksAndPrints) { session(kSource, {"16"}, checks(GetParam())); }

// Each block's K where it runs: gdb looks a name up from the innermost block
// out. The rows with BASIC names (gcc numbers the C names of the blocks').
class GdbScopes : public Gdb {};

std::vector<Row> basicNameRows() {
  std::vector<Row> list;
  for (const Row& row : rows())
    if (!row.cNames) list.push_back(row);
  return list;
}

TEST_P(GdbScopes, FindsEachScopesVariable) {
  session(kScopes, {"5", "9", "11"},
          {{"print K", " = 1"}, {"continue", ""}, {"print K", " = 2"}, {"continue", ""}, {"print K", " = 9"}});
}

INSTANTIATE_TEST_SUITE_P(Rows, Gdb, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Rows, GdbScopes, testing::ValuesIn(basicNameRows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
