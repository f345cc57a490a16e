/* Primes below n by the sieve of Eratosthenes, repeated; prints the count. */
#include <stdio.h>
#include <stdlib.h>

/* Sieves afresh in every round, so BENCH_M multiplies the work while the printed count is that of
   the last round. */
static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N");
  int reps = envInt("BENCH_M");
  if (n < 2) n = 2;
  if (reps < 1) reps = 1;
  unsigned char* flags = malloc((size_t)n + 1);
  int count = 0;
  for (int r = 0; r < reps; r++) {
    for (int i = 0; i <= n; i++) flags[i] = 1;
    count = 0;
    /* The bound includes n, hence the extra byte allocated: n = 7 counts 2, 3, 5, 7. */
    for (int i = 2; i <= n; i++)
      if (flags[i]) {
        count++;
        for (int j = i + i; j <= n; j += i) flags[j] = 0;
      }
  }
  printf(" %d\n", count);
  free(flags);
  return 0;
}
