/* An n by n grid over the Mandelbrot set, at most 50 iterations a point;
   prints how many points stay bounded and a checksum of the iteration counts. */
#include <stdio.h>
#include <stdlib.h>

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N");
  int inside = 0;
  long long sum = 0;
  for (int py = 0; py < n; py++) {
    double ci = 2.0 * py / n - 1.0;
    for (int px = 0; px < n; px++) {
      double cr = 2.0 * px / n - 1.5;
      double zr = 0, zi = 0;
      int k = 0;
      while (k < 50) {
        double tr = zr * zr - zi * zi + cr;
        zi = 2.0 * zr * zi + ci;
        zr = tr;
        if (zr * zr + zi * zi > 4.0) break;
        k++;
      }
      if (k == 50) inside++;
      sum += k;
    }
  }
  printf(" %d %lld\n", inside, sum);
  return 0;
}
