// libFuzzer target: one input is one source module, compiled in-process as
// the driver compiles it (lexer, preprocessor, parser, trees and the C back
// end's text), restarts included, without running any outside tool. Any
// crash, sanitizer report or leak is a finding; diagnostics are expected.
//
// The module's files live in a private directory that is removed at exit.
// Standard output (the diagnostics) goes to /dev/null unless ZQC_FUZZ_VERBOSE
// is set.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "driver/cfg_module.h"
#include "driver/drv.h"
#include "zq.h"

namespace {

std::string workDir;
std::string sourcePath;
std::string outputPath;

void removeWorkDir() {
  std::error_code ec;
  if (!workDir.empty()) std::filesystem::remove_all(workDir, ec);
}

bool setUp() {
  static char name[] = "zqc_fuzz";
  static char* argv[] = {name, nullptr};
  zq_Init(1, argv, 0);
  drvInstallSubsystems();
  std::string pattern = (std::filesystem::temp_directory_path() / "zqc-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    perror("zqc_fuzz: mkdtemp");
    abort();
  }
  workDir = pattern;
  atexit(removeWorkDir);
  sourcePath = workDir + "/fuzz.bas";
  outputPath = workDir + "/fuzz.c";
  if (!getenv("ZQC_FUZZ_VERBOSE")) {
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      close(quiet);
    }
  }
  return true;
}

bool writeSource(const uint8_t* data, size_t size) {
  FILE* file = fopen(sourcePath.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

void compileInput(void*) {
  drvCtxDestroy();
  drvCtxInit();
  drvInit();
  drvCheckOptions();
  // A bad option in #cmdline ends the whole process (drvExit), which would
  // end the fuzzer too: the directive is ignored with its warning instead.
  cfgSetOption(CFG_OPT_NOCMDLINE, -1);
  cfgEnv.restartDone = 0;
  cfgEnv.restartRequested = 0;
  cfgEnv.restartCount = 0;

  // A module restart (#lang) compiles the module again, as the
  // driver does; a whole-run restart ends the input.
  for (bool repeat = false;; repeat = true) {
    cfgBeginModule(true, "", 1, repeat);
    cfgCompileModule(sourcePath, outputPath, "", true);
    bool again = diagGetErrorCount() == 0 && cfgCheckRestart();
    if (again) cfgCommitRestart(CFG_RESTART_LANG | CFG_RESTART_MODULE | CFG_RESTART_THREADS);
    cfgEndModule();
    if (!again || cfgCheckRestart()) break;
  }
  diagClearAbort();
}

}  // namespace

// The compile runs on a large stack, as zqc runs it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setUp();
  (void)ready;
  if (!writeSource(data, size)) return 0;
  if (!utilRunOnLargeStack(compileInput, nullptr, UTIL_LARGE_STACK)) compileInput(nullptr);
  unlink(outputPath.c_str());
  return 0;
}
