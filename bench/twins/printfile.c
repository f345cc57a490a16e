/* Formatted printing to a file: n lines of integers and floats, then one
   line on the console. A number is preceded by a blank unless negative. */
#include <stdio.h>
#include <stdlib.h>

static void putInt(FILE* f, long v) { fprintf(f, v < 0 ? "%ld" : " %ld", v); }
static void putDouble(FILE* f, double v) { fprintf(f, v < 0 ? "%.16g" : " %.16g", v); }

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N");
  FILE* f = fopen(getenv("BENCH_OUT") ? getenv("BENCH_OUT") : "", "w");
  if (!f) return 1;
  for (int i = 1; i <= n; i++) {
    putInt(f, i);
    putInt(f, (long)i * 3 - 7000);
    putDouble(f, i * 0.25);
    putDouble(f, -i / 8.0);
    fputc('\n', f);
  }
  fclose(f);
  printf("lines: %d\n", n);
  return 0;
}
