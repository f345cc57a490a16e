// Runtime I/O against its C interface: PRINT bytes with the standard output
// redirected, file numbers in a temporary directory, pipes, child processes,
// the environment, the INPUT tokenizer and LINE INPUT.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "rt_io.h"
#include "../ci_skip.h"

namespace {

// Builds a temporary that the runtime call receiving it has to release; tests confirm this with
// zq_hStrTempInUse. The length is explicit, so the text may contain NUL bytes.
ZQSTRING* tmp(const std::string& text) {
  return zq_hStrMakeTemp(text.data(), (intptr_t)text.size());
}

// An empty string may have a null data pointer, which a std::string must not be built from.
std::string textOf(const ZQSTRING& s) {
  return s.data ? std::string(s.data, (size_t)ZQ_STRLEN(&s)) : std::string();
}

// Copies before releasing, as the text belongs to the temporary. Used for functions that hand
// their result to the caller.
std::string takeTemp(ZQSTRING* s) {
  std::string text = textOf(*s);
  zq_hStrDelTemp(s);
  return text;
}

// A missing file reads as empty, so tests that care about existence ask access() separately.
std::string readFile(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  fclose(f);
  return text;
}

void writeFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_NE(f, nullptr);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// What the console writes while fn runs, the standard output sent to a file.
// The console starts each capture on a fresh line.
std::string captureConsole(const std::function<void()>& fn) {
  std::string pathText = ::testing::TempDir() + "zq_rtio_outXXXXXX";
  // mkstemp replaces the X's in place, so it needs the string's own writable buffer.
  char* path = pathText.data();
  int fd = mkstemp(path);
  // Sends what is already buffered to the old output; otherwise it would end up in the captured
  // file.
  fflush(stdout);
  int saved = dup(1);
  dup2(fd, 1);
  zq_hConsoleDevSetWrite();
  // PRINT zones and TAB count from this column, so text left over from earlier output would shift
  // them.
  zq_hConsoleHandle()->column = 0;
  fn();
  // Has to come before descriptor 1 is restored, or the captured text would go to the real output.
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(fd);
  // Read by path once the descriptors are closed, then the file is removed.
  std::string text = readFile(path);
  unlink(path);
  return text;
}

// Gives a test a fresh directory and removes it with its contents afterwards. File numbers a test
// leaves open are closed first.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string patternText = ::testing::TempDir() + "zq_rtio_XXXXXX";
  char* pattern = patternText.data();
    // mkdtemp fills in the X's in place, and the finished name is then copied to dir.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    zq_FileCloseAll();
    auto removeOne = [](const char* name, const struct stat*, int, struct FTW*) { return remove(name); };
    // FTW_DEPTH visits the contents before their directory, which remove() needs since it takes
    // only empty directories. FTW_PHYS keeps the walk from following links out of the tree.
    ASSERT_EQ(nftw(dir.c_str(), removeOne, 8, FTW_DEPTH | FTW_PHYS), 0);
  }
  std::string path(const char* name) const { return dir + "/" + name; }
  std::string dir;
};

}  // namespace

