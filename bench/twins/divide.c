/* Integer division and remainder in a loop: the digit sums of 1 .. n in
   base 10 and the greatest common divisors of n pairs; prints both totals. */
#include <stdio.h>
#include <stdlib.h>

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N");
  int digits = 0;
  for (int i = 1; i <= n; i++)
    for (int k = i; k > 0; k /= 10) digits += k % 10;
  int gcds = 0;
  for (int i = 1; i <= n; i++) {
    int a = i;
    int b = (i * 7 + 3) % 1000 + 1;
    while (b != 0) {
      int t = a % b;
      a = b;
      b = t;
    }
    gcds += a;
  }
  printf(" %d %d\n", digits, gcds);
  return 0;
}
