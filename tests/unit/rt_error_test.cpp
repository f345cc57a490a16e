// Runtime errors, the abort message and start-up/shut-down, checked in child
// processes; and a C program linked against the built library.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <signal.h>

#include <fstream>

#include "rt_test_util.h"
#include "../ci_skip.h"

namespace {

// Set in a child so that this "module destructor" shows where it ran.
bool printAtExit;

// The attribute runs this at every normal exit of the test program, the parent included. The flag
// is set only inside child lambdas, so the parent prints nothing.
__attribute__((destructor)) void moduleDestructor() {
  if (printAtExit)
    fputs("module destructor\n", stderr);
}

TEST(RtError, State) {
  // The last call ends the process, so this needs a child. The checks are folded into ok and
  // reported through stdout, where the parent can compare them; the first failure skips the
  // remaining calls.
  RtChildResult r = rtRunInChild([] {
    int handler;
    int resume, resumeNext;
    bool ok = zq_ErrorSetHandler(&handler) == nullptr;
    ok = ok && zq_ErrorSetNum(2) == 2 && zq_ErrorGetNum() == 2;
    // With a handler set, a throw returns its address instead of aborting. This form records line
    // and module but keeps the error number 2.
    ok = ok && zq_ErrorThrowAt(9, "mod", &resume, &resumeNext) == &handler;
    ok = ok && zq_ErrorGetNum() == 2 && zq_ErrorGetLineNum() == 9 && strcmp(zq_ErrorGetModName(), "mod") == 0;
    // A null module keeps the name from the previous throw, "mod".
    ok = ok && zq_ErrorThrowEx(5, 11, nullptr, &resume, &resumeNext) == &handler;
    ok = ok && zq_ErrorGetNum() == 5 && zq_ErrorGetLineNum() == 11 && strcmp(zq_ErrorGetModName(), "mod") == 0;
    ok = ok && zq_ErrorResumeNext() == &resumeNext;
    // Both setters return the previous name: none for the function, "mod" for the module.
    ok = ok && zq_ErrorSetFuncName("f") == nullptr && zq_ErrorSetModName("m2") != nullptr;
    printf("%d\n", ok ? 1 : 0);
    // Flushed here so that the result does not depend on how the next call ends the process.
    fflush(stdout);
    zq_ErrorResume(); // the error allows one RESUME only
  });
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "\nAborting due to runtime error 5 (illegal resume) in m2::f()\n\n");
}

TEST(RtError, AbortMessage) {
  struct Row {
    int32_t error;
    int32_t line;
    const char* module;
    const char* function;
    const char* err;
    int status;
  };
  // Parts of the message drop out by value: a line of 0 or below, a missing name, and the text in
  // parentheses for numbers without one, such as 99. The status keeps the low eight bits, so -1
  // becomes 255; 256 would become 0 and is turned into 1.
  const Row rows[] = {
      {6, 12, "m", "p", "\nAborting due to runtime error 6 (out of bounds array access) at line 12 of m::p()\n\n", 6},
      {0, 0, nullptr, nullptr, "\nAborting due to runtime error 0 ()\n\n", 1},  // an abort is never success
      {99, -1, "mod", nullptr, "\nAborting due to runtime error 99 in mod()\n\n", 99},
      {4, 10, "list", nullptr, "\nAborting due to runtime error 4 (out of memory) at line 10 of list()\n\n", 4},
      {12, 0, nullptr, nullptr, "\nAborting due to runtime error 12 (\"segmentation violation\" signal)\n\n", 12},
      {256, 3, nullptr, nullptr, "\nAborting due to runtime error 256 at line 3\n\n", 1},
      {-1, 0, "x", "y", "\nAborting due to runtime error -1 in x::y()\n\n", 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    RtChildResult r = rtRunInChild([&] {
      printAtExit = true;
      // The throw takes a module but no function, so the function name has to be set beforehand.
      if (row.function)
        zq_ErrorSetFuncName(row.function);
      zq_ErrorThrowEx(row.error, row.line, row.module, nullptr, nullptr);
    });
    // The message comes after everything that module destructors print.
    EXPECT_EQ(r.err, std::string("module destructor\n") + row.err);
    EXPECT_EQ(r.status, row.status);
  }
}

TEST(RtError, SignalsAbortWithTheirErrors) {
  struct Row {
    int signal;
    const char* err;
    int status;
  };
  // Errors have the runtime's own numbers, not those of the signals: SIGFPE is 8 on Linux but
  // gives error 11.
  const Row rows[] = {
      {SIGSEGV, "\nAborting due to runtime error 12 (\"segmentation violation\" signal) in sig.bas()\n\n", 12},
      {SIGINT, "\nAborting due to runtime error 9 (\"interrupted\" signal) in sig.bas()\n\n", 9},
      {SIGFPE, "\nAborting due to runtime error 11 (\"floating point error\" signal) in sig.bas()\n\n", 11},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.signal);
    RtChildResult r = rtRunInChild([&] {
      // Installed in the child only, so the test process keeps its own signal handling. The child
      // then exits with a status instead of being killed by the signal.
      zq_InitSignals();
      zq_ErrorSetModName("sig.bas");
      raise(row.signal);
    });
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
  }
}