TEST(RtPrint, ZonesLineEndsAndNumbers) {
  struct Row {
    const char* name;
    std::function<void()> print;
    const char* expected;
  };
  // 70 is five zones of 14. An item that fills its zone skips the next one, as 14 characters lead
  // to column 29, so the next stop would be column 85, past the width of 80.
  const std::string seventy(70, 'x');
  // In the last argument 1 asks for a line end, 2 for a move to the next zone, and 0x10 selects
  // the classic dialect; 0x11 is the dialect with a line end.
  const Row rows[] = {
      {"comma moves to column 15",
       [] {
         zq_PrintString(0, tmp("a"), 2);
         zq_PrintString(0, tmp("b"), 1);
       },
       "a             b\n"},
      {"item ending in column 14 moves to 29",
       [] {
         zq_PrintString(0, tmp("abcdefghijklmn"), 2);
         zq_PrintString(0, tmp("x"), 1);
       },
       "abcdefghijklmn              x\n"},
      {"zone past the width ends the line",
       [&] {
         zq_PrintString(0, tmp(seventy), 2);
         zq_PrintString(0, tmp("y"), 1);
       },
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\ny\n"},
      {"empty string with a line end", [] { zq_PrintString(0, tmp(""), 1); }, "\n"},
      {"void with a comma then text",
       [] {
         zq_PrintVoid(0, 2);
         zq_PrintString(0, tmp("z"), 0);
         zq_PrintVoid(0, 1);
       },
       "              z\n"},
      {"integers with sign blanks",
       [] {
         // A number that is not negative has a blank where the sign would be, so 5 and -5 print as
         // " 5-5".
         zq_PrintInt(0, 5, 0);
         zq_PrintLongint(0, -5, 0);
         zq_PrintULongint(0, 18446744073709551615ull, 1);
       },
       " 5-5 18446744073709551615\n"},
      {"classic dialect: blank after numbers",
       [] {
         zq_PrintInt(0, 5, 0x10);
         zq_PrintByte(0, -3, 0x11);
       },
       " 5 -3 \n"},
      {"floats as the to-text routines give them",
       [] {
         zq_PrintSingle(0, 1.5f, 0);
         zq_PrintDouble(0, 1.0 / 3, 0);
         zq_PrintSingle(0, 12345678.0f, 0);
         zq_PrintDouble(0, 100.0, 1);
       },
       " 1.5 0.3333333333333333 1.234568e+07 100\n"},
      {"classic dialect floats",
       [] {
         // The classic dialect drops the zero before the point, writes a capital E and adds a
         // blank after the number.
         zq_PrintDouble(0, 0.5, 0x10);
         zq_PrintDouble(0, -0.25, 0x10);
         zq_PrintSingle(0, 12345678.0f, 0x10);
         zq_PrintSingle(0, 1.1e-7f, 0x11);
       },
       " .5 -.25  1.234568E+07  1.1E-07 \n"},
      {"WRITE quotes strings and separates with commas",
       [] {
         // In WRITE the value 2 prints a comma instead of moving to a zone, and numbers get no
         // sign blank.
         zq_WriteString(0, tmp("x y"), 2);
         zq_WriteInt(0, -3, 2);
         zq_WriteDouble(0, 2.5, 2);
         zq_WriteBool(0, 1, 1);
         zq_WriteVoid(0, 1);
       },
       "\"x y\",-3,2.5,true\n\n"},
      {"TAB and SPC",
       [] {
         // After "ab" the cursor is in column 3, so TAB 10 prints 7 blanks. After "c" column 2
         // already lies behind, so TAB 2 starts a new line, and SPC 3 then puts "d" in column 5.
         zq_PrintString(0, tmp("ab"), 0);
         zq_PrintTab(0, 10);
         zq_PrintString(0, tmp("c"), 0);
         zq_PrintTab(0, 2);
         zq_PrintSPC(0, 3);
         zq_PrintString(0, tmp("d"), 1);
       },
       "ab       c\n    d\n"},
      {"control characters pass unchanged", [] { zq_PrintString(0, tmp("a\tb\rc\x07"), 1); }, "a\tb\rc\x07\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(captureConsole(row.print), row.expected);
    // The print calls must have released their string arguments.
    EXPECT_EQ(zq_hStrTempInUse(), 0);
  }
}

TEST(RtPrint, ColumnFollowsTheLastLineEnd) {
  captureConsole([] {
    // The handle's column counts from 0 and restarts after the line end, so only "cde" counts.
    zq_PrintString(0, tmp("ab\r\ncde"), 0);
    EXPECT_EQ(zq_hConsoleHandle()->column, 3);
  });
}

TEST_F(TempDir, OpenCloseAndFreefile) {
  // The file number is the fifth argument; mode, access and lock come before it, the record length
  // after it.
  ZQSTRING* name = tmp(path("a.txt"));
  ASSERT_EQ(zq_FileOpen(name, RtFileModeOutput, 0, 0, 1, 0), 0);
  zq_PrintString(1, tmp("kept"), 1);
  // A number in use is refused and its file left alone.
  EXPECT_EQ(zq_FileOpen(tmp(path("b.txt")), RtFileModeOutput, 0, 0, 1, 0), 1);
  EXPECT_EQ(zq_ErrorGetNum(), 1);
  // Valid numbers run from 1 to 255, so both 256 and 0 are refused.
  EXPECT_EQ(zq_FileOpen(tmp(path("b.txt")), RtFileModeOutput, 0, 0, 256, 0), 1);
  EXPECT_EQ(zq_FileOpen(tmp(path("b.txt")), RtFileModeOutput, 0, 0, 0, 0), 1);
  EXPECT_EQ(zq_FileClose(1), 0);
  EXPECT_EQ(readFile(path("a.txt")), "kept\n");
  // The refused calls must not have created the file on their way to the error.
  EXPECT_EQ(access(path("b.txt").c_str(), F_OK), -1);
  // Closing a number that is not open is an error, and so is closing number 0.
  EXPECT_EQ(zq_FileClose(1), 1);
  EXPECT_EQ(zq_FileClose(0), 1);

  for (int i = 1; i <= 255; ++i)
    ASSERT_EQ(zq_FileOpen(tmp(path("many")), RtFileModeAppend, 0, 0, i, 0), 0) << i;
  // With all 255 numbers taken the answer is 0, which is no file number. Otherwise it is the
  // lowest free one.
  EXPECT_EQ(zq_FileFree(), 0);
  EXPECT_EQ(zq_FileClose(1), 0);
  EXPECT_EQ(zq_FileFree(), 1);
  EXPECT_EQ(zq_FileCloseAll(), 0);
  EXPECT_EQ(zq_FileFree(), 1);
  // Covers the refused opens too: they must release the name as well.
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST_F(TempDir, OpenModesAndAccess) {
  writeFile(path("old"), "0123456789");
  // BINARY without ACCESS keeps an existing file and creates a missing one.
  ASSERT_EQ(zq_FileOpen(tmp(path("old")), RtFileModeBinary, 0, 0, 1, 0), 0);
  EXPECT_EQ(zq_FileSize(1), 10);
  // Positions count from 1, so "ab" at 3 replaces the bytes "23".
  EXPECT_EQ(zq_FilePutLarge(1, 3, "ab", 2), 0);
  ASSERT_EQ(zq_FileOpen(tmp(path("new")), RtFileModeBinary, 0, 0, 2, 0), 0);
  // Closing writes the data out before the file is read back by other means.
  zq_FileCloseAll();
  EXPECT_EQ(readFile(path("old")), "01ab456789");
  // Nor does ACCESS WRITE cut what PUT does not overwrite.
  ASSERT_EQ(zq_FileOpen(tmp(path("old")), RtFileModeBinary, RtFileAccessWrite, 0, 1, 0), 0);
  // Position 10 is the last byte, so the 9 becomes a Z and the size stays 10.
  EXPECT_EQ(zq_FilePutLarge(1, 10, "Z", 1), 0);
  zq_FileClose(1);
  EXPECT_EQ(readFile(path("old")), "01ab45678Z");
  EXPECT_EQ(access(path("new").c_str(), F_OK), 0);

  // ACCESS READ of a missing file fails and leaves the number free.
  EXPECT_EQ(zq_FileOpen(tmp(path("missing")), RtFileModeBinary, RtFileAccessRead, 0, 3, 0), 2);
  EXPECT_EQ(zq_FileFree(), 1);
  EXPECT_EQ(zq_FileOpen(tmp(path("missing")), RtFileModeInput, 0, 0, 3, 0), 2);
  // A directory is not a file, and a file without permission is not missing:
  // both by the errno table of KILL (EISDIR 1, EACCES 3).
  EXPECT_EQ(zq_FileOpen(tmp(dir), RtFileModeInput, 0, 0, 3, 0), 1);
  EXPECT_EQ(zq_FileOpen(tmp(dir), RtFileModeOutput, 0, 0, 3, 0), 1);
  EXPECT_EQ(zq_FileFree(), 1);

  // A read-only file opens read-only when no ACCESS is given.
  writeFile(path("ro"), "xyz");
  chmod(path("ro").c_str(), 0444);
  // Root ignores the permission bits, so these checks would fail for it.
  if (geteuid() != 0) {
    ASSERT_EQ(zq_FileOpen(tmp(path("ro")), RtFileModeBinary, 0, 0, 4, 0), 0);
    // The open fell back to reading, and the handle records what was really granted.
    EXPECT_EQ(zq_hFileHandle(4)->access, RtFileAccessRead);
    // OUTPUT has to write, so there is no falling back.
    EXPECT_EQ(zq_FileOpen(tmp(path("ro")), RtFileModeOutput, 0, 0, 7, 0), 3);
  }

  // RANDOM without LEN has 128-byte records; BINARY has none.
  ASSERT_EQ(zq_FileOpen(tmp(path("rec")), RtFileModeRandom, 0, 0, 5, 0), 0);
  EXPECT_EQ(zq_hFileHandle(5)->recordLength, 128);
  // The given length of 64 is ignored in BINARY mode.
  ASSERT_EQ(zq_FileOpen(tmp(path("bin")), RtFileModeBinary, 0, 0, 6, 64), 0);
  EXPECT_EQ(zq_hFileHandle(6)->recordLength, 0);
  // In RANDOM mode the position counts records, not bytes, and may lie past the end of an empty
  // file.
  EXPECT_EQ(zq_FileSeek(5, 3), 0);
  EXPECT_EQ(zq_FileTell(5), 3);
}

TEST_F(TempDir, ShortFormOpen) {
  struct Row {
    const char* mode;
    const char* access;
    const char* lock;
    int32_t error;
    int32_t fileMode;
  };
  // The mode is a single letter, in either case and with blanks around it. The rows share one
  // file, and their order matters: the OUTPUT row creates what the INPUT row later opens.
  const Row rows[] = {
      {"o", "", "", 0, RtFileModeOutput},         {" A ", "", "", 0, RtFileModeAppend},
      {"B", "read write", "shared", 0, RtFileModeBinary}, {"R", "", "LOCK WRITE", 0, RtFileModeRandom},
      {"I", "", "", 0, RtFileModeInput},          {"X", "", "", 1, 0},
      {"OO", "", "", 1, 0},                       {"B", "SIDEWAYS", "", 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    EXPECT_EQ(zq_FileOpenShort(tmp(row.mode), 1, tmp(path("s")), 0, tmp(row.access), tmp(row.lock)), row.error);
    // Only a successful open leaves a handle to look at.
    if (row.error == 0) {
      EXPECT_EQ(zq_hFileHandle(1)->mode, row.fileMode);
    }
    // Also called after a refused open, where its error does not matter.
    zq_FileClose(1);
  }
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST_F(TempDir, RandomRecordsAndGetPastTheEnd) {
  ASSERT_EQ(zq_FileOpen(tmp(path("r")), RtFileModeRandom, 0, 0, 1, 16), 0);
  char record[16];
  memset(record, 'r', sizeof record);
  EXPECT_EQ(zq_FilePut(1, 1, record, 16), 0);
  // Position 0 means the current one. Five bytes do not fill the record of 16, so error 3 is
  // returned, yet the position moves on to record 3.
  EXPECT_EQ(zq_FilePut(1, 0, "short", 5), 3);  // moves on to the next boundary
  EXPECT_EQ(zq_FileTell(1), 3);
  EXPECT_EQ(zq_FilePut(1, 0, record, 16), 0);
  // Three records of 16 bytes: the short one counts in full because the third starts at byte 33.
  EXPECT_EQ(zq_FileSize(1), 48);

  char buffer[16];
  // 99 makes sure that the count is written by the call.
  size_t got = 99;
  // Ten bytes out of a record of 16 are delivered, but a partial record is still error 3. The
  // position moves to the next record.
  EXPECT_EQ(zq_FileGetIOB(1, 1, buffer, 10, &got), 3);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(zq_FileTell(1), 2);

  // Past the end: nothing delivered, the buffer zeroed, no error.
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(zq_FileGetIOB(1, 9, buffer, 16, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(std::string(buffer, 16), std::string(16, '\0'));
  // End of file is reported as -1, the runtime's true.
  EXPECT_EQ(zq_FileEof(1), -1);
  // Only 0 stands for the current position; a negative one is an error.
  EXPECT_EQ(zq_FileGet(1, -1, buffer, 16), 1);

  ZQSTRING empty = {};
  // An empty string gives GET no length to read, which is an error, while PUT of an empty string
  // simply succeeds.
  EXPECT_EQ(zq_FileGetStr(1, 1, &empty, -1), 1);
  EXPECT_EQ(zq_FilePutStr(1, 1, &empty, -1), 0);
}

TEST_F(TempDir, PutBackAndEof) {
  writeFile(path("pb"), "ab");
  ASSERT_EQ(zq_FileOpen(tmp(path("pb")), RtFileModeBinary, 0, 0, 1, 0), 0);
  RtFileHandle* handle = zq_hFileHandle(1);
  char buffer[2];
  ASSERT_EQ(zq_FileGet(1, 0, buffer, 2), 0);
  // Both bytes are read, so the file is at its end until one is given back.
  EXPECT_EQ(zq_FileEof(1), -1);
  EXPECT_EQ(zq_hFilePutBack(handle, "b", 1), 0);
  EXPECT_EQ(zq_FileEof(1), 0);
  EXPECT_EQ(zq_FileTell(1), 2);  // the byte given back is not read yet
  // Given back in front of "b", which fills the store with four bytes.
  EXPECT_EQ(zq_hFilePutBack(handle, "xyz", 3), 0);
  EXPECT_EQ(zq_hFilePutBack(handle, "w", 1), 3);  // a fifth byte is refused
  char four[4];
  ASSERT_EQ(zq_FileGet(1, 0, four, 4), 0);
  // The bytes given back last come out first: "xyz", then the older "b".
  EXPECT_EQ(std::string(four, 4), "xyzb");
}

TEST_F(TempDir, KillAndLengthByName) {
  writeFile(path("k"), "12345");
  EXPECT_EQ(zq_hFileLenByName(path("k").c_str()), 5);
  EXPECT_EQ(zq_FileKill(tmp(path("k"))), 0);
  EXPECT_EQ(access(path("k").c_str(), F_OK), -1);
  // The file is already gone, so KILL reports 2, the error for a missing file.
  EXPECT_EQ(zq_FileKill(tmp(path("k"))), 2);
  // A missing file has length 0, the same as an empty one; only the error number tells them apart.
  EXPECT_EQ(zq_hFileLenByName(path("k").c_str()), 0);
  EXPECT_EQ(zq_ErrorGetNum(), 1);
  EXPECT_EQ(zq_hFileLenByName(dir.c_str()), 0);
  // KILL of an empty name does nothing and counts as success.
  EXPECT_EQ(zq_FileKill(tmp("")), 0);
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST_F(TempDir, LineInputEndsAndPieces) {
  // The first line fills the reader's piece up to its CR; the LF comes next.
  const std::string edge(510, 'a');
  const std::string longLine(1000, 'b');
  writeFile(path("lines"), edge + "\r\n" + "cr\rin\r\n" + longLine + "\n" + "last");
  ASSERT_EQ(zq_FileOpen(tmp(path("lines")), RtFileModeInput, 0, 0, 1, 0), 0);
  // Adds up the five parts written above: 510 + 2 + 7 + 1000 + 1 + 4 = 1524 bytes.
  EXPECT_EQ(zq_hFileHandle(1)->sizeAtOpen, 510 + 2 + 7 + 1000 + 1 + 4);
  // A CR without an LF is part of the line. The last line needs no line end, and reading on after
  // it gives an empty line without an error.
  const std::string expected[] = {edge, "cr\rin", longLine, "last", ""};
  // One variable takes the lines in turn, so the last read has to clear it rather than leave
  // "last" in place.
  ZQSTRING line = {};
  for (const std::string& want : expected) {
    EXPECT_EQ(zq_FileLineInput(1, &line, -1, 0), 0);
    EXPECT_EQ(textOf(line), want);
  }
  EXPECT_EQ(zq_FileEof(1), -1);
  zq_StrDelete(&line);

  char fixed[4];
  // Going back to position 1 must also lift the end-of-file state reached above.
  ASSERT_EQ(zq_FileSeek(1, 1), 0);
  // A fixed buffer of 4 holds three characters and the NUL; the rest of the line does not fit.
  EXPECT_EQ(zq_FileLineInput(1, fixed, sizeof fixed, 0), 0);
  EXPECT_STREQ(fixed, "aaa");
}

TEST_F(TempDir, PipeReadsAndWrites) {
  ASSERT_EQ(zq_FileOpenPipe(tmp("printf hi"), RtFileModeInput, 0, 0, 1, 0, nullptr), 0);
  ZQSTRING line = {};
  // Asking for the end must not lose the first byte of the pipe, which the next read still
  // delivers.
  EXPECT_EQ(zq_FileEof(1), 0);
  EXPECT_EQ(zq_FileLineInput(1, &line, -1, 0), 0);
  EXPECT_EQ(textOf(line), "hi");
  EXPECT_EQ(zq_FileEof(1), -1);
  EXPECT_EQ(zq_FileClose(1), 0);
  zq_StrDelete(&line);

  // The command text stays fixed; the file name travels in the environment.
  setenv("ZQ_RTIO_FILE", path("out").c_str(), 1);
  ASSERT_EQ(zq_FileOpenPipe(tmp("cat > \"$ZQ_RTIO_FILE\""), RtFileModeOutput, 0, 0, 2, 0, nullptr), 0);
  zq_PrintString(2, tmp("through"), 1);
  // The file is read right afterwards, so closing has to wait until the command has finished.
  EXPECT_EQ(zq_FileClose(2), 0);
  EXPECT_EQ(readFile(path("out")), "through\n");

  // A pipe cannot be positioned, so RANDOM is refused; INPUT with write access contradicts itself.
  // Neither call may keep a file number.
  EXPECT_EQ(zq_FileOpenPipe(tmp("true"), RtFileModeRandom, 0, 0, 3, 0, nullptr), 1);
  EXPECT_EQ(zq_FileOpenPipe(tmp("true"), RtFileModeInput, RtFileAccessWrite, 0, 3, 0, nullptr), 1);
  EXPECT_EQ(zq_FileFree(), 1);
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST(RtFile, EncodingNames) {
  struct Row {
    const char* text;
    uint32_t encoding;
  };
  // Case and the hyphen do not matter. A name with a byte order such as "UTF-16LE", an unknown
  // name and null all give 0.
  const Row rows[] = {{"utf-8", 1}, {"UTF8", 1}, {"UTF-16", 2}, {"utf32", 3}, {"UTF-16LE", 0},
                      {"UTF7", 0},  {"ascii", 0}, {nullptr, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text ? row.text : "null");
    EXPECT_EQ(zq_hParseEncoding(row.text), row.encoding);
  }
}

TEST(RtSys, ExecAndShellExitCodes) {
  struct Row {
    const char* program;
    const char* arguments;
    intptr_t code;
  };
  // The first word after the script becomes $0, so of the four that follow $# counts three, with
  // "two words" as one. A backslash keeps a quote inside a quoted word. A child killed by signal 9
  // gives 128 + 9 = 137, and a program that cannot be started gives -1.
  const Row rows[] = {
      {"/bin/sh", "-c \"exit 3\"", 3},
      // Words as a program reads its command line: quotes group blanks.
      {"/bin/sh", "-c \"exit $#\" zero one \"two words\" three", 3},
      {"/bin/sh", "-c \"test \\\"$1\\\" = 'a b'\" _ \"a b\"", 0},
      {"/bin/sh", "-c \"kill -9 $$\"", 128 + 9},
      {"", "", -1},
      {"/nonexistent/program", "", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + " " + row.arguments);
    EXPECT_EQ(zq_Exec(tmp(row.program), tmp(row.arguments)), row.code);
  }
  EXPECT_EQ(zq_Shell(tmp("exit 5")), 5);
  // An empty command is refused with -1 and does not start a shell.
  EXPECT_EQ(zq_Shell(tmp("")), -1);
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST_F(TempDir, ChildSeesWhatWeWrote) {
  ASSERT_EQ(zq_FileOpen(tmp(path("f")), RtFileModeOutput, 0, 0, 1, 0), 0);
  // File 1 stays open on purpose: the runtime has to write out its buffers before a child starts,
  // or grep would find nothing.
  zq_PrintString(1, tmp("written"), 1);
  setenv("ZQ_RTIO_FILE", path("f").c_str(), 1);
  EXPECT_EQ(zq_Shell(tmp("grep -q written \"$ZQ_RTIO_FILE\"")), 0);
}

TEST(RtSys, ChildOutputFollowsOurs) {
  // Parent and child write to the same file, so "before" must be flushed ahead of the child's
  // output to keep the order.
  EXPECT_EQ(captureConsole([] {
              zq_PrintString(0, tmp("before"), 1);
              zq_Shell(tmp("echo child"));
              zq_PrintString(0, tmp("after"), 1);
            }),
            "before\nchild\nafter\n");
}

TEST(RtSys, EnvironmentAndDirectories) {
  // Only the first "=" separates name and value; the value may contain others as well as blanks.
  EXPECT_EQ(zq_SetEnviron(tmp("ZQ_RTIO_TEST=a value=1")), 0);
  EXPECT_EQ(takeTemp(zq_GetEnviron(tmp("ZQ_RTIO_TEST"))), "a value=1");
  EXPECT_EQ(zq_SetEnviron(tmp("ZQ_RTIO_TEST=")), 0);
  EXPECT_EQ(takeTemp(zq_GetEnviron(tmp("ZQ_RTIO_TEST"))), "");
  // Text without "=" is refused with -1, while an empty text is accepted and changes nothing.
  EXPECT_EQ(zq_SetEnviron(tmp("novalue")), -1);
  EXPECT_EQ(zq_SetEnviron(tmp("")), 0);
  EXPECT_EQ(takeTemp(zq_GetEnviron(tmp(""))), "");

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(takeTemp(zq_CurDir()), cwd);
  std::string exe = takeTemp(zq_ExePath());
  ASSERT_FALSE(exe.empty());
  // The path ends in a slash only if it is the root itself, so callers may append "/name".
  EXPECT_EQ(exe.back() == '/', exe == "/");
  struct stat info;
  EXPECT_EQ(stat(exe.c_str(), &info), 0);
  // Despite its name the call returns the program's directory, not the program.
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST(RtSys, ProgramPathToItsDirectory) {
  struct Row {
    const char* path;
    char separator;
    const char* dir;  // null: no separator, no directory
  };
  // A root keeps its separator: "/prog" gives "/", and "C:\prog.exe" gives "C:\" because "C:"
  // alone means the drive's current directory. That holds only for a letter and a backslash, so
  // "1:" loses it.
  const Row rows[] = {
      {"/usr/local/bin/prog", '/', "/usr/local/bin"},
      {"/prog", '/', "/"},
      {"C:/prog", '/', "C:"},
      {"prog", '/', nullptr},
      {"C:\\prog.exe", '\\', "C:\\"},
      {"z:\\prog.exe", '\\', "z:\\"},
      {"C:\\Tools\\Bin\\prog.exe", '\\', "C:\\Tools\\Bin"},
      {"C:\\Tools\\prog.exe", '\\', "C:\\Tools"},
      {"\\\\host\\share\\prog.exe", '\\', "\\\\host\\share"},
      {"1:\\prog.exe", '\\', "1:"},
      {"C:prog.exe", '\\', nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // A copy, since the function cuts the text in place.
    std::string path = row.path;
    EXPECT_EQ(zq_hCutToDir(path.data(), row.separator), row.dir != nullptr);
    if (row.dir) {
      EXPECT_STREQ(path.c_str(), row.dir);
    }
  }
}

TEST_F(TempDir, InputItemsThroughAPipe) {
  struct Row {
    const char* input;
    // In string mode an item ends at a comma or a line end; in number mode a blank ends it too.
    bool stringMode;
    std::vector<std::string> items;
    // Whether the items were floating-point numbers; an empty list means that it is not checked.
    std::vector<bool> floats;
  };
  // The exponent letter d is rewritten as e, so "1.5d3" comes out as "1.5e3". A comma inside
  // quotes belongs to the item. The byte FF is in the data because it equals EOF when kept in a
  // signed char, and must not end the input.
  const Row rows[] = {
      {"abc, \"d,e\" ,f\n", true, {"abc", "d,e", "f"}, {}},
      {"1.5d3 &hDE 7\n", false, {"1.5e3", "&hDE", "7"}, {true, false, false}},
      {"  12\r\n-4,\"3 4\"\n", false, {"12", "-4", "3 4"}, {false, false, false}},
      {"x\ry\n", true, {"x", "y"}, {}},
      {"\xff\xfe,z\n", true, {"\xff\xfe", "z"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    writeFile(path("in"), row.input);
    setenv("ZQ_RTIO_FILE", path("in").c_str(), 1);
    ASSERT_EQ(zq_FileOpenPipe(tmp("cat \"$ZQ_RTIO_FILE\""), RtFileModeInput, 0, 0, 1, 0, nullptr), 0);
    // Makes file 1 the source of the items that follow.
    ASSERT_EQ(zq_FileInput(1), 0);
    for (size_t i = 0; i < row.items.size(); ++i) {
      // One byte more than the limit passed below, for the closing NUL.
      char buffer[4097];
      // Starts as true, so that a false has to come from the call.
      bool isFloat = true;
      int32_t n = zq_hInputNextItem(buffer, 4096, row.stringMode, &isFloat);
      EXPECT_EQ(std::string(buffer, (size_t)n), row.items[i]);
      if (i < row.floats.size()) {
        EXPECT_EQ(isFloat, row.floats[i]) << i;
      }
    }
    // The line end after the last item was read along with it, so nothing is left.
    EXPECT_EQ(zq_FileEof(1), -1);
    zq_FileClose(1);
  }
}

TEST_F(TempDir, InputStringAndNumbers) {
  // 4100 characters exceed the limit of 4096 for one item. The remaining 4 are not lost but arrive
  // as the next item.
  writeFile(path("in"), std::string(4100, 'q') + "\n42, 2.5e1 ,\"s t\"\n");
  ASSERT_EQ(zq_FileOpen(tmp(path("in")), RtFileModeInput, 0, 0, 1, 0), 0);
  ASSERT_EQ(zq_FileInput(1), 0);
  ZQSTRING s = {};
  EXPECT_EQ(zq_InputString(&s, -1, 0), 0);
  EXPECT_EQ(textOf(s), std::string(4096, 'q'));
  EXPECT_EQ(zq_InputString(&s, -1, 0), 0);
  EXPECT_EQ(textOf(s), "qqqq");
  int32_t n = 0;
  double d = 0;
  EXPECT_EQ(zq_InputInt(&n), 0);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(zq_InputDouble(&d), 0);
  EXPECT_EQ(d, 25.0);
  EXPECT_EQ(zq_InputString(&s, -1, 0), 0);
  EXPECT_EQ(textOf(s), "s t");
  zq_StrDelete(&s);
  // File 9 was never opened, so it cannot become the source.
  EXPECT_EQ(zq_FileInput(9), 1);
}

TEST_F(TempDir, LineInputAfterInputKeepsTheGivenBackByte) {
  // After the CR the reader has to look at one more byte to see whether an LF follows. It finds
  // the "b" and gives it back, and LINE INPUT must pick it up.
  writeFile(path("mix"), "a\rbc\nrest\n");
  ASSERT_EQ(zq_FileOpen(tmp(path("mix")), RtFileModeBinary, 0, 0, 1, 0), 0);
  ASSERT_EQ(zq_FileInput(1), 0);
  char buffer[16];
  bool isFloat;
  zq_hInputNextItem(buffer, 15, true, &isFloat);
  EXPECT_STREQ(buffer, "a");
  ZQSTRING line = {};
  EXPECT_EQ(zq_FileLineInput(1, &line, -1, 0), 0);
  EXPECT_EQ(textOf(line), "bc");
  EXPECT_EQ(zq_FileLineInput(1, &line, -1, 0), 0);
  EXPECT_EQ(textOf(line), "rest");
  zq_StrDelete(&line);
}

namespace {

// The path of a program found on PATH, or empty.
std::string findOnPath(const char* name) {
  const char* path = getenv("PATH");
  // An unset PATH is treated as empty, as a std::string cannot be built from null.
  std::string dirs = path ? path : "";
  size_t start = 0;
  // Less than or equal, so that an empty entry after a final colon still gets its turn. The loop
  // ends because start moves at least one past the last entry.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    // X_OK tests for permission to execute, so a plain file of the same name is passed over.
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace

// C programs linked with the plain C driver against the library and its
// start-up object: output redirected to a file starts in the first column,
// children's output comes in order, text without a line end is flushed, and
// a call without a device here ends the program with its error.
TEST_F(TempDir, CProgramsPrintThroughTheLibrary) {
  std::string gcc = findOnPath("gcc");
  if (gcc.empty())
    ZQC_SKIP_WITHOUT("gcc");
  struct Row {
    const char* name;
    const char* body;
    const char* out;
    const char* err;
    intptr_t code;
  };
  // The first program ends with text that has no line end and passes on the child's exit code 7.
  // In the second the runtime error ends the program before "never", yet "before" must still be
  // written. CHAIN returns the exit code 1 of /bin/false, while RUN does not return, so the
  // shell's 4 becomes the program's own.
  const Row rows[] = {
      {"zones, pipes and children", R"(
  ZQSTRING line = {0};
  zq_PrintString(0, zq_StrAllocTempDescZ("a"), 2);
  zq_PrintInt(0, 1, 1);
  zq_FileOpenPipe(zq_StrAllocTempDescZ("echo piped"), 2, 0, 0, 1, 0, 0);
  zq_FileLineInput(1, &line, -1, 0);
  zq_PrintString(0, &line, 1);
  zq_Shell(zq_StrAllocTempDescZ("echo shell"));
  zq_PrintString(0, zq_StrAllocTempDescZ("end"), 0);
  zq_End(zq_Exec(zq_StrAllocTempDescZ("/bin/sh"), zq_StrAllocTempDescZ("-c \"exit 7\"")));)",
       "a              1\npiped\nshell\nend", "", 7},
      {"LPRINT without a printer", R"(
  zq_PrintString(0, zq_StrAllocTempDescZ("before"), 0);
  zq_LPrintInt(0, 1, 1);
  zq_PrintString(0, zq_StrAllocTempDescZ("never"), 1);
  zq_End(0);)",
       "before", "\nAborting due to runtime error 1 (illegal function call)\n\n", 1},
      {"RUN hands over, CHAIN comes back", R"(
  zq_PrintInt(0, zq_Chain(zq_StrAllocTempDescZ("/bin/false")), 1);
  zq_Run(zq_StrAllocTempDescZ("/bin/sh"), zq_StrAllocTempDescZ("-c \"echo run; exit 4\""));
  zq_PrintString(0, zq_StrAllocTempDescZ("never"), 1);
  zq_End(0);)",
       " 1\nrun\n", "", 4},
  };
  const std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/" + ZQC_HOST_TARGET;
  const std::string inc = std::string("-I") + ZQC_BINARY_DIR + "/inc";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // zq_Init comes before the body, so the runtime is set up before the first call.
    writeFile(path("p.c"), std::string("#include \"zq.h\"\nint main(int argc, char** argv) {\n"
                                       "  zq_Init(argc, argv, 0);") +
                               row.body + "\n}\n");
    std::string source = path("p.c"), program = path("p"), start = lib + "/zqrt0.o", archive = lib + "/libzq.a";
    // The archive follows the source and the start-up object, since a linker takes from it only
    // what is still unresolved at that point. With -Werror a warning from the public header in C99
    // fails the test as well.
    std::vector<std::string> args = {gcc, "-std=c99", "-Wall", "-Wextra", "-Werror", inc, source, start,
                                     archive, "-o", program};
    // The pointers lead into args, which must therefore not change or go away before the call. The
    // list ends with a null pointer, as the exec functions require.
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Without a program there is nothing to run, so the test stops here.
    ASSERT_EQ(zq_hExecArgv(gcc.c_str(), argv.data()), 0);

    std::string errPath = path("err");
    char* run[] = {program.data(), nullptr};
    intptr_t code = -1;
    std::string out = captureConsole([&] {
      // The error output is redirected only around the program, which inherits it together with
      // the captured standard output.
      int saved = dup(2);
      // Truncated on opening because the rows share this file.
      int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      close(fd);
      code = zq_hExecArgv(program.c_str(), run);
      dup2(saved, 2);
      close(saved);
    });
    EXPECT_EQ(out, row.out);
    EXPECT_EQ(readFile(errPath), row.err);
    EXPECT_EQ(code, row.code);
  }
}

TEST_F(TempDir, ScreenCallsOnRedirectedOutput) {
  std::string out = captureConsole([] {
    zq_PrintString(0, tmp("abc"), 0);
    // Columns count from 1 here, unlike the handle's column: after "abc" the cursor is in 4.
    EXPECT_EQ(zq_GetX(), 4);
    EXPECT_EQ(zq_Pos(0), 4);
    // With -1 for both the call only reports: rows in the upper half, columns in the lower, so 25
    // by 80 is 25 * 65536 + 80 = 1638480.
    EXPECT_EQ(zq_Width(-1, -1), (25 << 16) | 80);
    EXPECT_EQ(zq_Locate(5, 10, -1, 0, 0), 0);  // nothing to move on a file
    EXPECT_EQ(zq_GetX(), 4);
    // The result is the setting before the call: 7 first, then the 2 that was just set.
    EXPECT_EQ(zq_Color(2, 0, 0), 7u);
    EXPECT_EQ(zq_Color(0, 0, 3), 2u);
    // A view whose top row lies below its bottom row is refused.
    EXPECT_EQ(zq_ConsoleView(3, 2), 1);
    // On a redirected output clearing only resets the position; the captured text shows no trace
    // of it.
    zq_Cls(0);
    EXPECT_EQ(zq_GetX(), 1);
    EXPECT_EQ(zq_GetY(), 1);
    zq_PrintVoid(0, 1);
    EXPECT_EQ(zq_GetY(), 2);
    // From row 2, thirty more lines would lead to 32, but the row stops at the height of 25.
    for (int i = 0; i < 30; ++i)
      zq_PrintVoid(0, 1);
    EXPECT_EQ(zq_GetY(), 25);  // the last row: further lines scroll
  });
  // One line end before the loop and 30 in it make 31.
  EXPECT_EQ(out, "abc" + std::string(31, '\n'));

  ASSERT_EQ(zq_FileOpen(tmp(path("w")), RtFileModeOutput, 0, 0, 1, 0), 0);
  EXPECT_EQ(zq_WidthFile(1, 10), 0);
  // -1 asks for the width without changing it.
  EXPECT_EQ(zq_WidthFile(1, -1), 10);
  // The 9 characters fit, but the next zone begins at column 15, past the width of 10, so a line
  // end is written instead.
  zq_PrintString(1, tmp("123456789"), 2);  // the next zone lies past the width
  zq_PrintString(1, tmp("x"), 1);
  EXPECT_EQ(zq_WidthFile(7, 10), 1);
  zq_FileClose(1);
  EXPECT_EQ(readFile(path("w")), "123456789\nx\n");
}

TEST_F(TempDir, KeyboardInputFromRedirectedStandardInput) {
  writeFile(path("keys"), "Ada, 36\nwhole line\n");
  int saved = dup(0);
  int fd = open(path("keys").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, 0);
  close(fd);
  // An end of file seen earlier sticks to the stream and would make the reads below fail at once.
  clearerr(stdin);
  ZQSTRING name = {};
  ZQSTRING line = {};
  int32_t age = 0;
  std::string out = captureConsole([&] {
    // The result is "Name? " and a line end, while the zeros given to zq_LineInput leave its
    // prompt bare. Input from a file is not echoed, so the answers do not appear.
    EXPECT_EQ(zq_ConsoleInput(tmp("Name"), 1, 1), 0);
    EXPECT_EQ(zq_InputString(&name, -1, 0), 0);
    EXPECT_EQ(zq_InputInt(&age), 0);
    EXPECT_EQ(zq_LineInput(tmp("> "), &line, -1, 0, 0, 0), 0);
    zq_PrintString(0, tmp("|"), 1);
  });
  // Drops what the stream has read ahead, so that it does not turn up once the old input is back.
  fflush(stdin);
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  EXPECT_EQ(out, "Name? \n> |\n");
  EXPECT_EQ(textOf(name), "Ada");
  EXPECT_EQ(age, 36);
  EXPECT_EQ(textOf(line), "whole line");
  zq_StrDelete(&name);
  zq_StrDelete(&line);
}

TEST(RtFile, DevicesOnTheStandardStreams) {
  std::string out = captureConsole([] {
    // The device writes to the same stream as PRINT, so text through file 1 follows on the same
    // line.
    ASSERT_EQ(zq_FileOpenCons(tmp(""), RtFileModeOutput, 0, 0, 1, 0, nullptr), 0);
    zq_PrintString(0, tmp("console "), 0);
    zq_PrintString(1, tmp("cons"), 1);
    EXPECT_EQ(zq_FileClose(1), 0);
    zq_PrintString(0, tmp("after"), 1);  // closing the device left the stream open
    // The screen device refuses BINARY, and there is no printer to open. Both must leave number 1
    // free, as the check below shows.
    EXPECT_EQ(zq_FileOpenScrn(tmp(""), RtFileModeBinary, 0, 0, 1, 0, nullptr), 1);
    EXPECT_EQ(zq_FileOpenLpt(tmp("LPT1:"), RtFileModeOutput, 0, 0, 1, 0, nullptr), 1);
    EXPECT_EQ(zq_FileFree(), 1);
  });
  EXPECT_EQ(out, "console cons\nafter\n");
}

TEST_F(TempDir, CountedAndWideReads) {
  writeFile(path("t"), "hello world\nsecond\n");
  ASSERT_EQ(zq_FileOpen(tmp(path("t")), RtFileModeInput, 0, 0, 1, 0), 0);
  // A counted read takes 5 characters and leaves the rest of the line, with its leading blank, for
  // the next call.
  EXPECT_EQ(takeTemp(zq_FileStrInput(5, 1)), "hello");
  wchar_t wide[8];
  EXPECT_EQ(zq_FileLineInputWstr(1, wide, 8), 0);
  EXPECT_STREQ(wide, L" world");
  wchar_t* rest = zq_FileWstrInput(3, 1);
  EXPECT_STREQ(rest, L"sec");
  // The wide result belongs to the caller, who frees it with the matching function.
  zq_WstrDelete(rest);
  // Fewer than 100 characters remain, so the read is short without an error. Line ends are
  // ordinary characters to a counted read.
  EXPECT_EQ(takeTemp(zq_FileStrInput(100, 1)), "ond\n");
  EXPECT_EQ(takeTemp(zq_FileStrInput(1, 1)), "");
  EXPECT_EQ(zq_FileLineInputWstr(0, wide, 8), 1);

  ASSERT_EQ(zq_FileOpen(tmp(path("w")), RtFileModeBinary, 0, 0, 2, 0), 0);
  const wchar_t text[] = L"wide";
  // Writes the 4 characters without the closing NUL.
  EXPECT_EQ(zq_FilePut(2, 1, text, sizeof(wchar_t) * 4), 0);
  wchar_t back[5] = {};
  size_t got = 0;
  // The length of 5 includes the NUL, so 4 characters are read and the terminator is added. A
  // length of 1 leaves room for no character, which is an error.
  EXPECT_EQ(zq_FileGetWstrIOB(2, 1, back, 5, &got), 0);
  EXPECT_EQ(got, sizeof(wchar_t) * 4);
  EXPECT_STREQ(back, L"wide");
  EXPECT_EQ(zq_FileGetWstr(2, 1, back, 1), 1);
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST_F(TempDir, DirListsMatchesInNameOrder) {
  // Created out of order, so that a sorted list cannot come about by chance.
  for (const char* name : {"b.txt", "a.txt", "c.bas", ".h.txt"})
    writeFile(path(name), "x");
  EXPECT_EQ(zq_MkDir(tmp(path("d"))), 0);
  EXPECT_EQ(zq_MkDir(tmp(path("d"))), -1);
  struct Row {
    const char* pattern;
    int32_t mask;
    std::vector<std::string> names;
    int32_t lastAttrs;
  };
  // The mask adds up the DOS attributes: 33 is archive 32 and read-only 1, 16 is directory, 2 is
  // hidden. A name that starts with a dot counts as hidden and shows up only in the row with 2.
  const Row rows[] = {
      {"/*.txt", 33, {"a.txt", "b.txt"}, 32},
      {"/*", 16 | 33, {"a.txt", "b.txt", "c.bas", "d"}, 16},
      {"/?.bas", 33, {"c.bas"}, 32},
      {"/*.txt", 2 | 33, {".h.txt", "a.txt", "b.txt"}, 32},
      {"/none*", 33, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    std::vector<std::string> names;
    int32_t attrs = -1;
    // zq_Dir starts a listing and zq_DirNext continues it from state kept in the runtime, so only
    // one can be in progress. An empty name marks the end.
    for (std::string name = takeTemp(zq_Dir(tmp(dir + row.pattern), row.mask, &attrs)); !name.empty();
         name = takeTemp(zq_DirNext(&attrs)))
      names.push_back(name);
    EXPECT_EQ(names, row.names);
    EXPECT_EQ(attrs, 0);  // the end of the list
    if (!row.names.empty()) {
      // The loop leaves attrs at 0, so the last name is looked up again on its own to see its
      // attributes.
      takeTemp(zq_Dir(tmp(dir + "/" + row.names.back()), row.mask, &attrs));
      EXPECT_EQ(attrs, row.lastAttrs);
    }
  }
  // The directory is the whole process's, so it is put back, and before "d" is removed.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  EXPECT_EQ(zq_ChDir(tmp(path("d"))), 0);
  EXPECT_EQ(takeTemp(zq_CurDir()), path("d"));
  EXPECT_EQ(zq_ChDir(tmp(saved)), 0);
  EXPECT_EQ(zq_RmDir(tmp(path("d"))), 0);
  EXPECT_EQ(zq_RmDir(tmp(path("d"))), -1);
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

TEST_F(TempDir, ByteOrderMarksAreSkippedOnlyWhenPresent) {
  struct Row {
    const char* encoding;
    std::string bytes;
    const char* firstLine;
  };
  // Only the mark depends on the encoding here; the text after it is read as single bytes. Lengths
  // are given where NUL bytes would cut the literal short, and "abc" stands apart because its
  // letters are hex digits. Without a matching mark the first bytes are kept, as with "ascii".
  const Row rows[] = {
      {"utf-8", "\xEF\xBB\xBF" "abc\n", "abc"},
      {"utf-8", "abcdef\n", "abcdef"},
      {"utf-16", std::string("\xFF\xFExy\n", 5), "xy"},
      {"utf-32", std::string("\xFF\xFE\0\0z\n", 6), "z"},
      {"ascii", "\xEF\xBB\xBFq\n", "\xEF\xBB\xBFq"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.encoding);
    writeFile(path("bom"), row.bytes);
    ASSERT_EQ(zq_FileOpenEncod(tmp(path("bom")), RtFileModeInput, 0, 0, 1, 0, row.encoding), 0);
    ZQSTRING line = {};
    EXPECT_EQ(zq_FileLineInput(1, &line, -1, 0), 0);
    EXPECT_EQ(textOf(line), row.firstLine);
    // The size still counts the mark, though reading starts behind it.
    EXPECT_EQ(zq_hFileHandle(1)->sizeAtOpen, (int64_t)row.bytes.size());
    zq_StrDelete(&line);
    zq_FileClose(1);
  }
}

TEST(RtScreen, SleepWithoutAKeyboard) {
  int saved = dup(0);
  // /dev/null reports its end at once, so waiting for a key can never succeed.
  int fd = open("/dev/null", O_RDONLY);
  dup2(fd, 0);
  close(fd);
  auto elapsedMs = [](const std::function<void()>& fn) {
    struct timespec a, b;
    // The monotonic clock does not jump when the system time is set.
    clock_gettime(CLOCK_MONOTONIC, &a);
    fn();
    clock_gettime(CLOCK_MONOTONIC, &b);
    // The nanosecond part may be negative and corrects the seconds: from 1.9 s to 2.1 s it is 1000
    // - 800 = 200.
    return (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
  };
  EXPECT_LT(elapsedMs([] { zq_Sleep(-1); }), 1000);  // no key can come: no endless wait
  // With no key possible, a timed sleep still has to last its full time.
  EXPECT_GE(elapsedMs([] { zq_Sleep(30); }), 30);
  EXPECT_GE(elapsedMs([] { zq_SleepEx(20, 1); }), 20);
  dup2(saved, 0);
  close(saved);
}
