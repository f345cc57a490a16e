// Support shared by the unit tests: running outside tools with their output
// in a file, reading files back, temporary paths, opening a source text as
// the module's source, starting and ending the parser's subsystems, and
// building and running a module written by the C back end for Linux x86-64.
#ifndef ZQ_TEST_SUPPORT_H
#define ZQ_TEST_SUPPORT_H

#include <sys/types.h>

#include <string>
#include <vector>

struct Symbol;

// Where a tool's output goes.
struct ToolOptions {
  bool mergeErr = true;  // standard error joins standard output in the output file
  std::string errFile;   // else standard error goes here ("" leaves it inherited)
  mode_t mode = 0644;    // permissions of the files created
  std::string dir;       // the tool's working directory ("" keeps this one)
  std::vector<std::string> env;  // NAME=VALUE settings put before this environment
  bool* started = nullptr;       // when set, whether the tool could be started
};

// Runs argv[0] found on PATH with its standard output into outFile ("" leaves
// the output inherited and ignores the options); its exit status, or -1 when
// it cannot be started or does not exit.
int runTool(const std::vector<std::string>& args, const std::string& outFile = "", const ToolOptions& options = {});

// A path in the test temporary directory, private to this process:
// <dir><prefix>_<pid>_<name>.
std::string testTempPath(const std::string& prefix, const std::string& name);

// Removes a test's files base + ext when the test ends, passed or failed.
struct RemovedAtEnd {
  std::string base;
  std::vector<const char*> exts;
  ~RemovedAtEnd();
};

// True when the tool starts and exits 0; its output is not kept.
bool toolRuns(const std::string& tool);

// True when gcc can be started (asked once per process).
bool haveGcc();

// The whole content of a file; "" when it cannot be read.
std::string readFile(const std::string& path);
// The text with every path into a zqc private directory ("DIR/zqc-XXXXXX/")
// cut to the name inside it, so that a line reads as with plain names.
std::string withoutPrivateDir(std::string text);

// Sets the options to their defaults for Linux on x86-64 through the C back
// end, starts diagnostics, symbols, the back end and the module, and begins
// writing the C file; false when the back end or the file cannot start.
// refreshDialect also applies the language's options before the module starts.
bool startCModule(const std::string& cFile, bool refreshDialect = false);

// Ends what startCModule started: the module, the back end, the symbols and
// the diagnostics.
void endCModule();

// The runtime archive the build made for linux-x86_64.
std::string runtimeArchive();

// Builds the program base from base.c and base_main.c with gcc -w, the link
// arguments after them and gcc's messages in base.log; gcc's exit status.
int buildWithHarness(const std::string& base, const std::vector<std::string>& linkArgs = {});

// What building base.c with base_main.c and running the program gave.
struct HarnessRun {
  int buildCode = -1;  // gcc's exit code
  std::string log;     // gcc's output
  int exitCode = -1;   // the program's exit code (-1 when it was not built)
  std::string output;  // the program's output
};

// buildWithHarness, then runs the program when it was built.
HarnessRun runWithHarness(const std::string& base, const std::vector<std::string>& linkArgs = {});

// Removes base.c, base_main.c, base.log, base.out and the program base.
void removeHarnessFiles(const std::string& base);

// Opens the file through the runtime as the module's source: sets
// cfgEnv.sourceFileNumber and cfgEnv.sourceEncoding; false when it cannot open.
bool openSourceFile(const std::string& path);

// Writes the bytes of source to path, then opens it as openSourceFile does.
bool openSourceText(const std::string& path, const std::string& source);

// Closes the module's source file and forgets its number.
void closeSourceFile();

// How startParseModule and endParseModule order the subsystems.
struct ParseModuleOptions {
  int lexNoPpStart = -1;        // lexInitContext's first argument
  bool rtlBeforeLexer = false;  // the runtime tables start before the block stack and the lexer
};

// Starts the parser, the data types, diagnostics, symbols, the module, the
// block stack, the lexer, the parser's modules and the runtime tables.
void startParseModule(const ParseModuleOptions& options = {});

// Ends what startParseModule started, in the reverse order.
void endParseModule(const ParseModuleOptions& options = {});

// A new main procedure (named MAIN unless told), made the module's and the
// entry's.
Symbol* newMainProc(const char* name = "MAIN");

// The option store as a module compile of t.bas on linux-x86_64 through the
// C back end sets it for the dialect (its literal types included), with the
// lexer hooks and the statement and block handler slots emptied for the test
// to install its own.
void setParseTestOptions(int32_t lang);
// Parses the opened source file; what the diagnostics printed.
std::string parseCapturingStdout();

// One row of a diagnostics table: a source, its dialect, what is printed.
struct DiagCase {
  const char* source;
  int32_t lang;
  const char* diagnostics;
};

// A source text opened for the parser, with the module started and main's
// body begun; close (or the destructor) ends the module and removes the file.
class ParseSource {
 public:
  ParseSource() = default;
  ParseSource(const ParseSource&) = delete;
  ParseSource& operator=(const ParseSource&) = delete;
  ~ParseSource() { close(); }
  bool open(const std::string& path, const std::string& source);
  void close();

 private:
  std::string path_;
  bool open_ = false;
};

#endif
