// The implicit entry procedures as the built zqc declares them, read from the
// C it writes (-r stops there). Running programs is the fixtures' job.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class EntryProcs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zqc-wire-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a.bas") << "PRINT 1\n";
    std::ofstream(dir / "a2.bas") << "";
  }
  void TearDown() override { fs::remove_all(dir); }

  int run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(ZQC_BINARY_DIR) + "/zqc"};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolOptions options;
    options.dir = dir;
    return runTool(argv, dir / "zqc.out", options);
  }

  std::string read(const std::string& name) { return readFile(dir / name); }

  fs::path dir;
};

TEST_F(EntryProcs, EachModuleGetsItsImplicitProcedure) {
  struct Case {
    std::vector<std::string> args;
    const char* file;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      // main starts and ends the runtime around the module's statements.
      {{"-m", "a", "a.bas"},
       "a.c",
       {"int32 main( int32 __ZQ_ARGC__$0, char** __ZQ_ARGV__$0 )", "\tzq_Init( __ZQ_ARGC__$0, (uint8**)__ZQ_ARGV__$0, 0 );",
        "\tzq_End( 0 );"},
       {"static int32 main"}},
      {{"-m", "a", "-entry", "start", "a.bas"}, "a.c", {"int32 start( int32 __ZQ_ARGC__$0"}, {"int32 main("}},
      // A module without statements still gets its private constructor.
      {{"-m", "a", "a.bas", "a2.bas"},
       "a2.c",
       {"static void zq_ctor__a2( void ) __attribute__(( constructor ));"},
       {"main("}},
      // A shared library: main is private under a temporary name, and a
      // library constructor calls it when the library is loaded.
      {{"-dll", "-m", "a", "a.bas"},
       "a.c",
       {"__attribute__(( constructor )) static void __zq_DllMain_ctor( void )", "( 0, (uint8**)0ull );"},
       {"int32 main(", "zq_End("}},
      {{"-dll", "-target", "win64", "-m", "a", "a.bas"},
       "a.c",
       {"DllMain( void* __ZQ_DLLINSTANCE__$1, uint64 __ZQ_DLLREASON__$1, void* __ZQ_DLLRESERVED__$1 )",
        "zq$result$1 = 1ll;", "if( __ZQ_DLLREASON__$1 != 1ull ) goto", "( 0, (uint8**)0ull );"},
       {"int32 main(", "__zq_DllMain_ctor"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"-r"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(run(args), 0) << read("zqc.out");
    std::string text = read(c.file);
    for (const std::string& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
  }
}

}  // namespace
