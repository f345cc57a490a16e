// Libraries and generated modules of the driver: static libraries and shared
// objects that later programs link and run, compile-time information read
// back from objects and archives, the module-definition cleaning for import
// libraries, and the XPM icon module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/cfg.h"
#include "driver/drv.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Builds libraries with the zqc binary and uses them in later programs, and calls the driver's
// readers and generators in process. Tests on the LibraryRun fixture write sources into a scratch
// directory, start tools there through runIn and compare exit code, output and the files left
// behind. The reader tests assemble COFF objects and ar archives byte by byte, hand them to a scan
// function and drain the result with allEntries, which also releases the reader. The remaining
// tests compare generated text: a cleaned definition file, dlltool's arguments and the icon
// module.
struct RunResult {
  int exitCode;
  std::string out;  // stdout and stderr together
};

RunResult runIn(const std::string& exe, const std::vector<std::string>& args, const fs::path& dir,
                const std::vector<std::string>& settings = {}) {
  std::vector<std::string> argv{exe};
  argv.insert(argv.end(), args.begin(), args.end());
  // The output file lies beside dir, not in it, so the tool's directory holds nothing the test did
  // not ask for: /tmp/a gives /tmp/a.out.
  fs::path outFile = dir.parent_path() / (dir.filename().string() + ".out");
  bool started = false;
  ToolOptions options;
  options.dir = dir;
  options.env = settings;
  options.started = &started;
  int rc = runTool(argv, outFile, options);
  std::string out = readFile(outFile);
  fs::remove(outFile);
  // Checked after the output file is gone, so a tool that could not start leaves nothing behind
  // either; its exit code reads as -1.
  if (!started) return {-1, "cannot start " + exe};
  return {rc, out};
}

const std::string kZqc = std::string(ZQC_BINARY_DIR) + "/zqc";

// Process id and test name make up the directory name, so test processes running side by side do
// not share files.
class LibraryRun : public ::testing::Test {
protected:
  void SetUp() override {
    if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
    dir = fs::temp_directory_path() /
          ("zqc-lib-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that stopped at the gcc check, and dir is still empty then.
    if (!dir.empty()) fs::remove_all(dir);
  }
  // Binary mode and the string's own length keep NUL bytes and line ends as given, which the
  // crafted objects need. The temporary stream closes at the end of the statement, so the file is
  // complete before a tool reads it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  RunResult zqc(const std::vector<std::string>& args) { return runIn(kZqc, args, dir); }
  // The member names of an archive, in order.
  std::string members(const std::string& archive) {
    // ar prints one name on a line, so an archive with a single member gives "greet.o\n". If ar
    // fails, its message ends up in the comparison.
    return runIn("ar", {"t", archive}, dir).out;
  }
  fs::path dir;
};

// The text has no blank at its end; the one in "greeting 42" comes from print, which puts a blank
// before a non-negative number.
const char* kLibSource =
    "sub greet(byval n as integer)\n"
    "  print \"greeting\"; n\n"
    "end sub\n";
// Only declares greet, so the link fails unless the library supplies the body.
const char* kProgSource =
    "declare sub greet(byval n as integer)\n"
    "greet 42\n";

TEST_F(LibraryRun, StaticLibraryIsMadeAfreshAndLinks) {
  write("greet.bas", kLibSource);
  write("prog.bas", kProgSource);
  // An earlier library of the same name: its members must not survive.
  write("stale.o", "stale");
  // ar stores whatever bytes it is given, so a text file will do as the old member.
  ASSERT_EQ(runIn("ar", {"rc", "libgreet.a", "stale.o"}, dir).exitCode, 0);

  RunResult lib = zqc({"-v", "-lib", "greet.bas"});
  ASSERT_EQ(lib.exitCode, 0) << lib.out;
  // The leading line feed ties the match to the start of a line.
  EXPECT_NE(lib.out.find("\narchiving:    "), std::string::npos) << lib.out;
  EXPECT_EQ(members("libgreet.a"), "greet.o\n");
  // The object went into the archive as an intermediate and must not stay beside the source.
  EXPECT_FALSE(fs::exists(dir / "greet.o"));
  EXPECT_FALSE(fs::exists(dir / "__zq_ct.inf.bas"));

  RunResult prog = zqc({"prog.bas", "-l", "greet", "-p", "."});
  ASSERT_EQ(prog.exitCode, 0) << prog.out;
  RunResult run = runIn((dir / "prog").string(), {}, dir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "greeting 42\n");

  // The archive given as a file input links the same way.
  fs::remove(dir / "prog");
  prog = zqc({"prog.bas", "libgreet.a"});
  ASSERT_EQ(prog.exitCode, 0) << prog.out;
  EXPECT_EQ(runIn((dir / "prog").string(), {}, dir).out, "greeting 42\n");
}

// Naming the source as the output with -x must end the run before anything is written.
TEST_F(LibraryRun, StaticLibraryNeverReplacesAnInput) {
  write("greet.bas", kLibSource);
  RunResult lib = zqc({"-lib", "greet.bas", "-x", "greet.bas"});
  EXPECT_EQ(lib.exitCode, 1) << lib.out;
  EXPECT_NE(lib.out.find("output file is also an input file"), std::string::npos) << lib.out;
  // The whole text is compared, so a source that was emptied or cut short fails too.
  std::ifstream in(dir / "greet.bas");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kLibSource);
}

