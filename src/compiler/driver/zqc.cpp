// The zqc executable: joins the subsystems to the driver's module compile and
// hands the process over to the driver. (Tests that run drvMain install
// stand-ins of their own instead.) The driver runs on a thread with a large
// stack: deeply nested source stays within the parser's limits, but the
// passes over its trees recurse deeper than a main thread's stack allows.
#include "base/util.h"
#include "driver/drv.h"

namespace {

struct MainCall {
  int argc;
  char** argv;
  int code;
};

void runDriver(void* p) {
  auto* call = static_cast<MainCall*>(p);
  call->code = drvMain(call->argc, call->argv);
}

}  // namespace

int main(int argc, char** argv) {
  drvInstallSubsystems();
  MainCall call{argc, argv, 1};
  drvStopHoldInCaller();
  if (!utilRunOnLargeStack(runDriver, &call, UTIL_LARGE_STACK)) return drvMain(argc, argv);
  return call.code;
}
