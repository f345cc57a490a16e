// -g programs under valgrind, one row per back end: valgrind reads the debug
// info of the program and of the runtime linked into it before the program
// starts, and gives up on the whole run when it cannot. The 64-bit rows run
// under memcheck, so a bad read or write, a jump on an uninitialised value or
// a block left without a pointer, in the runtime or the generated code, fails
// the row.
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

// Strings grown and cut, a dynamic array kept through REDIM PRESERVE and
// passed on, a record on the heap, PRINT USING: the runtime's heap at work.
// Arrays of objects (a field, a local, a shared one, NEW[]) whose constructor
// takes a string default: each element's call makes a temporary of its own.
// SELECT CASE on wide texts: the copies its tests make, matched or not.
const char* const kSource =
    "TYPE TAGGED\n"
    "  DECLARE CONSTRUCTOR(BYREF L AS STRING = \"tag\")\n"
    "  LABEL AS STRING\n"
    "END TYPE\n"
    "CONSTRUCTOR TAGGED(BYREF L AS STRING = \"tag\")\n"
    "  LABEL = L\n"
    "END CONSTRUCTOR\n"
    "TYPE SHELF\n"
    "  ITEMS(1 TO 3) AS TAGGED\n"
    "END TYPE\n"
    "SUB STACKED()\n"
    "  DIM LOCALS(1 TO 3) AS TAGGED\n"
    "  DIM S AS SHELF\n"
    "  PRINT LOCALS(3).LABEL; S.ITEMS(3).LABEL\n"
    "END SUB\n"
    "STACKED\n"
    "DIM SHARED KEPT(1 TO 3) AS TAGGED\n"
    "DIM Q AS TAGGED PTR = NEW TAGGED[3]\n"
    "PRINT KEPT(3).LABEL; Q[2].LABEL\n"
    "DELETE[] Q\n"
    "\n"
    "TYPE PT\n"
    "  X AS INTEGER\n"
    "  NAME AS STRING\n"
    "END TYPE\n"
    "\n"
    "FUNCTION JOIN(A() AS STRING, BYVAL SEP AS STRING) AS STRING\n"
    "  DIM R AS STRING\n"
    "  FOR I AS INTEGER = LBOUND(A) TO UBOUND(A)\n"
    "    IF I > LBOUND(A) THEN R += SEP\n"
    "    R += A(I)\n"
    "  NEXT\n"
    "  RETURN R\n"
    "END FUNCTION\n"
    "\n"
    "DIM WORDS() AS STRING\n"
    "FOR I AS INTEGER = 1 TO 5\n"
    "  REDIM PRESERVE WORDS(1 TO I)\n"
    "  WORDS(I) = STRING(I, 64 + I) & STR(I * I)\n"
    "NEXT\n"
    "DIM S AS STRING = JOIN(WORDS(), \",\")\n"
    "PRINT S; LEN(S); INSTR(S, \"CCC\"); UCASE(MID(S, 4, 3)); VAL(\"2.5\") * 3\n"
    "DIM P AS PT PTR = NEW PT\n"
    "P->X = 7\n"
    "P->NAME = LEFT(S, 2) & RIGHT(S, 3)\n"
    "PRINT P->X, P->NAME\n"
    "DELETE P\n"
    "PRINT USING \"##.## &\"; 3.14159; \"pi\"\n"
    "DIM W AS WSTRING * 10 = \"gamma\"\n"
    "DIM HITS AS INTEGER\n"
    "FOR K AS INTEGER = 1 TO 3\n"
    "  SELECT CASE W\n"
    "  CASE \"alpha\": HITS += 1\n"
    "  CASE \"beta\": HITS += 2\n"
    "  END SELECT\n"
    "  SELECT CASE WSTR(LEFT(S, K))\n"
    "  CASE \"A\": HITS += 10\n"
    "  CASE \"A1\", \"A1,\": HITS += 100\n"
    "  END SELECT\n"
    "NEXT\n"
    "PRINT HITS\n";

const char* const kOutput =
    "tagtag\n"
    "tagtag\n"
    "A1,BB4,CCC9,DDDD16,EEEEE25 26 8BB4 7.5\n"
    " 7            A1E25\n"
    " 3.14 pi\n"
    " 210\n";

struct Row {
  const char* name;
  std::vector<std::string> args;  // zqc's back-end options
  const char* tool = nullptr;     // an outside tool the back end needs
  const char* target = nullptr;   // a cross target whose runtime must be built
  // memcheck cannot start a 32-bit program without the symbols of the i386
  // C library's loader, which no package of the build brings: those rows
  // run under the tool that only reads the debug info and runs the program.
  bool memcheck = true;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::vector<Row> kRows = {
    {.name = "c", .args = {"-gen", "gcc"}},
    {.name = "llvm", .args = {"-gen", "llvm"}, .tool = "llc"},
    {.name = "llvmO2", .args = {"-gen", "llvm", "-O", "2"}, .tool = "llc"},
    {.name = "gas64", .args = {"-gen", "gas64"}},
    {.name = "c32", .args = {"-target", "linux-x86", "-gen", "gcc"}, .target = "linux-x86", .memcheck = false},
    {.name = "llvm32",
     .args = {"-target", "linux-x86", "-gen", "llvm"},
     .tool = "llc",
     .target = "linux-x86",
     .memcheck = false},
    {.name = "gas", .args = {"-target", "linux-x86", "-gen", "gas"}, .target = "linux-x86", .memcheck = false},
};

class Valgrind : public testing::TestWithParam<Row> {
 protected:
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  fs::path dir;
};

// Runs with its normal output, and valgrind has nothing to say: no message
// about the debug info, no error.
TEST_P(Valgrind, RunsCleanWithDebugInfo) {
  const Row& row = GetParam();
  if (!toolRuns("valgrind")) ZQC_SKIP_WITHOUT("valgrind");
  if (row.tool != nullptr && !toolRuns(row.tool)) ZQC_SKIP_WITHOUT(row.tool);
  if (row.target != nullptr && !fs::exists(kBuild + "/lib/" + row.target + "/libzq.a"))
    ZQC_SKIP_WITHOUT(std::string("lib/") + row.target + "/");
  dir = fs::path(testTempPath("zqc-valgrind", row.name));
  fs::create_directories(dir);
  std::ofstream(dir / "v.bas") << kSource;
  ToolOptions options;
  options.dir = dir.string();
  std::string log = (dir / "log").string();
  std::vector<std::string> compile = {kBuild + "/zqc", "-g"};
  compile.insert(compile.end(), row.args.begin(), row.args.end());
  compile.insert(compile.end(), {"v.bas", "-x", "v"});
  ASSERT_EQ(runTool(compile, log, options), 0) << readFile(log);

  options.mergeErr = false;
  options.errFile = (dir / "valgrind.err").string();
  std::vector<std::string> run = {"valgrind", "-q", "--error-exitcode=99"};
  if (row.memcheck) run.insert(run.end(), {"--leak-check=full", "--errors-for-leak-kinds=definite"});
  else run.emplace_back("--tool=none");
  run.push_back((dir / "v").string());
  std::string out = (dir / "v.out").string();
  int code = runTool(run, out, options);
  std::string messages = readFile(options.errFile);
  EXPECT_EQ(code, 0) << messages;
  EXPECT_EQ(messages, "");
  EXPECT_EQ(readFile(out), kOutput);
}

INSTANTIATE_TEST_SUITE_P(Rows, Valgrind, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
