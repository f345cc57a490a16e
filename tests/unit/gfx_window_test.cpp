// The graphics window under a virtual X server: a program's window shows the
// pixels of its page (as BSAVE wrote them), a key sent to it reaches INKEY and
// the pointer moved into it GETMOUSE; a key pressed in it ends SLEEP; PRINT
// and INPUT show their text in it, and INPUT reads the keys typed there.
// Skipped where Xvfb, xdotool or xwd is missing, except under CI, where the
// install script brings them: there a missing tool fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../ci_skip.h"
#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start && ::access((dirs.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A child started here, with one of its descriptors (outFd) read through a
// pipe; killed and reaped when the test leaves.
struct Child {
  pid_t pid = -1;
  int pipeFd = -1;
  std::string got;

  bool start(const std::vector<std::string>& args, int outFd, const std::string& dir,
             const std::vector<std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end goes first: the pipe may hold the very number outFd names.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], outFd);
    if (fds[1] != outFd) posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (outFd != 2) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) envText.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    pipeFd = fds[0];
    if (rc != 0) pid = -1;
    return rc == 0;
  }

  // Reads until the text holds `want`; false after the timeout or at the end.
  bool readUntil(const std::string& want, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (got.find(want) == std::string::npos) {
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      struct pollfd p = {pipeFd, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buf[256];
      ssize_t n = read(pipeFd, buf, sizeof buf);
      if (n <= 0) return false;
      got.append(buf, size_t(n));
    }
    return true;
  }

  // Asked to end first (a server removes its socket and lock file then),
  // killed when it does not within two seconds.
  ~Child() {
    if (pipeFd >= 0) close(pipeFd);
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

uint32_t le32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
         uint32_t(uint8_t(d[at + 3])) << 24;
}

uint32_t be32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
         uint32_t(uint8_t(d[at + 3]));
}

// The RGB of a pixel of a bottom-up 32-bit BMP.
uint32_t bmpPixel(const std::string& bmp, int x, int y) {
  uint32_t offset = le32(bmp, 10), height = le32(bmp, 22), width = le32(bmp, 18);
  return le32(bmp, offset + (size_t(height - 1 - uint32_t(y)) * width + size_t(x)) * 4) & 0xFFFFFF;
}

// The RGB of a pixel of a 32-bit ZPixmap window dump; ~0u when the dump is not one.
uint32_t xwdPixel(const std::string& xwd, int x, int y) {
  if (xwd.size() < 100) return ~0u;
  uint32_t headerSize = be32(xwd, 0), format = be32(xwd, 8), byteOrder = be32(xwd, 28), bits = be32(xwd, 44),
           bytesPerLine = be32(xwd, 48), colors = be32(xwd, 76);
  size_t at = headerSize + size_t(colors) * 12 + size_t(y) * bytesPerLine + size_t(x) * 4;
  if (format != 2 || bits != 32 || at + 4 > xwd.size()) return ~0u;
  uint32_t v = byteOrder == 0 ? le32(xwd, at) : be32(xwd, at);
  return v & 0xFFFFFF;
}

