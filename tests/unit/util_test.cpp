/*
 * Checks the text, path and file helpers on small literal inputs, mostly through tables whose rows
 * pair an input with its expected results. The pure helpers are called directly. The file tests
 * share a fixture that makes a private directory, writes one file into it and removes both
 * afterwards. The byte-order-mark test also goes through the runtime's own open, tell and close
 * calls, since detection works on an open file number and moves its position.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/util.h"
#include "zq.h"

namespace {

TEST(NumberText, HexPaddedAndFloatBits) {
  EXPECT_STREQ(utilHexPadded(10), "000A");
  EXPECT_STREQ(utilHexPadded(65535), "FFFF");
  EXPECT_STREQ(utilHexPadded(65536), "00010000");
  // The high digit is dropped: 0x123456789 needs nine hex digits and the text keeps the low eight.
  EXPECT_STREQ(utilHexPadded(0x123456789ull), "23456789");
  constexpr uint64_t kDouble = 16, kSingle = 15, kDoublePtr = 16 + 32;
  EXPECT_STREQ(utilFloatBitsHex(1.0, kDouble), "0x3FF0000000000000");
  EXPECT_STREQ(utilFloatBitsHex(1.0, kSingle), "0x3F800000");
  // Adding 32 to the code for double must not give the sixteen-digit form, so the helper may not
  // mask that bit off first.
  EXPECT_STREQ(utilFloatBitsHex(1.0, kDoublePtr), "0x3F800000");
}

TEST(NumberText, HexFloatText) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "0x1.p+0"},
      {0.5, "0x1.p-1"},
      {1.5, "0x1.8p+0"},
      {255.0, "0x1.FEp+7"},
      {0.1, "0x1.999999999999Ap-4"},
      {-2.0, "-0x1.p+1"},
      {0.0, "0x0p+0"},
      {-0.0, "-0x0p+0"},
      {std::numeric_limits<double>::denorm_min(), "0x0.0000000000001p-1022"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(utilHexFloatText(c.value), c.text);
    // Reading the text back proves it exact, but -0.0 equals 0.0 here, so the sign of zero rests
    // on the text compare above.
    EXPECT_EQ(std::strtod(c.text, nullptr), c.value);
  }
}

TEST(PathHelpers, SplitsAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* stripExt;
    const char* stripPath;
    const char* getPath;
    const char* ext;
  };
  // A dot counts as an extension mark only after the last separator, so a.b/c has none, while
  // .profile is all extension with an empty stem.
  const Case cases[] = {
      {"a.b/c", "a.b/c", "c", "a.b/", ""},
      {"file.tar.gz", "file.tar", "file.tar.gz", "", "gz"},
      {".profile", "", ".profile", "", "profile"},
      {"dir\\sub/file.bas", "dir\\sub/file", "file.bas", "dir\\sub/", "bas"},
      {"FILE.BAS", "FILE", "FILE.BAS", "", "bas"},
      {"dir.d/file", "dir.d/file", "file", "dir.d/", ""},
      {"file.", "file", "file.", "", ""},
      {"/", "/", "", "/", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(utilStripExt(c.path), c.stripExt);
    EXPECT_EQ(utilStripPath(c.path), c.stripPath);
    EXPECT_EQ(utilGetPath(c.path), c.getPath);
    EXPECT_STREQ(utilGetExt(c.path), c.ext);
  }
}

TEST(PathHelpers, SmallRules) {
  EXPECT_TRUE(utilIsAbsolutePath("/x"));
  EXPECT_FALSE(utilIsAbsolutePath("x/y"));
  EXPECT_FALSE(utilIsAbsolutePath("C:\\x"));
  EXPECT_FALSE(utilIsAbsolutePath(""));
  EXPECT_EQ(utilStripTrailingSep("dir/"), "dir");
  EXPECT_EQ(utilStripTrailingSep("dir\\\\"), "dir\\");
  EXPECT_EQ(utilStripTrailingSep("dir"), "dir");
  char seps[] = "a\\b/c";
  utilSetPathSeparators(seps, '/');
  EXPECT_STREQ(seps, "a/b/c");
  struct Quote {
    const char* text;
    const char* unquoted;
  };
  // A lone quote is too short to be a pair, and mixed quotes do not match, so both stay.
  for (Quote q : {Quote{"'", "'"}, {"\"\"", ""}, {"'x\"", "'x\""}, {"'ab'", "ab"}, {"\"a b\"", "a b"}}) {
    SCOPED_TRACE(q.text);
    EXPECT_EQ(utilUnquote(q.text), q.unquoted);
  }
  EXPECT_TRUE(utilIsIdentifier("_a1"));
  EXPECT_FALSE(utilIsIdentifier("1a"));
  EXPECT_FALSE(utilIsIdentifier(""));
  EXPECT_FALSE(utilIsIdentifier("a-b"));
  char name[] = "my-file.1";
  utilMakeIdentifierSafe(name);
  EXPECT_STREQ(name, "myzfilez1");
  char upper[8];
  utilUpperCopy("aZ_q9", upper);
  EXPECT_STREQ(upper, "AZ_Q9");
}

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string patternText = ::testing::TempDir() + "zqc_util_XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
  char* pattern = patternText.data();
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // rmdir takes only an empty directory, so the file has to go first.
    std::remove(file.c_str());
    rmdir(dir.c_str());
  }
  void write(const std::string& bytes) {
    file = dir + "/f.bas";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string dir, file;
};

TEST_F(FileTest, DetectsByteOrderMarks) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    SourceEncoding encoding;
    int64_t position;  // 1-based, after the mark
  };
  // FF FE opens both little-endian marks, so two zero bytes after it must win as UTF-32. The first
  // literal is split because the hex escape would otherwise swallow the A.
  const Case cases[] = {
      {"\xff\xfe" "A\0"s, ENC_UTF16LE, 3},
      {"\xfe\xff\0A"s, ENC_UTF16BE, 3},
      {"\xff\xfe\0\0"s, ENC_UTF32LE, 5},
      {"\0\0\xfe\xff"s, ENC_UTF32BE, 5},
      {"\xef\xbb\xbfx", ENC_UTF8, 4},
      {"rem", ENC_NONE, 1},
      {"\xff", ENC_NONE, 1},
      {"", ENC_NONE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    write(c.bytes);
    int32_t fileNumber = zq_FileFree();
    ZQSTRING name{file.data(), static_cast<intptr_t>(file.size()), static_cast<intptr_t>(file.size())};
    ASSERT_EQ(zq_FileOpen(&name, ZQ_FILE_MODE_BINARY, ZQ_FILE_ACCESS_READ, 0, fileNumber, 0), 0);
    EXPECT_EQ(utilDetectBom(fileNumber), c.encoding);
    EXPECT_EQ(zq_FileTell(fileNumber), c.position);
    zq_FileClose(fileNumber);
  }
}

TEST_F(FileTest, FileExistsOnlyForFiles) {
  write("x");
  EXPECT_TRUE(utilFileExists(file));
  EXPECT_FALSE(utilFileExists(dir + "/absent.bas"));
  EXPECT_FALSE(utilFileExists(dir));
}

}  // namespace

namespace {

TEST(CurrentDirectory, PathsRelativeToIt) {
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  std::string cwd = buffer;
  EXPECT_EQ(std::string(utilCurDir()), cwd == "/" ? "" : cwd);
  std::string inside = std::string(utilCurDir()) + "/sub/a.bas";
  EXPECT_EQ(utilPathRelativeToCurDir(inside), "sub/a.bas");
  // A shared prefix is not enough: the match must end at a separator, or a sibling directory would
  // be cut.
  EXPECT_EQ(utilPathRelativeToCurDir(std::string(utilCurDir()) + "x/a.bas"), std::string(utilCurDir()) + "x/a.bas");
  EXPECT_EQ(utilPathRelativeToCurDir("rel/a.bas"), "rel/a.bas");
}

}  // namespace
