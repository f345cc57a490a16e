// Restart requests of a compile pass: pending reasons are asked for, taken
// into the requested set unless already used once, and committed when the
// driver repeats the module or the run; a used reason never restarts again.
#include "base/cfg.h"

#include "base/diag.h"

void cfgRequestRestart(int32_t mask) { cfgEnv.restartPending |= mask; }

void cfgTakeRestartReasons(int32_t mask) {
  int32_t pending = cfgEnv.restartPending & mask;
  if (pending != 0 && (pending & cfgEnv.restartDone) == 0) cfgEnv.restartRequested |= pending;
  cfgEnv.restartPending &= ~mask;
}

void cfgCommitRestart(int32_t mask) {
  cfgEnv.restartDone |= cfgEnv.restartRequested & mask;
  cfgEnv.restartCount += 1;
  cfgEnv.restartRequested &= ~mask;
}

int32_t cfgGetRestartCount() { return cfgEnv.restartCount; }

int cfgCheckRestart() {
  constexpr int32_t kFromCmdline = CFG_RESTART_MODULE | CFG_RESTART_RUN;
  if ((cfgEnv.restartPending & kFromCmdline) && !(cfgEnv.restartDone & kFromCmdline)) {
    cfgTakeRestartReasons(kFromCmdline);
    diagAbort();
    return -1;
  }
  return cfgEnv.restartRequested != 0 ? -1 : 0;
}

int cfgMayContinue() {
  // A pass abandoned on an error (nesting too deep) reads no further.
  int32_t errors = diagGetErrorCount();
  bool abandoned = errors > 0 && diagIsAborted();
  return errors < cfgEnv.options[CFG_OPT_MAXERRORS] && cfgEnv.restartRequested == 0 && !abandoned
             ? -1
             : 0;
}