// Windows libraries carry the compile-time-information member first; the
// host's own tools can build that layout even where no Windows linker is.
TEST_F(LibraryRun, WindowsLibraryStartsWithTheInformationMember) {
  write("greet.bas", kLibSource);
  struct Case {
    std::vector<std::string> extra;
    std::string members;
    std::string archiving;  // the end of the verbose archiver line
  };
  const Case cases[] = {
      {{}, "__zq_ct.inf\ngreet.o\n", " -rsc libgreet.a __zq_ct.inf greet.o\n"},
      {{"-noobjinfo"}, "greet.o\n", " -rsc libgreet.a greet.o\n"},
  };
  // Both rounds build libgreet.a in the same directory, so the second also shows that the
  // information member of the first archive is gone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    std::vector<std::string> args = {"-v", "-target", "win64", "-lib", "greet.bas"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult lib = zqc(args);
    ASSERT_EQ(lib.exitCode, 0) << lib.out;
    // Intermediates lie in the driver's private directory, whose name differs between runs; with
    // it removed the lines have fixed text.
    lib.out = withoutPrivateDir(lib.out);
    size_t archiving = lib.out.find("\narchiving:    ");
    ASSERT_NE(archiving, std::string::npos) << lib.out;
    // The search starts at the archiver line, so the same names in an earlier line do not count.
    EXPECT_NE(lib.out.find(c.archiving, archiving), std::string::npos) << lib.out;
    bool withMember = c.members.rfind("__zq_ct.inf", 0) == 0;
    // One comparison covers presence and order. When the text is missing, find gives npos, the
    // largest size_t, so the test against archiving is false, as -noobjinfo expects. When it is
    // there, it must come before the archiver line.
    EXPECT_EQ(lib.out.find("\ncreating:     __zq_ct.inf.bas\n"
                           "compiling:    __zq_ct.inf.bas -o __zq_ct.c (ZQ compile-time info)\n") <
                  archiving,
              withMember)
        << lib.out;
    // ar lists members in archive order, so this also checks that the information member is first.
    EXPECT_EQ(members("libgreet.a"), c.members);
    EXPECT_FALSE(fs::exists(dir / "__zq_ct.inf"));
    EXPECT_FALSE(fs::exists(dir / "__zq_ct.inf.bas"));
  }
}

