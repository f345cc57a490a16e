#include <gtest/gtest.h>

#include "drv.h"

TEST(Driver, NoArgumentsFails) {
  char name[] = "zqc";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(drvMain(1, argv), 1);
}
