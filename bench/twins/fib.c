/* Recursive calls: the n-th Fibonacci number the slow way. */
#include <stdio.h>
#include <stdlib.h>

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int r = fib(envInt("BENCH_N"));
  printf("%s%d\n", r < 0 ? "" : " ", r);
  return 0;
}
