// The GOSUB return stack, COMMAND$, RND and RANDOMIZE.
#include <setjmp.h>

#include "rt_test_util.h"

namespace {

using RtMisc = RtPoolTest;

TEST_F(RtMisc, GosubReturnsThroughTheNewestFrame) {
  void* ctx = nullptr;
  volatile int depth = 0;
  volatile int returns = 0;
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
  EXPECT_EQ(zq_GosubReturn(&ctx), RtErrReturnWithoutGosub);
  EXPECT_EQ(zq_ErrorGetNum(), RtErrReturnWithoutGosub);
  EXPECT_EQ(zq_GosubPop(&ctx), RtErrReturnWithoutGosub);

  zq_GosubPush(&ctx);
  zq_GosubPush(&ctx);
  EXPECT_EQ(zq_GosubPop(&ctx), 0);
  EXPECT_NE(ctx, nullptr);
  zq_GosubExit(&ctx);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(RtMisc, Command) {
  char a0[] = "prog", a1[] = "one", a2[] = "two words";
  char* argv[] = {a0, a1, a2, nullptr};
  int32_t savedArgc = zq_hContext.argc;
  char** savedArgv = zq_hContext.argv;
  zq_Init(3, argv, 0);
  EXPECT_EQ(rtTake(zq_Command(-1)), "one two words");
  EXPECT_EQ(rtTake(zq_Command(0)), "prog");
  EXPECT_EQ(rtTake(zq_Command(2)), "two words");
  EXPECT_EQ(zq_Command(3), zq_hEmptyStr());
  zq_Init(1, argv, 0);
  EXPECT_EQ(zq_Command(-1), zq_hEmptyStr());
  zq_Init(savedArgc, savedArgv, 0);
}

TEST_F(RtMisc, RandomNumbers) {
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
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
  EXPECT_GT(zq_GetMemAvail(0), 0u);
}

} // namespace
