// How the compiler's time and memory grow with its input: programs made to
// a size are compiled (-r) by the built zqc, whose CPU time and peak memory
// are compared across sizes. Ratios leave room for a busy machine; the
// absolute bounds are generous and left to the optimised build, as the
// sanitizer build runs the compiler many times slower.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Usage {
  int exitCode;
  double seconds;  // user and system CPU time
  double megabytes;  // peak resident size
  std::string out;
};

class Growth : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("zqc-growth-" + std::to_string(getpid()));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // Compiles source as x.bas with -r; its messages are in out.
  Usage compile(const std::string& source) {
    std::ofstream(root / "x.bas") << source;
    const fs::path zqc = fs::path(ZQC_BINARY_DIR) / "zqc";
    const fs::path log = root / "log";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(root.c_str()) != 0) _exit(99);
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      execl(zqc.c_str(), zqc.c_str(), "-r", "x.bas", static_cast<char*>(nullptr));
      _exit(98);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {-1, 0, 0, "cannot run zqc"};
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            static_cast<double>(usage.ru_maxrss) / 1024, text.str()};
  }

  fs::path root;
};

// Macros M0 to M<levels - 1> each doubling the next: 2^levels copies of the
// last one's body in one statement.
std::string doublingMacros(int levels, const std::string& body) {
  std::string source;
  for (int i = 0; i < levels; i++)
    source += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" + std::to_string(i + 1) + "\n";
  source += "#define M" + std::to_string(levels) + (body.empty() ? "" : " " + body) + "\n";
  return source + "PRINT M0 1\n";
}

TEST_F(Growth, MacroExpansionIsLinearInTheTextItMakes) {
  const int small = kSanitized ? 14 : 16;
  Usage a = compile(doublingMacros(small, ""));
  Usage b = compile(doublingMacros(small + 2, ""));
  ASSERT_EQ(a.exitCode, 0) << a.out;
  ASSERT_EQ(b.exitCode, 0) << b.out;
  // Four times the copies: four times the time when linear, sixteen when
  // square.
  EXPECT_LT(b.seconds, 6 * a.seconds + 0.05) << a.seconds << " s, then " << b.seconds << " s";
  EXPECT_LT(b.megabytes, 6 * a.megabytes) << a.megabytes << " MB, then " << b.megabytes << " MB";
  if (kSanitized) return;
  Usage copies = compile(doublingMacros(18, "1 +"));
  EXPECT_LT(copies.seconds, 2.0);
  // 2^30 copies: the text outgrows what the lexer holds, which is an error,
  // not an abort or the end of the machine's memory (after the parser's own
  // error for so long an expression, when the copies make one).
  for (const char* body : {"", "1 +"}) {
    SCOPED_TRACE(body);
    Usage huge = compile(doublingMacros(30, body));
    EXPECT_EQ(huge.exitCode, 1) << huge.out;
    const char* first = *body ? "error 27: Recursion level too deep" : "error 80: Macro text too long";
    EXPECT_NE(huge.out.find(first), std::string::npos) << huge.out;
    EXPECT_LT(huge.seconds, 10.0);
    EXPECT_LT(huge.megabytes, 1024.0);
  }
}

// Pairs of module-level lines: a label, then a jump to a label in random
// order (ahead or behind).
std::string shuffledJumps(int count) {
  std::vector<int> target(static_cast<size_t>(count));
  std::iota(target.begin(), target.end(), 0);
  std::shuffle(target.begin(), target.end(), std::mt19937(7));
  std::string source;
  for (int i = 0; i < count; i++)
    source += "L" + std::to_string(i) + ":\nGOTO L" + std::to_string(target[static_cast<size_t>(i)]) + "\n";
  return source;
}

TEST_F(Growth, ModuleLevelJumpChecksAreLinear) {
  Usage a = compile(shuffledJumps(10000));
  Usage b = compile(shuffledJumps(40000));
  ASSERT_EQ(a.exitCode, 0) << a.out;
  ASSERT_EQ(b.exitCode, 0) << b.out;
  EXPECT_LT(b.seconds, 8 * a.seconds + 0.05) << a.seconds << " s, then " << b.seconds << " s";
}

}  // namespace