struct TempTree {
  fs::path path;
  TempTree() : path(fs::temp_directory_path() / ("zqc-gfxwin-" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The name of the first tool that is not on the PATH, "" when all are.
std::string missingTool() {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (!onPath(tool)) return tool;
  return "";
}

#define NEED_X_TOOLS()                                                        \
  do {                                                                        \
    std::string missing = missingTool();                                      \
    if (!missing.empty()) ZQC_SKIP_WITHOUT(missing + " (a virtual X server and its tools)"); \
  } while (0)

// Starts a virtual X server on a free display; "DISPLAY=:N", or "" when it
// gave none.
std::string startServer(Child& server) {
  // The server picks a free display and writes its number to descriptor 3.
  if (!server.start({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, 3, "", {}))
    return "";
  if (!server.readUntil("\n", 20)) return "";
  return "DISPLAY=:" + server.got.substr(0, server.got.find('\n'));
}

// The id of the window with the title, "" when none shows up.
std::string findWindow(const std::string& title, const ToolOptions& x, const std::string& dir) {
  std::string window;
  for (int tries = 0; tries < 100 && window.empty(); ++tries) {
    if (runTool({"xdotool", "search", "--name", title}, dir + "/ids", x) == 0) {
      window = readFile(dir + "/ids");
      window = window.substr(0, window.find('\n'));
    }
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return window;
}

// Types a key into the window as a keyboard would: the window gets the input
// focus, then the server's test extension presses and releases the key.
// (Events sent to a window directly fail while the server's focus is still
// its root, as on a server that has just started.)
bool sendKey(const std::string& window, const std::string& key, const ToolOptions& x, const std::string& dir) {
  for (int tries = 0; tries < 10; ++tries) {
    if (runTool({"xdotool", "windowfocus", "--sync", window, "key", key}, dir + "/key.log", x) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(GfxWindow, ShowsThePageAndTakesKeys) {
  NEED_X_TOOLS();
  TempTree tmp;
  const std::string dir = tmp.path.string();

  Child server;
  std::string display = startServer(server);
  ASSERT_FALSE(display.empty()) << "Xvfb gave no display";

  std::string title = "zqc window " + std::to_string(getpid());
  // What the program reports goes to the console device: PRINT shows in the window.
  std::ofstream(tmp.path / "w.bas") << "screenres 320, 200, 32\n"
                                    << "windowtitle \"" << title << "\"\n"
                                    << "open cons for output as #9\n"
                                    << "line (0, 0)-(319, 199), &hFF203040, bf\n"
                                    << "line (10, 10)-(99, 59), &hFFFF0000, bf\n"
                                    << "circle (200, 100), 40, &hFF00FF00, , , , F\n"
                                    << "pset (319, 199), &hFF0000FF\n"
                                    << "dim as any ptr screenPage\n"
                                    << "bsave \"page.bmp\", screenPage\n"
                                    << "print #9, \"ready\"\n"
                                    << "dim k as string\n"
                                    << "do\n  k = inkey\n  sleep 10\nloop until len(k)\n"
                                    << "print #9, \"key\"; asc(k)\n"
                                    << "dim as long mx, my\n"
                                    << "for i as integer = 1 to 2000\n"
                                    << "  getmouse mx, my\n"
                                    << "  if mx = 30 and my = 40 then exit for\n"
                                    << "  sleep 5\n"
                                    << "next\n"
                                    << "print #9, \"mouse\"; mx; my\n";
  ToolOptions build;
  build.dir = dir;
  ASSERT_EQ(runTool({std::string(ZQC_BINARY_DIR) + "/zqc", "w.bas"}, dir + "/build.log", build), 0)
      << readFile(dir + "/build.log");

  Child program;
  ASSERT_TRUE(program.start({dir + "/w"}, 1, dir, {display}));
  ASSERT_TRUE(program.readUntil("ready\n", 20)) << program.got;

  ToolOptions x;
  x.dir = dir;
  x.env = {display};
  std::string window = findWindow(title, x, dir);
  ASSERT_FALSE(window.empty()) << "no window named " << title;

  std::string bmp = readFile(dir + "/page.bmp");
  ASSERT_GT(bmp.size(), 54u);
  const int points[][2] = {{0, 0}, {20, 20}, {99, 59}, {100, 60}, {200, 100}, {319, 199}};
  std::string shot;
  bool same = false;
  // The window repaints on its own thread: a few dumps may come first.
  for (int tries = 0; tries < 50 && !same; ++tries) {
    if (runTool({"xwd", "-silent", "-id", window, "-out", "shot.xwd"}, dir + "/xwd.log", x) == 0) {
      shot = readFile(dir + "/shot.xwd");
      same = true;
      for (const auto& p : points) same = same && xwdPixel(shot, p[0], p[1]) == bmpPixel(bmp, p[0], p[1]);
    }
    if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const auto& p : points)
    EXPECT_EQ(xwdPixel(shot, p[0], p[1]), bmpPixel(bmp, p[0], p[1])) << "at " << p[0] << ", " << p[1];
  EXPECT_EQ(bmpPixel(bmp, 20, 20), 0xFF0000u);
  EXPECT_EQ(bmpPixel(bmp, 319, 199), 0x0000FFu);

  ASSERT_TRUE(sendKey(window, "a", x, dir)) << readFile(dir + "/key.log");
  ASSERT_TRUE(program.readUntil("key 97\n", 20)) << program.got;

  // The pointer moved into the window is where GETMOUSE reads it.
  ASSERT_EQ(runTool({"xdotool", "mousemove", "--window", window, "30", "40"}, dir + "/mouse.log", x), 0)
      << readFile(dir + "/mouse.log");
  EXPECT_TRUE(program.readUntil("mouse 30 40\n", 20)) << program.got;
}

// SLEEP, without a time and with one far beyond the test's patience, ends
// when a key is pressed in the window; the key stays for INKEY.
TEST(GfxWindow, AKeyInTheWindowEndsSleep) {
  NEED_X_TOOLS();
  TempTree tmp;
  const std::string dir = tmp.path.string();
  Child server;
  std::string display = startServer(server);
  ASSERT_FALSE(display.empty()) << "Xvfb gave no display";

  std::string title = "zqc sleep " + std::to_string(getpid());
  std::ofstream(tmp.path / "s.bas") << "screenres 160, 120, 32\n"
                                    << "windowtitle \"" << title << "\"\n"
                                    << "open cons for output as #9\n"
                                    << "print #9, \"ready\"\n"
                                    << "sleep\n"
                                    << "print #9, \"woke\"; asc(inkey)\n"
                                    << "sleep 600000\n"
                                    << "print #9, \"woke again\"; asc(inkey)\n";
  ToolOptions build;
  build.dir = dir;
  ASSERT_EQ(runTool({std::string(ZQC_BINARY_DIR) + "/zqc", "s.bas"}, dir + "/build.log", build), 0)
      << readFile(dir + "/build.log");
  Child program;
  ASSERT_TRUE(program.start({dir + "/s"}, 1, dir, {display}));
  ASSERT_TRUE(program.readUntil("ready\n", 20)) << program.got;
  ToolOptions x;
  x.dir = dir;
  x.env = {display};
  std::string window = findWindow(title, x, dir);
  ASSERT_FALSE(window.empty()) << "no window named " << title;

  ASSERT_TRUE(sendKey(window, "b", x, dir)) << readFile(dir + "/key.log");
  ASSERT_TRUE(program.readUntil("woke 98\n", 20)) << program.got;
  ASSERT_TRUE(sendKey(window, "c", x, dir)) << readFile(dir + "/key.log");
  EXPECT_TRUE(program.readUntil("woke again 99\n", 20)) << program.got;
}

// With a window, PRINT's text and INPUT's prompt and echo are drawn in it and
// do not reach the terminal; INPUT reads the line typed in the window.
TEST(GfxWindow, PrintAndInputOnTheScreen) {
  NEED_X_TOOLS();
  TempTree tmp;
  const std::string dir = tmp.path.string();
  Child server;
  std::string display = startServer(server);
  ASSERT_FALSE(display.empty()) << "Xvfb gave no display";

  std::string title = "zqc text " + std::to_string(getpid());
  std::ofstream(tmp.path / "t.bas")
      << "screen 13\n"
      << "windowtitle \"" << title << "\"\n"
      << "open cons for output as #9\n"
      << "print \"Score\"\n"
      << "print #9, \"ready\"\n"
      << "dim n as string\n"
      << "input \"name\"; n\n"
      << "dim as integer cells, r = csrlin\n"
      // The cells of row 2 (the prompt and the echo) that hold ink.
      << "for c as integer = 0 to 15\n"
      << "  dim as integer ink = 0\n"
      << "  for y as integer = 8 to 15: for x as integer = c * 8 to c * 8 + 7\n"
      << "    if point(x, y) = 15 then ink = -1\n"
      << "  next: next\n"
      << "  if ink then cells += 1\n"
      << "next\n"
      << "print #9, \"name \"; n; \" row\"; r; \" cells\"; cells\n";
  ToolOptions build;
  build.dir = dir;
  ASSERT_EQ(runTool({std::string(ZQC_BINARY_DIR) + "/zqc", "t.bas"}, dir + "/build.log", build), 0)
      << readFile(dir + "/build.log");
  Child program;
  ASSERT_TRUE(program.start({dir + "/t"}, 1, dir, {display}));
  ASSERT_TRUE(program.readUntil("ready\n", 20)) << program.got;
  ToolOptions x;
  x.dir = dir;
  x.env = {display};
  std::string window = findWindow(title, x, dir);
  ASSERT_FALSE(window.empty()) << "no window named " << title;

  // A typo taken back with backspace, then Enter.
  for (const char* key : {"b", "o", "x", "BackSpace", "b", "Return"})
    ASSERT_TRUE(sendKey(window, key, x, dir)) << readFile(dir + "/key.log");
  ASSERT_TRUE(program.readUntil("cells", 20)) << program.got;
  ASSERT_TRUE(program.readUntil("\n", 5)) << program.got;
  // "name? bob": eight cells with ink; nothing of it on the terminal.
  EXPECT_EQ(program.got, "ready\nname bob row 3 cells 8\n");
}

}  // namespace
