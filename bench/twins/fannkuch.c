/* Pancake flips over every permutation of n items; prints the checksum and
   the most flips. */
#include <stdio.h>
#include <stdlib.h>

/* Steps through the permutations in perm1 by rotating its prefixes, with count holding the
   rotations left for each prefix length. */
static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N");
  /* From a start below 1, the countdown of r to 1 would never end properly. */
  if (n < 1) n = 1;
  int* perm = calloc((size_t)n + 1, sizeof(int));
  int* perm1 = calloc((size_t)n + 1, sizeof(int));
  int* count = calloc((size_t)n + 1, sizeof(int));
  int maxFlips = 0, checksum = 0, permCount = 0;
  for (int i = 0; i < n; i++) perm1[i] = i;
  int r = n;
  for (;;) {
    while (r != 1) {
      count[r - 1] = r;
      r--;
    }
    /* Flipping destroys the order, and the next permutation is derived from perm1, so the flips
       work on a copy. */
    for (int i = 0; i < n; i++) perm[i] = perm1[i];
    int flips = 0;
    int k = perm[0];
    while (k != 0) {
      /* Reverses the first k + 1 items: 2 0 1 becomes 1 0 2, then 0 1 2, two flips. */
      int lo = 0, hi = k;
      while (lo < hi) {
        int t = perm[lo];
        perm[lo] = perm[hi];
        perm[hi] = t;
        lo++;
        hi--;
      }
      flips++;
      k = perm[0];
    }
    if (flips > maxFlips) maxFlips = flips;
    checksum += (permCount & 1) == 0 ? flips : -flips;
    for (;;) {
      if (r == n) {
        printf("%s%d\n", checksum < 0 ? "" : " ", checksum);
        printf("Pfannkuchen( %d) = %d\n", n, maxFlips);
        return 0;
      }
      int p0 = perm1[0];
      for (int i = 0; i < r; i++) perm1[i] = perm1[i + 1];
      perm1[r] = p0;
      count[r]--;
      if (count[r] > 0) break;
      r++;
    }
    permCount++;
  }
}
