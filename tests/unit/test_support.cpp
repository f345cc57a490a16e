// Support shared by the unit tests; see test_support.h.
#include "test_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "zq.h"

// POSIX leaves this declaration to the program. runTool walks the array to hand the inherited
// variables on.
extern "C" char** environ;

// Builds null-terminated argument and environment arrays, queues the redirections as spawn
// actions, then starts the tool and blocks until it ends. args must hold at least the program
// name, because argv[0] is what gets looked up. The pointer arrays borrow the characters of args
// and settings, so neither may change before the spawn.
int runTool(const std::vector<std::string>& args, const std::string& outFile, const ToolOptions& options) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A copy, because the environment array needs writable char pointers and options is const.
  std::vector<std::string> settings = options.env;
  std::vector<char*> env;
  for (std::string& e : settings) env.push_back(e.data());
  // A setting replaces the inherited variable of its name (a second entry of
  // one name is read differently by different programs).
  auto overridden = [&](const char* entry) {
    // The name runs up to the equals sign. For the entry PATH=/bin it is PATH, and a setting
    // PATHEXT=x does not match, since its character after those four is E and not an equals sign.
    std::string_view name(entry, std::strcspn(entry, "="));
    return std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
      return s.size() > name.size() && s.compare(0, name.size(), name) == 0 && s[name.size()] == '=';
    });
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.push_back(*e);
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Spawn actions run in the order they were added, so a relative outFile or errFile is created
  // inside options.dir.
  if (!options.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.dir.c_str());
  // Only the redirections hang on outFile; the directory and the environment settings apply either
  // way.
  if (!outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, options.mode);
    // Duplicating descriptor 1 after it was opened makes both streams share one file offset, so
    // their texts follow each other. Opening the file twice would let them overwrite each other.
    if (options.mergeErr)
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!options.errFile.empty())
      posix_spawn_file_actions_addopen(&actions, 2, options.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       options.mode);
  }
  pid_t pid;
  // posix_spawnp returns the error number itself, with 0 for success.
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // Lets a caller tell a tool that could not be started from one that started and was killed,
  // since both return -1.
  if (options.started) *options.started = rc == 0;
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Also runs when a failed ASSERT leaves the test early. Results of remove are ignored, so files
// never created do no harm, and an empty extension removes base itself.
RemovedAtEnd::~RemovedAtEnd() {
  for (const char* ext : exts)
    std::remove((base + ext).c_str());
}

bool toolRuns(const std::string& tool) {
  // The tool's name becomes part of the log's file name, so pass a bare name; a slash would point
  // the log into another directory.
  std::string log = testTempPath("tool", tool + "_version");
  int code = runTool({tool, "--version"}, log);
  std::remove(log.c_str());
  return code == 0;
}

// TempDir ends with a separator, so prefix follows directly. The process id keeps tests running in
// parallel apart, but the same arguments give the same path again within one process.
std::string testTempPath(const std::string& prefix, const std::string& name) {
  return ::testing::TempDir() + prefix + "_" + std::to_string(getpid()) + "_" + name;
}

bool haveGcc() {
  // -1 means not asked yet; afterwards it holds the answer, 0 or 1.
  static int have = -1;
  if (have < 0) have = runTool({"gcc", "--version"}, "/dev/null") == 0 ? 1 : 0;
  return have == 1;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps every byte as written. If the open fails, the first iterator already equals
  // the end one and the result is empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool startCModule(const std::string& cFile, bool refreshDialect) {
  cfgSetDefaults();
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
  cfgSetOption(CFG_OPT_CPU, CFG_CPU_X86_64);
  cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
  cfgRefreshTarget();
  if (refreshDialect) cfgRefreshDialect();
  diagInit();
  symInit(true);
  if (!irSelectBackend()) return false;
  astModuleInit();
  // irEmitBegin takes no file name, so the name has to be in cfgEnv before the call.
  cfgEnv.backendOutputName = cFile;
  return irActive().irEmitBegin();
}

// Mirrors the start order: diagnostics were started first and are ended last.
void endCModule() {
  astModuleEnd();
  irReleaseBackend();
  symEnd();
  diagEnd();
}

std::string runtimeArchive() { return std::string(ZQC_BINARY_DIR) + "/lib/linux-x86_64/libzq.a"; }

int buildWithHarness(const std::string& base, const std::vector<std::string>& linkArgs) {
  std::vector<std::string> args = {"gcc", "-w", "-o", base, base + ".c", base + "_main.c"};
  // Archives go after the sources because the linker takes from an archive only what earlier
  // inputs still need.
  args.insert(args.end(), linkArgs.begin(), linkArgs.end());
  return runTool(args, base + ".log");
}

// A failed build returns early with gcc's messages in log, while exitCode stays -1 and output
// stays empty.
HarnessRun runWithHarness(const std::string& base, const std::vector<std::string>& linkArgs) {
  HarnessRun run;
  run.buildCode = buildWithHarness(base, linkArgs);
  run.log = readFile(base + ".log");
  if (run.buildCode != 0) return run;
  // base needs a slash in it, as testTempPath gives, or the program would be searched for on PATH.
  run.exitCode = runTool({base}, base + ".out");
  run.output = readFile(base + ".out");
  return run;
}

void removeHarnessFiles(const std::string& base) {
  for (const char* ext : {".c", "_main.c", ".log", ".out", ""}) std::remove((base + ext).c_str());
}

