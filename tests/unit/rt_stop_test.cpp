// A program built with error checking that SIGTERM stops while it writes a
// file: it ends with error 13, and the file holds every record and line it
// wrote once, at its own place, however the signal fell on the writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Writer {
  const char* name;
  const char* data;    // the file it writes
  const char* source;
  bool (*check)(const std::string& data, std::string* why);
};

// Record i holds the eight numbers i * 8 to i * 8 + 7.
bool recordsInPlace(const std::string& data, std::string* why) {
  if (data.size() % 64 != 0) {
    *why = "a torn record: " + std::to_string(data.size()) + " bytes";
    return false;
  }
  for (size_t at = 0; at < data.size(); at += 64) {
    int64_t record = int64_t(at / 64 + 1);
    for (int k = 0; k < 8; ++k) {
      int64_t value;
      std::memcpy(&value, data.data() + at + size_t(k) * 8, sizeof value);
      if (value != record * 8 + k) {
        *why = "record " + std::to_string(record) + " holds " + std::to_string(value / 8);
        return false;
      }
    }
  }
  return true;
}

// Line i is " i"; the last may lack its end when the signal fell inside its
// PRINT, but never repeats what came before.
bool linesInPlace(const std::string& data, std::string* why) {
  size_t at = 0;
  for (int64_t line = 1; at < data.size(); ++line) {
    std::string want = " " + std::to_string(line);
    size_t end = data.find('\n', at);
    std::string got = data.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos ? want.compare(0, got.size(), got) != 0 : got != want) {
      *why = "line " + std::to_string(line) + " is \"" + got + "\"";
      return false;
    }
    at = end == std::string::npos ? data.size() : end + 1;
  }
  return true;
}

const Writer kWriters[] = {
    {"records", "rec.dat",
     "type Rec\n"
     "  v(0 to 7) as longint\n"
     "end type\n"
     "dim r as Rec\n"
     "open \"rec.dat\" for random as #1 len = 64\n"
     "for i as long = 1 to 2000000\n"
     "  for k as long = 0 to 7\n"
     "    r.v(k) = i * 8 + k\n"
     "  next\n"
     "  put #1, i, r\n"
     "next\n"
     "close #1\n",
     recordsInPlace},
    {"lines", "lines.txt",
     "open \"lines.txt\" for output as #1\n"
     "for i as long = 1 to 5000000\n"
     "  print #1, i\n"
     "next\n"
     "close #1\n",
     linesInPlace},
};

std::uintmax_t sizeOf(const fs::path& path) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

TEST(StopSignal, SigtermWhileWritingLeavesEachRecordAndLineOnce) {
  fs::path root = testTempPath("zqc-stop", "writes");
  fs::create_directories(root);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{root};
  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The three checking levels install the same handler: each build takes one.
  const char* levels[] = {"-e", "-ex", "-exx"};
  int build = 0;
  for (const char* backend : {"gcc", "gas64"}) {
    for (const Writer& writer : kWriters) {
      const char* level = levels[build++ % 3];
      SCOPED_TRACE(std::string(backend) + " " + level + " " + writer.name);
      fs::path dir = root / (std::string(backend) + "_" + writer.name);
      fs::create_directories(dir);
      std::ofstream(dir / "p.bas") << writer.source;
      ToolOptions options;
      options.dir = dir.string();
      ASSERT_EQ(runTool({std::string(ZQC_BINARY_DIR) + "/zqc", "-gen", backend, level, "p.bas"},
                        (dir / "build.log").string(), options),
                0)
          << readFile((dir / "build.log").string());
      fs::path data = dir / writer.data;
      for (int run = 0; run < 8; ++run) {
        fs::remove(data);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          if (chdir(dir.c_str()) != 0) _exit(99);
          int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
          dup2(out, 1);
          dup2(out, 2);
          execl("./p", "./p", static_cast<char*>(nullptr));
          _exit(98);
        }
        // Once the first bytes are out the handler is in place; the signal
        // then falls anywhere within the next 40 ms of writing.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sizeOf(data) == 0 && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::string out = readFile((dir / "out.txt").string());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 13) << "status " << status << ": " << out;
        EXPECT_NE(out.find("Aborting due to runtime error 13"), std::string::npos) << out;
        std::string why;
        std::string written = readFile(data.string());
        ASSERT_FALSE(written.empty());
        EXPECT_TRUE(writer.check(written, &why)) << "run " << run << ": " << why;
      }
    }
  }
}

}  // namespace
