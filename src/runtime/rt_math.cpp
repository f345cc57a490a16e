// RND and RANDOMIZE, and FRE. The generator is xorshift64*: one 64-bit state
// word, results in [0, 1) from its top 53 bits.
#include <time.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "rt.h"
#include "platform/zq_plat.h"

namespace {

constexpr uint64_t DEFAULT_SEED = 0x2545F4914F6CDD1Dull;

uint64_t state = DEFAULT_SEED;
double last;

void seed(uint64_t value) {
  // Mixed once so that nearby seeds start far apart; never zero.
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  value ^= value >> 31;
  state = value ? value : DEFAULT_SEED;
}

double next() {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  uint64_t bits = state * 0x2545F4914F6CDD1Dull;
  last = (double)(bits >> 11) * (1.0 / 9007199254740992.0);
  return last;
}

} // namespace

void zq_Randomize(double value, int32_t algorithm) {
  (void)algorithm; // one generator serves every algorithm number
  if (value == -1.0) {
#ifdef _WIN32
    int64_t seconds;
    int32_t nanoseconds;
    zq_hPlatRealtime(&seconds, &nanoseconds);
    seed((uint64_t)seconds * 1000000000ull + (uint64_t)nanoseconds);
#else
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    seed((uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec);
#endif
  } else {
    seed(__builtin_bit_cast(uint64_t, value));
  }
}

double zq_Rnd(float n) {
  if (n == 0)
    return last;
  if (n < 0)
    seed(__builtin_bit_cast(uint32_t, n));
  return next();
}

uintptr_t zq_GetMemAvail(int32_t mode) {
  (void)mode;
#ifdef _WIN32
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status))
    return 0;
  return (uintptr_t)(status.ullAvailPhys < (uintptr_t)-1 ? status.ullAvailPhys : (uintptr_t)-1);
#else
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  if (pages < 0 || size < 0)
    return 0;
  return (uintptr_t)pages * (uintptr_t)size;
#endif
}
