// THREADCALL's argument frame: values of every type code reach a C callee on
// the new thread in the registers and stack words the host convention uses.
#include <pthread.h>

#include <cstring>

#include "rt_test_util.h"

namespace {

// Codes of the argument list.
enum : intptr_t { B = 2, UB, S, US, L, UL, LL, ULL, F, D, UDT, PTR };
// Field counts travel as pointer-sized integers too.
constexpr intptr_t N2 = 2, N3 = 3;

// Written by the callee on the new thread and read by run() only after zq_ThreadWait, so the
// reader takes no lock.
char seen[512];

// On x86-64 System V the first six integers take all the integer registers and the eight values f,
// d, d2, f2 and d3 to d6 take the eight SSE registers. That leaves ll, ull, p, l2 and d7 for the
// stack, in this order.
void scalars(int8_t b, uint8_t ub, int16_t s, uint16_t us, int32_t l, uint32_t ul, float f, int64_t ll,
             uint64_t ull, double d, void* p, double d2, float f2, double d3, double d4, double d5, double d6,
             int32_t l2, double d7) {
  snprintf(seen, sizeof seen, "%d %u %d %u %d %u %g %lld %llu %g %p %g %g %g %g %g %g %d %g", b, ub, s, us, l, ul,
           f, (long long)ll, (unsigned long long)ull, d, p, d2, f2, d3, d4, d5, d6, l2, d7);
}

// An integer word followed by a floating-point word, so under System V the halves of one record go
// to different register classes.
struct Mix { int32_t a; double b; };
struct Floats { float x, y; };
// At 24 bytes this is above the 16-byte limit for registers, so System V passes it in memory.
struct Big { int64_t x, y; int16_t z; };
struct Inner { int8_t c; int32_t n; };
struct Outer { Inner in; double r; };

void records(Mix m, Floats f, Big big, Outer o, int64_t tail) {
  snprintf(seen, sizeof seen, "%d %g | %g %g | %lld %lld %d | %d %d %g | %lld", m.a, m.b, f.x, f.y, (long long)big.x,
           (long long)big.y, big.z, o.in.c, o.in.n, o.r, (long long)tail);
}

// All six integer registers taken, so a two-word record travels on the stack.
void crowded(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, Mix m, int64_t f, int64_t g) {
  snprintf(seen, sizeof seen, "%lld %lld %lld %lld %lld %d %g %lld %lld", (long long)a, (long long)b, (long long)c,
           (long long)d, (long long)e, m.a, m.b, (long long)f, (long long)g);
}

// Held by a test to keep the callee from reading its arguments until the caller has changed the
// originals.
pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;

void gated(int32_t n) {
  pthread_mutex_lock(&gate);
  snprintf(seen, sizeof seen, "%d", n);
  pthread_mutex_unlock(&gate);
}

void gatedStr(ZQSTRING* s, int32_t n) {
  pthread_mutex_lock(&gate);
  snprintf(seen, sizeof seen, "%.*s %d", (int)ZQ_STRLEN(s), s->data, n);
  pthread_mutex_unlock(&gate);
}

std::string run(void* thread) {
  EXPECT_NE(thread, nullptr);
  zq_ThreadWait(thread);
  return seen;
}

TEST(RtThreadCall, ScalarsFillRegistersThenTheStack) {
  int8_t b = -3;
  uint8_t ub = 250;
  int16_t s = -1234;
  uint16_t us = 60000;
  int32_t l = -100000, l2 = 77;
  uint32_t ul = 4000000000u;
  float f = 1.5f, f2 = -0.5f;
  int64_t ll = -9000000000LL;
  uint64_t ull = 18000000000000000000ULL;
  double d = 2.25, d2 = 3.5, d3 = 4, d4 = 5, d5 = 6, d6 = 7, d7 = 8.125;
  void* p = &seen;
  // After the procedure come a convention word, a stack size of 0 and the count 19. Each argument
  // is then a type code followed by the address of its value, not the value itself.
  void* t = zq_ThreadCall((void*)scalars, 1, 0, 19, B, &b, UB, &ub, S, &s, US, &us, L, &l, UL, &ul, F, &f, LL, &ll,
                          ULL, &ull, D, &d, PTR, &p, D, &d2, F, &f2, D, &d3, D, &d4, D, &d5, D, &d6, L, &l2, D, &d7);
  char want[512];
  snprintf(want, sizeof want, "-3 250 -1234 60000 -100000 4000000000 1.5 -9000000000 18000000000000000000 2.25 %p "
           "3.5 -0.5 4 5 6 7 77 8.125", p);
  EXPECT_EQ(run(t), want);
}

TEST(RtThreadCall, RecordsByValue) {
  Mix m{-7, 0.25};
  Floats f{1.5f, 2.5f};
  Big big{100, 200, -3};
  Outer o{{-9, 123456}, 6.5};
  int64_t tail = 42;
  // A record is written as UDT, its field count, one code per field and then its address. The
  // nested record in o has its own UDT and count but no address: UDT, 2, UDT, 2, B, L, D, &o.
  void* t = zq_ThreadCall((void*)records, 1, 0, 5, UDT, N2, L, D, &m, UDT, N2, F, F, &f, UDT, N3, LL, LL, S, &big, UDT,
                          N2, UDT, N2, B, L, D, &o, LL, &tail);
  EXPECT_EQ(run(t), "-7 0.25 | 1.5 2.5 | 100 200 -3 | -9 123456 6.5 | 42");
  int64_t v[7] = {1, 2, 3, 4, 5, 6, 7};
  t = zq_ThreadCall((void*)crowded, 1, 0, 8, LL, &v[0], LL, &v[1], LL, &v[2], LL, &v[3], LL, &v[4], UDT, N2, L, D, &m,
                    LL, &v[5], LL, &v[6]);
  EXPECT_EQ(run(t), "1 2 3 4 5 -7 0.25 6 7");
}

TEST(RtThreadCall, ValuesAreCopiedBeforeItReturns) {
  int32_t n = 5;
  pthread_mutex_lock(&gate);
  void* t = zq_ThreadCall((void*)gated, 1, 0, 1, L, &n);
  // The callee is still blocked on the gate, so it prints 5 only if the call had already copied n.
  n = 6;
  pthread_mutex_unlock(&gate);
  EXPECT_EQ(run(t), "5");

  // A string temporary is copied; the caller deletes its own at once.
  ZQSTRING text = {nullptr, 0, 0};
  // The length 10 is the nine letters and the NUL; the size -1 marks the destination as a string
  // descriptor.
  zq_StrAssign(&text, -1, "temporary", 10, 0);
  ZQSTRING* ref = &text;
  pthread_mutex_lock(&gate);
  // 14 is the code after PTR and stands for a string here. The address passed is that of the
  // pointer to the descriptor, and n is 6 by now.
  t = zq_ThreadCall((void*)gatedStr, 1, 0, 2, (intptr_t)14, &ref, L, &n);
  zq_StrDelete(&text);
  pthread_mutex_unlock(&gate);
  EXPECT_EQ(run(t), "temporary 6");
}

TEST(RtThreadCall, RefusesWhatItCannotPass) {
  int32_t n = 1;
  // The calls run while the array is being initialised, so the loop only looks at their results.
  // In the bad-field row the second field code is 1, below the lowest code, B = 2.
  struct Case {
    const char* what;
    void* thread;
  } cases[] = {
      {"stdcall", zq_ThreadCall((void*)gated, 0, 0, 1, L, &n)},
      {"unknown code", zq_ThreadCall((void*)gated, 1, 0, 1, (intptr_t)15, &n)},
      {"unsupported code", zq_ThreadCall((void*)gated, 1, 0, 1, (intptr_t)-1, &n)},
      {"record without fields", zq_ThreadCall((void*)gated, 1, 0, 1, UDT, (intptr_t)0, &n)},
      {"record with a bad field", zq_ThreadCall((void*)gated, 1, 0, 1, UDT, (intptr_t)2, L, (intptr_t)1, &n)},
      {"no procedure", zq_ThreadCall(nullptr, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.thread, nullptr);
  }
  // Cleared first, so that the number read below can only come from the call in between.
  zq_ErrorSetNum(0);
  EXPECT_EQ(zq_ThreadCall((void*)gated, 1, 0, 1, (intptr_t)-1, &n), nullptr);
  EXPECT_EQ(zq_ErrorGetNum(), RtErrIllegalFunctionCall);
  zq_ErrorSetNum(0);
}

}  // namespace