TEST_F(LibraryRun, SharedObjectLinksAndRuns) {
  write("greet.bas", kLibSource);
  write("prog.bas", kProgSource);
  RunResult lib = zqc({"-dll", "greet.bas"});
  ASSERT_EQ(lib.exitCode, 0) << lib.out;
  ASSERT_TRUE(fs::exists(dir / "libgreet.so"));
  RunResult prog = zqc({"prog.bas", "-l", "greet", "-p", "."});
  ASSERT_EQ(prog.exitCode, 0) << prog.out;
  // The -p path serves the link; the dynamic loader searches on its own and needs the directory in
  // LD_LIBRARY_PATH.
  RunResult run = runIn((dir / "prog").string(), {}, dir, {"LD_LIBRARY_PATH=" + dir.string()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "greeting 42\n");
}

// Code of a shared object built with -e checks its strings as a program's
// does, also when the program using it was built without.
TEST_F(LibraryRun, CheckedSharedObjectStopsOnAStringItCannotHave) {
  write("big.bas",
        "function big(byval n as integer) as integer\n"
        "  dim s as string = space(n)\n"
        "  return len(s)\n"
        "end function\n");
  // 1 shl 50 is 1125899906842624, a length no allocation can meet, so the string in big cannot be
  // made.
  write("prog.bas",
        "declare function big(byval n as integer) as integer\n"
        "print \"before\"\n"
        "print big(clngint(1) shl 50)\n"
        "print \"after\"\n");
  // The -e goes to the shared object alone; the program below is built without it.
  RunResult lib = zqc({"-dll", "-e", "big.bas"});
  ASSERT_EQ(lib.exitCode, 0) << lib.out;
  RunResult prog = zqc({"prog.bas", "-l", "big", "-p", "."});
  ASSERT_EQ(prog.exitCode, 0) << prog.out;
  RunResult run = runIn((dir / "prog").string(), {}, dir, {"LD_LIBRARY_PATH=" + dir.string()});
  // The exit code is the number of the runtime error in the message. "after" is missing from the
  // output because the run stops inside big.
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.out, "before\n\nAborting due to runtime error 4 (out of memory) at line 2 of big.bas()\n\n");
}

// ---- compile-time information ----------------------------------------------

void put16(std::string& bytes, uint32_t v) {
  // Low byte first, as COFF stores numbers: 0x8664 becomes 64 86. Bits above the sixteenth are
  // dropped.
  bytes += static_cast<char>(v & 0xFF);
  bytes += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string& bytes, uint32_t v) {
  // Low half first, so 104 becomes 68 00 00 00.
  put16(bytes, v & 0xFFFF);
  put16(bytes, v >> 16);
}

// A COFF object with a .text section and a section of the given name that
// holds payload; dataOffsetShift moves the recorded offset of that section.
std::string coffObject(const std::string& payload, uint32_t machine = 0x8664,
                       const std::string& name = ".zqctinf", uint32_t optionalHeader = 0,
                       uint32_t dataOffsetShift = 0) {
  // The file header takes 20 bytes and two section headers 40 each, so .text starts at 100 and,
  // being 4 bytes long, puts the payload at 104. The fixed offsets below rest on this sum.
  std::string bytes;
  put16(bytes, machine);
  put16(bytes, 2);
  put32(bytes, 0);
  put32(bytes, 0);
  put32(bytes, 0);
  // This field gives the size of an optional header. None is written, so a value other than 0
  // makes a header the reader has to turn down.
  put16(bytes, optionalHeader);
  put16(bytes, 0);
  auto section = [&](std::string sectionName, uint32_t size, uint32_t offset) {
    // A COFF section name fills exactly 8 bytes. ".zqctinf" does so without a closing NUL, and a
    // shorter name is padded with NULs.
    sectionName.resize(8, '\0');
    bytes += sectionName;
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, size);
    put32(bytes, offset);
    // Relocation and line-number fields and the section flags, all zero; they bring the header to
    // its 40 bytes.
    bytes.append(16, '\0');
  };
  const std::string text = "\xC3\x90\x90\x90";
  section(".text", static_cast<uint32_t>(text.size()), 100);
  // A shift of 8 moves the start to 112 with the size unchanged, so the section runs 8 bytes past
  // the end of the file.
  section(name, static_cast<uint32_t>(payload.size()), 104 + dataOffsetShift);
  return bytes + text + payload;
}

std::string archive(const std::vector<std::pair<std::string, std::string>>& memberList) {
  std::string bytes = "!<arch>\n";
  for (const auto& [name, data] : memberList) {
    // The fields add up to 60 bytes, 16+12+6+6+8+10 and the two closing characters. The 61st takes
    // the NUL of snprintf and is not copied. A name longer than 16 characters would push the other
    // fields out of place.
    char header[61];
    snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0", "644",
             data.size());
    bytes.append(header, 60);
    bytes += data;
    // Members start at even offsets. The filler byte is not counted in the size field.
    if (data.size() % 2) bytes += '\n';
  }
  return bytes;
}

