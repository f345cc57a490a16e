// A test that needs an outside tool skips without it, except under CI
// (CI=true), where the install script brings every tool: there a missing
// tool fails the test instead of hiding it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool zqcUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

#define ZQC_SKIP_WITHOUT(what)                           \
  do {                                                   \
    if (zqcUnderCi()) {                                  \
      FAIL() << "missing under CI=true: " << what;       \
    } else {                                             \
      GTEST_SKIP() << "needs " << what;                  \
    }                                                    \
  } while (0)
