// The GOSUB return stack, COMMAND$, RND and RANDOMIZE.
#include <setjmp.h>

#include "rt_test_util.h"
#include "../ci_skip.h"

namespace {

using RtMisc = RtPoolTest;

TEST_F(RtMisc, GosubReturnsThroughTheNewestFrame) {
  void* ctx = nullptr;
  // Both counters change between setjmp and the jump back, and C leaves such locals indeterminate
  // unless they are volatile.
  volatile int depth = 0;
  volatile int returns = 0;
  // The push hands back room for a jmp_buf, and setjmp has to run in this function so its frame is
  // still live when the jump comes. Trace: depth reaches 2, the inner return lands on the second
  // setjmp with a nonzero value, returns becomes 1, and the next return lands here and makes it 2.
  if (setjmp(*(jmp_buf*)zq_GosubPush(&ctx)) == 0) {
    depth = depth + 1;
    if (setjmp(*(jmp_buf*)zq_GosubPush(&ctx)) == 0) {
      depth = depth + 1;
      zq_GosubReturn(&ctx);
      ADD_FAILURE() << "RETURN came back";
    }
    returns = returns + 1;
    zq_GosubReturn(&ctx);
    ADD_FAILURE() << "RETURN came back";
  }
  returns = returns + 1;
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(returns, 2);
  EXPECT_EQ(ctx, nullptr);
  // An empty stack is a null ctx. Returning through it hands back the error code instead of
  // jumping, and also records it.
  EXPECT_EQ(zq_GosubReturn(&ctx), RtErrReturnWithoutGosub);
  EXPECT_EQ(zq_ErrorGetNum(), RtErrReturnWithoutGosub);
  EXPECT_EQ(zq_GosubPop(&ctx), RtErrReturnWithoutGosub);

  // These frames never get a setjmp, so they may only be dropped, not returned through. One pop
  // leaves one frame, and the exit call clears the rest.
  zq_GosubPush(&ctx);
  zq_GosubPush(&ctx);
  EXPECT_EQ(zq_GosubPop(&ctx), 0);
  EXPECT_NE(ctx, nullptr);
  zq_GosubExit(&ctx);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(RtMisc, GosubReturnPointsComeBackNewestFirst) {
  void* ctx = nullptr;
  int first = 0, second = 0;
  *(void**)zq_GosubPush(&ctx) = &first;
  *(void**)zq_GosubPush(&ctx) = &second;
  EXPECT_EQ(zq_GosubReturnAddr(&ctx), &second);
  EXPECT_EQ(zq_ErrorGetNum(), 0);
  EXPECT_EQ(zq_GosubReturnAddr(&ctx), &first);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(zq_GosubReturnAddr(&ctx), nullptr);
  EXPECT_EQ(zq_ErrorGetNum(), RtErrReturnWithoutGosub);
}

TEST_F(RtMisc, Command) {
  char a0[] = "prog", a1[] = "one", a2[] = "two words";
  char* argv[] = {a0, a1, a2, nullptr};
  int32_t savedArgc = zq_hContext.argc;
  char** savedArgv = zq_hContext.argv;
  zq_Init(3, argv, 0);
  // Index -1 joins the arguments after the program name with single spaces. An index past the end,
  // or no arguments at all, gives the shared empty string, compared by pointer.
  EXPECT_EQ(rtTake(zq_Command(-1)), "one two words");
  EXPECT_EQ(rtTake(zq_Command(0)), "prog");
  EXPECT_EQ(rtTake(zq_Command(2)), "two words");
  EXPECT_EQ(zq_Command(3), zq_hEmptyStr());
  zq_Init(1, argv, 0);
  EXPECT_EQ(zq_Command(-1), zq_hEmptyStr());
  // Puts the saved arguments back, because argv lives on this test's stack.
  zq_Init(savedArgc, savedArgv, 0);
}

TEST_F(RtMisc, RandomNumbers) {
  // A negative argument seeds the sequence, 0 repeats the last number and 1 draws the next.
  double first = zq_Rnd(-3);
  double again = zq_Rnd(0);
  EXPECT_EQ(first, again);
  double second = zq_Rnd(1);
  EXPECT_EQ(zq_Rnd(-3), first); // the same seed gives the same sequence
  EXPECT_EQ(zq_Rnd(1), second);
  zq_Randomize(7, 0);
  double sum = 0;
  for (int i = 0; i < 10000; i++) {
    double x = zq_Rnd(1);
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    sum += x;
  }
  // The mean of 10000 even draws has a standard error near 0.003, so 0.02 leaves a wide margin.
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
  EXPECT_GT(zq_GetMemAvail(0), 0u);
}

} // namespace

namespace {

struct Shared {
  void* mutex;
  void* cond;
  int count;
  int ready;
};

void worker(void* p) {
  Shared* s = (Shared*)p;
  for (int i = 0; i < 10000; i++) {
    zq_MutexLock(s->mutex);
    s->count++;
    zq_MutexUnlock(s->mutex);
  }
  // ready changes under the mutex that the waiter holds while testing it, so the signal cannot
  // slip in between the test and the wait.
  zq_MutexLock(s->mutex);
  s->ready++;
  zq_CondSignal(s->cond);
  zq_MutexUnlock(s->mutex);
}

TEST(RtThread, ThreadsMutexesConditions) {
  Shared s = {zq_MutexCreate(), zq_CondCreate(), 0, 0};
  ASSERT_NE(s.mutex, nullptr);
  ASSERT_NE(s.cond, nullptr);
  void* threads[3];
  for (void*& t : threads) {
    t = zq_ThreadCreate(worker, &s, 1);
    ASSERT_NE(t, nullptr);
  }
  zq_MutexLock(s.mutex);
  // The loop tests again after each wakeup, since one signal accounts for one worker and a wait
  // may end early.
  while (s.ready < 3)
    zq_CondWait(s.cond, s.mutex);
  zq_MutexUnlock(s.mutex);
  // A worker may still be unlocking when ready reaches 3, so all are joined before the mutex is
  // destroyed and s goes away.
  for (void* t : threads)
    zq_ThreadWait(t);
  EXPECT_EQ(s.count, 30000);
  zq_CondDestroy(s.cond);
  zq_MutexDestroy(s.mutex);
  EXPECT_EQ(zq_ThreadCreate(nullptr, nullptr, 0), nullptr);
}

TEST(RtThread, DynamicLibraries) {
  void* lib = zq_DylibLoad(rtTemp("libm.so.6"));
  if (!lib)
    ZQC_SKIP_WITHOUT("libm.so.6");
  typedef double (*Fn)(double);
  Fn f = (Fn)zq_DylibSymbol(lib, rtTemp("floor"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f(2.5), 2.0);
  EXPECT_EQ(zq_DylibSymbol(lib, rtTemp("no_such_symbol_here")), nullptr);
  zq_DylibFree(lib);
  EXPECT_EQ(zq_DylibLoad(rtTemp("no-such-library-zq")), nullptr);
  // No temporary string may be left over, on the failed lookups and loads either.
  EXPECT_EQ(zq_hStrTempInUse(), 0);
}

} // namespace

namespace {

TEST(RtRtti, IsTypeOfWalksTheBases) {
  // Base derives from the root; Derived from Base; Other stands alone. The
  // second Base record is another module's copy, known by its name.
  const ZQRTTI base = {nullptr, "4BASE", &__zq_ZTS6Object};
  const ZQRTTI baseCopy = {nullptr, "4BASE", &__zq_ZTS6Object};
  const ZQRTTI derived = {nullptr, "7DERIVED", &base};
  const ZQRTTI other = {nullptr, "5OTHER", &__zq_ZTS6Object};
  // The object points at slot 2, so the type record sits one slot before the address it holds.
  const void* vtable[3] = {nullptr, &derived, nullptr};
  struct {
    const void* const* vptr;
  } object = {vtable + 2};
  EXPECT_EQ(zq_IsTypeOf(&object, &derived), -1);
  EXPECT_EQ(zq_IsTypeOf(&object, &base), -1);
  EXPECT_EQ(zq_IsTypeOf(&object, &baseCopy), -1);
  EXPECT_EQ(zq_IsTypeOf(&object, &__zq_ZTS6Object), -1);
  // The walk goes from derived to base to the root without meeting other, so the answer is 0; a
  // match is -1.
  EXPECT_EQ(zq_IsTypeOf(&object, &other), 0);
  EXPECT_EQ(zq_IsTypeOf(nullptr, &base), 0);
}

} // namespace