using Entries = std::vector<std::pair<int32_t, std::string>>;

// Empties the reader after a scan. The release at the end keeps entries of one case from showing
// up in the next.
Entries allEntries() {
  Entries entries;
  std::string value;
  for (int32_t kind; (kind = ctinfoNextEntry(value)) != CTINFO_END;) entries.emplace_back(kind, value);
  ctinfoRelease();
  return entries;
}

TEST(CtInfoReader, EntriesFromObjects) {
  // The s suffix keeps the embedded NULs; as a plain C string the text would end after "-l".
  const std::string plain = "-l\0mylib\0-p\0/deps\0-mt\0-gfx\0-lang\0qb\0"s;
  const std::string tagged = "\x10\x01xliba\0\0\x03x-lang\0qb\0x-gfx\0x-mt\0\0\0\x02xskipped\0"s;
  struct Case {
    const char* name;
    std::string bytes;
    Entries entries;
  };
  // The cut at 90 bytes falls inside the second section header, which covers 60 to 99. An unknown
  // word ends the reading, so the -mt after -zz is not reported. A value without its closing NUL
  // comes back empty. The ELF literal is split because E is a hex digit and would otherwise belong
  // to the \x7F escape.
  const Case cases[] = {
      {"plain", coffObject(plain),
       {{CTINFO_LIB, "mylib"}, {CTINFO_PATH, "/deps"}, {CTINFO_MT, ""}, {CTINFO_GFX, ""}, {CTINFO_LANG, "qb"}}},
      {"x86 object", coffObject("-mt\0"s, 0x14C), {{CTINFO_MT, ""}}},
      {"other processor", coffObject(plain, 0x1C0), {}},
      {"optional header", coffObject(plain, 0x8664, ".zqctinf", 224), {}},
      {"other section name", coffObject(plain, 0x8664, ".zqctin"), {}},
      {"section beyond the end", coffObject(plain, 0x8664, ".zqctinf", 0, 8), {}},
      {"cut file", coffObject(plain).substr(0, 90), {}},
      {"single NUL", coffObject("\0"s), {}},
      {"unknown text ends", coffObject("-l\0a\0-zz\0-mt\0"s), {{CTINFO_LIB, "a"}}},
      {"truncated value", coffObject("-mt\0-l\0ab"s), {{CTINFO_MT, ""}, {CTINFO_LIB, ""}}},
      {"compiler filler", coffObject("-mt\0\0\0\0"s), {{CTINFO_MT, ""}}},
      {"tagged", coffObject(tagged), {{CTINFO_LIB, "liba"}, {CTINFO_LANG, "qb"}, {CTINFO_MT, ""}}},
      {"ELF", "\x7F" "ELF" + plain, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctinfoScanObjectBytes("x.o", c.bytes);
    EXPECT_EQ(allEntries(), c.entries);
  }
}

TEST(CtInfoReader, MemberOfArchives) {
  const std::string object = coffObject("-l\0dep\0"s);
  const Entries found = {{CTINFO_LIB, "dep"}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> members;
    Entries entries;
  };
  // The information member counts only as the first real member. Symbol and name tables may come
  // before it, an ordinary member may not. Its name is accepted with and without the closing
  // slash.
  const Case cases[] = {
      {"first", {{"__zq_ct.inf", object}, {"a.o", "x"}}, found},
      {"after GNU tables", {{"/", "sym"}, {"//", "names"}, {"__zq_ct.inf/", object}}, found},
      {"after a BSD table", {{"__.SYMDEF", "odd"}, {"__zq_ct.inf", object}}, found},
      {"after an ordinary member", {{"a.o/", "x"}, {"__zq_ct.inf/", object}}, {}},
      {"empty member", {{"__zq_ct.inf", ""}}, {}},
      {"no member", {{"/", "sym"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctinfoScanLibraryBytes("libx.a", archive(c.members));
    EXPECT_EQ(allEntries(), c.entries);
  }
  // substr(8) drops the whole magic and the seven characters put back lack the line feed; the
  // member itself is intact.
  ctinfoScanLibraryBytes("libx.a", "!<arch>" + archive({{"__zq_ct.inf", object}}).substr(8));
  EXPECT_EQ(allEntries(), Entries{}) << "the magic needs its line feed";
  std::string cut = archive({{"__zq_ct.inf", object}});
  // The object has 111 bytes (104 and a payload of 7) and one filler byte. Taking 3 bytes off
  // leaves 109, fewer than the header promises.
  cut.resize(cut.size() - 3);
  ctinfoScanLibraryBytes("libx.a", cut);
  EXPECT_EQ(allEntries(), Entries{}) << "a member size beyond the file is cut";
}

// The reading runs in a win32 link; objects, named libraries (followed
// transitively along the library paths) and library files all count. The
// link itself needs a Windows linker, so only its command line is checked.
TEST_F(LibraryRun, WindowsLinkAppliesWhatObjectsAndLibrariesRecorded) {
  write("a.o", coffObject("-l\0first\0-p\0deps\0-mt\0"s));
  write("b.o", coffObject("-mt\0-lang\0qb\0"s));
  fs::create_directories(dir / "deps");
  // libfirst.a names itself as well as second, so following the libraries must end on a cycle.
  std::ofstream(dir / "deps" / "libfirst.a", std::ios::binary)
      << archive({{"__zq_ct.inf/", coffObject("-l\0second\0-l\0first\0"s)}});
  // No libthird.a exists, yet its name must still reach the linker.
  std::ofstream(dir / "deps" / "libsecond.a", std::ios::binary)
      << archive({{"__zq_ct.inf/", coffObject("-l\0third\0"s)}});
  write("libgiven.a", archive({{"__zq_ct.inf/", coffObject("-l\0fourth\0"s)}}));

  RunResult r = zqc({"-v", "-target", "win64", "a.o", "b.o", "libgiven.a"});
  // substr throws when given npos. Clamping to the size gives an empty string instead, and the
  // assertion then shows the whole output.
  std::string link = r.out.substr(std::min(r.out.find("\nlinking:"), r.out.size()));
  ASSERT_FALSE(link.empty()) << r.out;
  // The blanks on both sides keep a longer name such as -lfirstborn from matching.
  for (const char* arg : {" -lfirst ", " -lsecond ", " -lthird ", " -lfourth ", " -L deps "})
    EXPECT_NE(link.find(arg), std::string::npos) << arg << "\n" << r.out;
  std::istringstream lines(r.out);
  int mtWarnings = 0;
  int langWarnings = 0;
  for (std::string line; std::getline(lines, line);) {
    mtWarnings += line.find("mixed multithreading (-mt)") != std::string::npos;
    langWarnings += line.find("mixed language (-lang)") != std::string::npos;
    if (line.find("warning 20(") != std::string::npos) {
      EXPECT_EQ(line.rfind("a.o(", 0), 0u) << line;
    }
    if (line.find("warning 21(") != std::string::npos) {
      EXPECT_EQ(line.rfind("b.o(", 0), 0u) << line;
    }
  }
  // Both objects record -mt, but only a.o, the first to ask for it, is reported.
  EXPECT_EQ(mtWarnings, 1) << r.out;
  EXPECT_EQ(langWarnings, 1) << r.out;
  // The recorded -mt changes the choice of runtime library, not just the warnings.
  EXPECT_NE(link.find("-lzqmt"), std::string::npos) << "multithreaded runtime\n" << r.out;

  // Given -mt, nothing warns; without the reading, nothing is added.
  r = zqc({"-v", "-mt", "-target", "win64", "a.o"});
  EXPECT_EQ(r.out.find("mixed multithreading"), std::string::npos) << r.out;
  r = zqc({"-v", "-noobjinfo", "-target", "win64", "a.o"});
  EXPECT_EQ(r.out.find("-lfirst"), std::string::npos) << r.out;
  r = zqc({"-v", "a.o"});
  EXPECT_EQ(r.out.find("-lfirst"), std::string::npos) << "not win32\n" << r.out;
}

// ---- import libraries --------------------------------------------------------

TEST(ImportLibrary, DefinitionFileCleaning) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // DATA is cut only in upper case and only at the very end of a line, with or without a blank
  // before it, so bigDATA becomes big. The blank before it stays, and a last line without a line
  // feed gets one.
  const Case cases[] = {
      {"variables lose DATA", "EXPORTS\n\tcounter @1 DATA\n\tf @2\n", "EXPORTS\n\tcounter @1 \n\tf @2\n"},
      {"only the end counts", "EXPORTS\n\tDATAFILE @3\n\tbigDATA\n", "EXPORTS\n\tDATAFILE @3\n\tbig\n"},
      {"a line of DATA", "DATA\ndata\n", "\ndata\n"},
      {"last line without end", "EXPORTS\n\tx DATA", "EXPORTS\n\tx \n"},
      {"empty", "", ""},
  };
  std::string def = testTempPath("implib", "foo.def");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(def, std::ios::binary) << c.in;
    ASSERT_TRUE(drvCleanDefFile(def));
    EXPECT_EQ(readFile(def), c.out);
    EXPECT_FALSE(fs::exists(testTempPath("implib", "foo.clean.def")));
  }
  fs::remove(def);
  EXPECT_FALSE(drvCleanDefFile(def)) << "a missing file";
  drvRemoveTempDir();
}

// dlltool gets its arguments one by one; a stand-in records them.
TEST(ImportLibrary, DlltoolArguments) {
  fs::path dir = testTempPath("implib", "dir with blank");
  fs::create_directories(dir);
  fs::path tool = dir / "dlltool";
  // Each argument goes into brackets on its own line, so a path split at its blank would show as
  // two entries.
  std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args\"\n";
  fs::permissions(tool, fs::perms::owner_all);
  std::string def = (dir / "foo.def").string();
  std::ofstream(def) << "";

  drvCtxDestroy();
  drvCtxInit();
  drvInit();
  drvCtx.outputName = (dir / "foo.dll").string();
  drvCtx.keepIntermediates = -1;
  setenv("DLLTOOL", tool.c_str(), 1);
  // The reset follows the change of DLLTOOL so that the next lookup sees the new value; the same
  // pair of steps undoes it below.
  drvResetToolPaths();
  bool made = drvMakeImportLib("foo", def);
  drvRemoveTempDir();  // as the run's exit does: dlltool's scratch lives there
  unsetenv("DLLTOOL");
  drvResetToolPaths();
  EXPECT_TRUE(made);
  EXPECT_EQ(readFile(def), "EXPORTS\n") << "an empty definition file still names its section";
  // The library is written by its full path, while --dllname gets the bare file name foo.dll.
  std::string d = dir.string() + "/";
  EXPECT_EQ(readFile((dir / "args").string()),
            "[--def]\n[" + def + "]\n[--dllname]\n[foo.dll]\n[--output-lib]\n[" + d + "libfoo.dll.a]\n");
  // The driver's context is global to the test process, so the output name set here must not reach
  // later tests.
  drvCtxDestroy();
  drvCtxInit();
  drvInit();
  fs::remove_all(dir);
}

// ---- the XPM icon module -------------------------------------------------------

const char* kModuleHead = "\ndim shared as zstring ptr zq_program_icon_data(0 to ...) = _\n{ _\n";
// Starts with the line continuation that the last item still needs; the items before it carry ",
// _" themselves. The exported pointer addresses element 0, so a program indexes the strings from
// there.
const char* kModuleTail =
    " _ \n}\n\n"
    "extern as zstring ptr ptr zq_program_icon alias \"zq_program_icon\"\n"
    "dim shared as zstring ptr ptr zq_program_icon = @zq_program_icon_data(0)\n";

TEST(XpmModule, TextOfTheGeneratedModule) {
  struct Case {
    const char* name;
    std::string xpm;
    bool ok;
    std::string items;
  };
  // The first line must be the XPM comment alone, in upper or lower case, with either kind of line
  // end; a blank on either side refuses the file. Each later line gives its first quoted text, so
  // the "x" in the trailing comment is left out, and an unclosed quote counts as none.
  const Case cases[] = {
      {"usual file",
       "/* XPM */\nstatic char *icon[] = {\n\"2 2 1 1\",\n\". c #FF0000\",\n\"..\", /* \"x\" */\n\"..\"};\n", true,
       "\t@\"2 2 1 1\", _\n\t@\". c #FF0000\", _\n\t@\"..\", _\n\t@\"..\""},
      {"lower-case comment", "/* xpm */\r\n\"a\"\r\n", true, "\t@\"a\""},
      {"blank after the comment", "/* XPM */ \n\"a\"\n", false, ""},
      {"blank before the comment", " /* XPM */\n\"a\"\n", false, ""},
      {"no quoted line", "/* XPM */\nstatic char *icon[] = {\n\"unclosed\n};\n", false, ""},
      {"empty file", "", false, ""},
  };
  std::string file = testTempPath("xpm", "icon.xpm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary) << c.xpm;
    std::string text;
    EXPECT_EQ(drvWriteXpmModule(file, text), c.ok);
    if (c.ok) {
      EXPECT_EQ(text, kModuleHead + c.items + kModuleTail);
    }
  }
  fs::remove(file);
  std::string text;
  EXPECT_FALSE(drvWriteXpmModule(file, text)) << "a missing file";
}

// Three quoted lines, so the generated array has the indexes 0 to 2.
const char* kIcon = "/* XPM */\nstatic char *icon[] = {\n\"2 1 1 1\",\n\". c #000000\",\n\"..\"};\n";

TEST_F(LibraryRun, BadIconFilesEndTheRun) {
  write("prog.bas", "print 1\n");
  struct Case {
    const char* name;
    std::string xpm;
  };
  const Case cases[] = {
      {"not XPM", "static char *icon[] = {\n\"a\"};\n"},
      {"nothing quoted", "/* XPM */\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("icon.xpm", c.xpm);
    RunResult r = zqc({"-v", "prog.bas", "icon.xpm"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(withoutPrivateDir(r.out).find("\nparsing xpm:  icon.xpm -o icon.bas\n"), std::string::npos) << r.out;
    // The run must stop between the parsing of the icon and the compiling of its module.
    EXPECT_EQ(r.out.find("compiling:    icon.bas"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "prog"));
  }
  // The generated module never replaces a source of the same name: it is
  // made in the private directory, and both modules take part.
  write("icon.xpm", kIcon);
  write("icon.bas", "print 2\n");
  RunResult r = zqc({"prog.bas", "icon.bas", "icon.xpm"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile((dir / "icon.bas").string()), "print 2\n");
  // prog.bas is named first and so is the main module. The module-level code of icon.bas runs
  // before it, hence 2 before 1.
  EXPECT_EQ(runIn((dir / "prog").string(), {}, dir).out, " 2\n 1\n");
}

TEST_F(LibraryRun, IconModuleIsCompiledAndExported) {
  write("icon.xpm", kIcon);
  write("prog.bas",
        "extern as zstring ptr ptr zq_program_icon alias \"zq_program_icon\"\n"
        "print *zq_program_icon[0]\n"
        "print *zq_program_icon[2]\n");
  RunResult r = zqc({"-v", "-R", "-C", "prog.bas", "icon.xpm"});
  // The names carry no private directory here, because files kept with -R are written in the
  // working directory.
  EXPECT_NE(r.out.find("\ncompiling:    icon.bas -o icon.c\n"), std::string::npos) << r.out;
  EXPECT_EQ(readFile((dir / "icon.bas").string()),
            kModuleHead + "\t@\"2 1 1 1\", _\n\t@\". c #000000\", _\n\t@\"..\""s + kModuleTail)
      << "kept with -R";
  ASSERT_EQ(r.exitCode, 0) << r.out;
  RunResult symbols = runIn("nm", {"icon.obj"}, dir);
  // nm marks an initialised data symbol with D, in upper case when other objects can see it.
  EXPECT_NE(symbols.out.find(" D zq_program_icon\n"), std::string::npos) << symbols.out;
  RunResult run = runIn((dir / "prog").string(), {}, dir);
  EXPECT_EQ(run.out, "2 1 1 1\n..\n");
}

}  // namespace
