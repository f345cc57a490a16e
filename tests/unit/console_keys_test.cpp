// The keyboard of a program on a terminal: INPUT$ on a pseudo terminal reads
// keys as they are pressed, without echo and without waiting for Enter, and
// leaves the terminal's line mode for the next INPUT; from a pipe it reads
// bytes. CSRLIN follows the rows the terminal moves to, for its echo of an
// answered INPUT and for its wrap of long lines, and INPUT ; keeps the
// cursor on the input line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A program with its standard streams on a pseudo terminal; killed and
// reaped when the test leaves.
struct OnTerminal {
  int master = -1;
  pid_t pid = -1;
  std::string shown;  // what the terminal showed

  bool start(const std::string& exe) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    struct winsize size = {25, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, slave, fd);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    if (rc != 0) pid = -1;
    return rc == 0;
  }

  // Reads what the terminal shows until it holds `want`; false after the timeout.
  bool readUntil(const std::string& want, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (shown.find(want) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      struct pollfd p = {master, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
      char buf[256];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return false;
      shown.append(buf, size_t(n));
    }
    return true;
  }

  // Waits until the program has put the terminal in key mode (lineMode
  // false) or back in line mode: keys typed before would be echoed by the
  // terminal itself.
  bool waitMode(bool lineMode, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      struct termios t;
      if (tcgetattr(master, &t) == 0 && ((t.c_lflag & ICANON) != 0) == lineMode) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void type(const std::string& keys) { ASSERT_EQ(::write(master, keys.data(), keys.size()), ssize_t(keys.size())); }

  ~OnTerminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) ::close(master);
  }
};

struct Program {
  fs::path dir;
  explicit Program(const std::string& name) : dir(testTempPath("zqc-keys", name)) { fs::create_directories(dir); }
  ~Program() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Compiles NAME.bas from the text; "" or the compiler's messages.
  std::string build(const std::string& source) {
    std::ofstream(dir / "p.bas") << source;
    ToolOptions options;
    options.dir = dir.string();
    if (runTool({std::string(ZQC_BINARY_DIR) + "/zqc", "p.bas"}, (dir / "build.log").string(), options) == 0)
      return "";
    return "build failed: " + readFile((dir / "build.log").string());
  }
  std::string exe() const { return (dir / "p").string(); }
};

const char* const kInputKeys =
    "print \"ready\"\n"
    "dim k as string = input(2)\n"
    "print \"[\"; k; \"]\"\n"
    "dim n as string\n"
    "line input \"name? \", n\n"
    "print \"<\"; n; \">\"\n";

TEST(ConsoleKeys, InputStringOnATerminalTakesKeysWithoutEchoOrEnter) {
  Program p("input_keys");
  ASSERT_EQ(p.build(kInputKeys), "");
  OnTerminal term;
  ASSERT_TRUE(term.start(p.exe()));
  ASSERT_TRUE(term.readUntil("ready"));
  ASSERT_TRUE(term.waitMode(false)) << "INPUT$ left the terminal in line mode";
  term.type("xy");
  ASSERT_TRUE(term.readUntil("[xy]")) << term.shown;
  // Not echoed: between the prompt line and the result nothing but the line end.
  std::string between = term.shown.substr(term.shown.find("ready") + 5);
  EXPECT_EQ(between.substr(0, between.find("[xy]")), "\r\n");
  // The next question waits for a line of its own, which the terminal echoes.
  ASSERT_TRUE(term.readUntil("name? "));
  ASSERT_TRUE(term.waitMode(true)) << "INPUT$ did not give the terminal its line mode back";
  term.type("bob\n");
  ASSERT_TRUE(term.readUntil("<bob>")) << term.shown;
  EXPECT_NE(term.shown.find("name? bob"), std::string::npos) << term.shown;
}

