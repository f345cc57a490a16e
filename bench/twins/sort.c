/* Sorting: n pseudo-random numbers by quicksort (insertion sort for short
   runs); prints a checksum of the sorted order and whether it is sorted. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* Sorts numbers from a fixed-seed generator, then verifies the order while summing. quicksort
   partitions ranges of more than 17 elements, recursing into the smaller part and looping on the
   larger, which keeps the stack shallow; insertion sort finishes what is left. */
static void quicksort(int* a, int lo, int hi) {
  while (hi - lo > 16) {
    int pivot = a[(lo + hi) / 2];
    int i = lo, j = hi;
    while (i <= j) {
      while (a[i] < pivot) i++;
      while (a[j] > pivot) j--;
      /* Items equal to the pivot are swapped too, so both indexes advance and the loop ends. */
      if (i <= j) {
        int t = a[i];
        a[i] = a[j];
        a[j] = t;
        i++;
        j--;
      }
    }
    if (j - lo < hi - i) {
      quicksort(a, lo, j);
      lo = i;
    } else {
      quicksort(a, i, hi);
      hi = j;
    }
  }
  for (int k = lo + 1; k <= hi; k++) {
    int v = a[k];
    int m = k - 1;
    while (m >= lo && a[m] > v) {
      a[m + 1] = a[m];
      m--;
    }
    a[m + 1] = v;
  }
}

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N");
  if (n < 1) n = 1;
  int* a = malloc((size_t)n * sizeof(int));
  uint32_t seed = 12345;
  for (int i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    a[i] = (int)((seed >> 8) % 1000000u);
  }
  quicksort(a, 0, n - 1);
  long long sum = 0;
  int ordered = 1;
  for (int i = 0; i < n; i++) {
    /* The weights 1 to 7 make the sum depend on the order. */
    sum += (long long)a[i] * (i % 7 + 1);
    if (i > 0 && a[i - 1] > a[i]) ordered = 0;
  }
  printf(" %lld %d\n", sum, ordered);
  free(a);
  return 0;
}
