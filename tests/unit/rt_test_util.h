// Helpers shared by the runtime's unit tests: string makers, the pool check
// and running code or a program in a child process.
#ifndef ZQ_RT_TEST_UTIL_H
#define ZQ_RT_TEST_UTIL_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rt.h"

// A pool temporary holding a copy of the text (bytes may include NULs).
inline ZQSTRING* rtTemp(const std::string& text) { return zq_hStrMakeTemp(text.data(), (intptr_t)text.size()); }

inline std::string rtText(const ZQSTRING* s) {
  if (!s || !s->data)
    return std::string();
  return std::string(s->data, (size_t)ZQ_STRLEN(s));
}

// Text of a string result, which is then released as a caller would.
inline std::string rtTake(ZQSTRING* s) {
  std::string t = rtText(s);
  zq_hStrDelTemp(s);
  return t;
}

// Every case must leave no temporary in transit.
class RtPoolTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(zq_hStrTempInUse(), 0) << "temporaries left in the pool"; }
};

struct RtChildResult {
  std::string out;
  std::string err;
  int status = -1; // exit status, or 128 + signal
};

// Runs body in a forked child with its standard output and error captured.
RtChildResult rtRunInChild(const std::function<void()>& body);

// Runs a program with an argument vector, capturing its output.
RtChildResult rtRunProgram(const std::vector<std::string>& argv, bool* started);

#endif