TEST(RtError, LongAbortMessageIsNotCut) {
  // Long enough to show a message buffer of a modest fixed size; the whole name must appear.
  std::string module(3000, 'm');
  RtChildResult r = rtRunInChild([&] { zq_ErrorThrowEx(1, 2, module.c_str(), nullptr, nullptr); });
  EXPECT_EQ(r.err, "\nAborting due to runtime error 1 (illegal function call) at line 2 of " + module + "()\n\n");
}

TEST(RtError, EndCallsExitHook) {
  RtChildResult r = rtRunInChild([] {
    printAtExit = true;
    // The hook gets the exit code and runs before the module destructors, as the order of the
    // output shows.
    zq_hContext.exitHook = [](int32_t code) { fprintf(stderr, "hook %d\n", code); };
    zq_End(3);
  });
  EXPECT_EQ(r.err, "hook 3\nmodule destructor\n");
  EXPECT_EQ(r.status, 3);
}

TEST(RtError, StartRoutineRunsOnce) {
  // Start-up has already run once before any test, so the count begins at 1.
  EXPECT_EQ(zq_hStartCount(), 1);
  zq_ErrorSetNum(7);
  zq_hContext.anyFileOpened = 1;
  // The error number 7 and the flag serve as markers: a second initialisation would reset them.
  // Each nested init needs its matching exit, which must leave the context alive.
  zq_hRtlibInit(); // nested: keeps the context
  EXPECT_EQ(zq_ErrorGetNum(), 7);
  EXPECT_EQ(zq_hContext.anyFileOpened, 1);
  zq_hRtlibExit();
  EXPECT_EQ(zq_hStartCount(), 1);
  EXPECT_EQ(zq_ErrorGetNum(), 7);
  // The context is shared by all tests in this process, so the markers are cleared again.
  zq_hContext.anyFileOpened = 0;
  zq_ErrorSetNum(0);
}

TEST(RtError, ContextRecords) {
  struct Rec {
    int64_t a, b;
  };
  // The first request for a slot allocates its record, filled with zeros.
  Rec* first = (Rec*)zq_hCtxGet(3, sizeof(Rec), nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->a, 0);
  EXPECT_EQ(first->b, 0);
  // The size counts only when the record is created; later requests get the same pointer, even
  // with 1000.
  EXPECT_EQ(zq_hCtxGet(3, 1000, nullptr), first);
  // Static because a lambda without captures, as a plain callback needs, cannot reach an ordinary
  // local. The separate assignment resets it when the test is repeated.
  static int freed;
  freed = 0;
  zq_hCtxFree(3);
  // The slot was freed, so this makes a new record, now with a callback that must run exactly
  // once.
  Rec* second = (Rec*)zq_hCtxGet(3, sizeof(Rec), [](void*) { freed++; });
  zq_hCtxFree(3);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(freed, 1);
  void* word = zq_hCtxSlot5Get();
  EXPECT_NE(word, nullptr);
  EXPECT_EQ(*(uint64_t*)word, 0u);
}

