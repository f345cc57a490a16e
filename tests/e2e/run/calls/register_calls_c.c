/* FASTCALL and THISCALL procedures as C writes them (on 32-bit x86; elsewhere
   the conventions are plain C calls), called by the program and calling it. */
#if defined(__i386__)
#define FC __attribute__((fastcall))
#define TC __attribute__((thiscall))
#else
#define FC
#define TC
#endif

int FC c_four(int a, int b, int c, int d) { return a * 1000 + b * 100 + c * 10 + d; }
int FC c_float_first(double x, int a, int b) { return (int)(x * 4) + a * 10 + b * 100; }
int FC c_small(int *p, short s, signed char c) { *p += 1; return *p * 10000 + s * 100 + c; }
int TC c_this(int a, int b, int c) { return a * 100 + b * 10 + c; }

/* The program's own procedures, called from C. */
int FC bas_four(int a, int b, int c, int d);
int TC bas_this(int a, int b, int c);

int c_calls_back(int n) {
  int sum = 0;
  for (int i = 0; i < n; i++)
    sum += bas_four(i, 2, 3, 4) + bas_this(7, i, 9);
  return sum;
}