TEST(ConsoleKeys, InputStringFromAPipeReadsBytes) {
  Program p("input_pipe");
  ASSERT_EQ(p.build(kInputKeys), "");
  std::ofstream(p.dir / "in.txt") << "xybob\n";
  ToolOptions options;
  options.dir = p.dir.string();
  ASSERT_EQ(runTool({"/bin/sh", "-c", "./p < in.txt"}, (p.dir / "out.txt").string(), options), 0);
  EXPECT_EQ(readFile((p.dir / "out.txt").string()), "ready\n[xy]\nname? \n<bob>\n");
}

// Runs the program on an 80-column terminal, answering each prompt with its
// keys (typed once the program waits in the mode given), until the terminal
// shows `last`; what it showed.
struct Answer {
  const char* prompt;
  const char* keys;
  bool lineMode;  // the terminal's own line editing, else the program's key by key
};
std::string showsAfter(const std::string& source, const std::vector<Answer>& answers, const std::string& last) {
  Program p("rows");
  std::string built = p.build(source);
  if (!built.empty()) return built;
  OnTerminal term;
  if (!term.start(p.exe())) return "cannot start";
  for (const Answer& answer : answers) {
    if (!term.readUntil(answer.prompt)) return "no prompt " + std::string(answer.prompt) + ": " + term.shown;
    if (!term.waitMode(answer.lineMode)) return "wrong mode at " + std::string(answer.prompt);
    term.type(answer.keys);
  }
  if (!term.readUntil(last)) return "not shown: " + term.shown;
  return term.shown;
}

TEST(ConsoleRows, AnsweredInputMovesTheRowAsTheTerminalsEcho) {
  std::string longAnswer(90, 'w');
  std::string shown = showsAfter(
      "dim a as integer\n"
      "dim s as string\n"
      "input \"x\"; a\n"
      "line input \"y? \", s\n"
      "print \"row\"; csrlin; a; len(s)\n"
      "line input \"long? \", s\n"
      "print \"row\"; csrlin; len(s)\n",
      {{"x? ", "5\n", true}, {"y? ", "hi\n", true}, {"long? ", (longAnswer + "\n").c_str(), true}}, "row 6 90");
  // Each answer ends a row; the long one wraps onto a second row as well.
  EXPECT_NE(shown.find("\r\nrow 3 5 2\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\nrow 6 90"), std::string::npos) << shown;
}

TEST(ConsoleRows, LongLinesMoveTheRowAsTheTerminalWrapsThem) {
  std::string shown = showsAfter(
      "print string(100, \"x\")\n"
      "print \"row\"; csrlin\n"
      "print string(80, \"y\")\n"
      "print \"row\"; csrlin\n"
      "print string(80, \"z\");\n"
      "dim r as integer = csrlin\n"
      "dim c as integer = pos(0)\n"
      "print\n"
      "print \"row\"; r; c; csrlin\n",
      {}, "row 7 1 7");
  // 100 characters take two rows; 80 fill one, and the line end after them
  // moves one row, not two; after them the next character goes to the next
  // row's first column.
  EXPECT_NE(shown.find("\r\nrow 3\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\nrow 5\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("row 7 1 7"), std::string::npos) << shown;
}

TEST(ConsoleRows, InputWithSemicolonKeepsTheCursorOnTheInputLine) {
  std::string shown = showsAfter(
      "dim a as integer\n"
      "dim s as string\n"
      "input ; \"x\"; a\n"
      "dim c as integer = pos(0)\n"
      "print \"|\"; a; c; csrlin\n"
      "line input ; \"n? \", s\n"
      "print \"|\"; s; \"|\"\n",
      {{"x? ", "56\x7f" "7\r", false}, {"n? ", "ab\r", false}}, "|ab|");
  // The keys are echoed, Backspace takes one back, and Enter moves nothing:
  // what is printed next follows the answer on its line.
  EXPECT_NE(shown.find("x? 56\b \b7| 57 6 1\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("n? ab|ab|"), std::string::npos) << shown;
}

}  // namespace