// A C program built with the plain C driver against libzq.a and zqrt0.o: no
// C++ runtime is needed, and it prints, aborts and exits as a program would.
TEST(RtLink, CProgramAgainstLibrary) {
  const std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/" ZQC_HOST_TARGET;
  std::string dirText = ::testing::TempDir() + "zqrt_linkXXXXXX";
  // mkdtemp replaces the X characters in place, so dir points into dirText, which must not change
  // while dir is used.
  char* dir = dirText.data();
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string src = std::string(dir) + "/prog.c", exe = std::string(dir) + "/prog";
  // The temporary stream closes at the end of this statement, so the source is complete on disk
  // before gcc reads it.
  std::ofstream(src) << R"(#include <stdio.h>
#include "zq.h"
__attribute__((destructor)) static void done(void) { fputs("module destructor\n", stderr); }
int main(int argc, char** argv) {
  zq_Init(argc, argv, 0);
  ZQSTRING a = {0}, r = {0};
  zq_StrAssign(&a, -1, "Hello, ", 0, 0);
  zq_StrAssign(&a, -1, zq_StrConcat(&r, &a, -1, zq_IntToStr(42), -1), -1, 0);
  printf("%s|%d|%d\n", a.data, (int)ZQ_STRLEN(&a), (int)zq_hStrTempInUse());
  zq_StrDelete(&a);
  fflush(stdout);
  if (argc > 1)
    zq_ErrorThrowEx(6, 12, "m", 0, 0);
  zq_End(0);
}
)";
  bool started = false;
  // The library stands after the source because the linker takes from an archive what earlier
  // inputs still need. started tells a missing gcc from a failed compilation.
  RtChildResult cc = rtRunProgram({"gcc", "-std=c99", "-Wall", "-Werror", "-I" ZQC_SOURCE_DIR "/src/runtime", "-o",
                                   exe, lib + "/zqrt0.o", src, lib + "/libzq.a"},
                                  &started);
  if (!started)
    ZQC_SKIP_WITHOUT("gcc");
  ASSERT_EQ(cc.status, 0) << cc.err;

  RtChildResult run = rtRunProgram({exe}, &started);
  // "Hello, 42" has 9 characters, and the final 0 means that no temporary string is still in use.
  EXPECT_EQ(run.out, "Hello, 42|9|0\n");
  EXPECT_EQ(run.err, "module destructor\n");
  EXPECT_EQ(run.status, 0);

  // The extra argument makes argc 2, which leads the program into the throw.
  run = rtRunProgram({exe, "abort"}, &started);
  EXPECT_EQ(run.out, "Hello, 42|9|0\n");
  EXPECT_EQ(run.err, "module destructor\n\nAborting due to runtime error 6 (out of bounds array access) at line 12 of m()\n\n");
  EXPECT_EQ(run.status, 6);

  // rmdir removes only an empty directory, so both files go first.
  unlink(exe.c_str());
  unlink(src.c_str());
  rmdir(dir);
}

// The multithreaded library shares its temporary pool between threads.
TEST(RtLink, ThreadsShareThePoolInTheMultithreadedLibrary) {
  const std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/" ZQC_HOST_TARGET;
  std::string dirText = ::testing::TempDir() + "zqrt_linkXXXXXX";
  char* dir = dirText.data();
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string src = std::string(dir) + "/mt.c", exe = std::string(dir) + "/mt";
  // Four threads each build 20000 strings such as "12abc" from several temporaries and count the
  // mismatches. Each count returns through the thread's result pointer, and main adds them up
  // after joining.
  std::ofstream(src) << R"(#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include "zq.h"
static void* work(void* arg) {
  long bad = 0;
  for (int i = 0; i < 20000; i++) {
    ZQSTRING s = {0}, r = {0};
    zq_StrAssign(&s, -1, zq_StrConcat(&r, zq_IntToStr(i), -1, zq_LEFT(zq_StrAllocTempDescZ("abcdef"), 3), -1), -1, 0);
    char want[32];
    snprintf(want, sizeof want, "%dabc", i);
    bad += strcmp(s.data, want) != 0;
    zq_StrDelete(&s);
  }
  return (void*)bad;
}
int main(int argc, char** argv) {
  zq_Init(argc, argv, 0);
  pthread_t t[4];
  long bad = 0;
  for (int i = 0; i < 4; i++)
    pthread_create(&t[i], 0, work, 0);
  for (int i = 0; i < 4; i++) {
    void* r;
    pthread_join(t[i], &r);
    bad += (long)r;
  }
  printf("%ld %d\n", bad, (int)zq_hStrTempInUse());
  zq_End(0);
}
)";
  bool started = false;
  RtChildResult cc = rtRunProgram({"gcc", "-std=gnu99", "-pthread", "-I" ZQC_SOURCE_DIR "/src/runtime", "-o", exe,
                                   lib + "/zqrt0.o", src, lib + "/libzqmt.a"},
                                  &started);
  if (!started)
    ZQC_SKIP_WITHOUT("gcc");
  ASSERT_EQ(cc.status, 0) << cc.err;
  RtChildResult run = rtRunProgram({exe}, &started);
  // No wrong string, and no temporary left in the pool after all threads have ended.
  EXPECT_EQ(run.out, "0 0\n");
  EXPECT_EQ(run.status, 0);
  unlink(exe.c_str());
  unlink(src.c_str());
  rmdir(dir);
}

} // namespace