bool openSourceFile(const std::string& path) {
  int32_t fnum = zq_FileFree();
  // A nonzero result is a failure. cfgEnv is changed only after a successful open, so a failed one
  // leaves the previous source number in place.
  if (zq_FileOpen(zq_StrAllocTempDescZ(path.c_str()), ZQ_FILE_MODE_BINARY, ZQ_FILE_ACCESS_READ, 0, fnum, 0) != 0)
    return false;
  cfgEnv.sourceFileNumber = fnum;
  cfgEnv.sourceEncoding = utilDetectBom(fnum);
  return true;
}

bool openSourceText(const std::string& path, const std::string& source) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(source.data(), 1, source.size(), f);
  // Closing flushes the text to disk before the runtime opens the same path for reading.
  fclose(f);
  return openSourceFile(path);
}

void closeSourceFile() {
  zq_FileClose(cfgEnv.sourceFileNumber);
  cfgEnv.sourceFileNumber = 0;
}

// rtlInit runs once, at one of two places chosen by the options. Pass the same options to
// endParseModule, or rtlEnd will not run at the matching place.
void startParseModule(const ParseModuleOptions& options) {
  parseInit();
  symInitDataTypes();
  diagInit();
  symInit(true);
  astModuleInit();
  if (options.rtlBeforeLexer) rtlInit();
  parseBlockStackInit();
  lexInitContext(options.lexNoPpStart, 0);
  parseInitModules();
  if (!options.rtlBeforeLexer) rtlInit();
}

void endParseModule(const ParseModuleOptions& options) {
  if (!options.rtlBeforeLexer) rtlEnd();
  parseEndModules();
  lexEnd();
  parseBlockStackEnd();
  if (options.rtlBeforeLexer) rtlEnd();
  astModuleEnd();
  symEnd();
  diagEnd();
}

// Call it after the symbols are started, since the new symbol goes into the global list and the
// current symbol context.
Symbol* newMainProc(const char* name) {
  Symbol* mainProc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, name, name, DT_ANY, nullptr, 0, 0);
  mainProc->stats |= SYM_STATS_MAINPROC;
  symCtx().moduleProc = mainProc;
  cfgEnv.entryProc = mainProc;
  return mainProc;
}

void setParseTestOptions(int32_t lang) {
  cfgSetDefaults();
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
  cfgSetOption(CFG_OPT_CPU, CFG_CPU_X86_64);
  cfgSetOption(CFG_OPT_LANG, lang);
  cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
  cfgRefreshTarget();
  cfgRefreshDialect();
  cfgSetOption(CFG_OPT_STACKSIZE, -1);
  static constexpr int32_t qb[8] = {5, 5, 6, 11, 12, 13, 14, 15};
  static constexpr int32_t others[8] = {8, 8, 9, 8, 9, 8, 9, 16};
  // Every dialect other than CFG_LANG_QB shares the second row.
  for (int i = 0; i < 8; ++i) cfgEnv.literalTypes[i] = lang == CFG_LANG_QB ? qb[i] : others[i];
  cfgEnv.sourceName = "t.bas";
  cfgEnv.includeLevel = 0;
  cfgEnv.ppFileNumber = 0;
  cfgEnv.optionEscape = 0;
  cfgEnv.optionBase = 0;
  cfgEnv.optionDynamic = 0;
  // A driver run earlier in the process leaves its dialect's default here.
  cfgEnv.optionExplicit = 0;
  // Clears whatever an earlier test installed. A test must therefore install its own hooks after
  // calling this function, not before.
  lexHooks = {};
  parseStmtHandlers = {};
  parseCompoundHandlers = {};
}

std::string parseCapturingStdout() {
  ::testing::internal::CaptureStdout();
  parseSourceFile();
  // Moves text still held in stdio's buffer into the capture before it is read.
  fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// Closes any earlier source first, so one object can serve several texts. The file is opened
// before the module starts, and main is created once the symbols exist. open_ is set last, so
// after a failed open close does nothing.
bool ParseSource::open(const std::string& path, const std::string& source) {
  close();
  if (!openSourceText(path, source)) return false;
  path_ = path;
  startParseModule();
  astProcBegin(newMainProc(), -1);
  open_ = true;
  return true;
}

// The flag makes a second call, or the destructor after an explicit close, harmless. The module
// ends before its source file is closed, and the file is closed before it is removed.
void ParseSource::close() {
  if (!open_) return;
  endParseModule();
  closeSourceFile();
  std::remove(path_.c_str());
  open_ = false;
}

// For example, in gcc /tmp/zqc-Ab12Cd/t.c the match is at 8, the six characters end at 19, the
// path starts at 4, and erasing 16 characters leaves gcc t.c.
std::string withoutPrivateDir(std::string text) {
  for (size_t at = text.find("/zqc-"); at != std::string::npos; at = text.find("/zqc-", at)) {
    size_t end = at + 5;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    // Only six letters or digits followed by a slash count as a private directory. Anything else
    // stays, and the search goes on behind it, so the loop always advances.
    if (end - at - 5 != 6 || end >= text.size() || text[end] != '/') {
      at = end;
      continue;
    }
    // Walks back over the parent directories to the blank, line end or quote in front of the path.
    size_t start = at;
    while (start > 0 && text[start - 1] != ' ' && text[start - 1] != '\n' && text[start - 1] != '"' &&
           text[start - 1] != '\'')
      --start;
    text.erase(start, end + 1 - start);
    // The text behind the cut has moved to start, so the search resumes there.
    at = start;
  }
  return text;
}
