/* FASTCALL and THISCALL procedures with LONGINT and record arguments, as
   gcc passes them (on 32-bit x86; elsewhere plain C calls): such an argument
   goes on the stack and uses up the registers its dwords would take. */
#if defined(__i386__)
#define FC __attribute__((fastcall))
#define TC __attribute__((thiscall))
#else
#define FC
#define TC
#endif

struct rec3 { int a, b, c; };

int FC c_wide_first(long long x, int a) { return (int)(x / 1000000000) + a * 10; }
int FC c_wide_middle(int a, long long x, int b) { return a * 100 + (int)(x % 7) * 10 + b; }
int FC c_record(struct rec3 r, int a) { return r.a * 1000 + r.b * 100 + r.c * 10 + a; }
int TC c_this_wide(long long x, int a) { return (int)(x % 1000) + a; }

int FC bas_wide_middle(int a, long long x, int b);
int TC bas_this_wide(long long x, int a);

int c_calls_back(int n) {
  int sum = 0;
  for (int i = 0; i < n; i++)
    sum += bas_wide_middle(i, 5000000000LL, 6) + bas_this_wide(123456789012LL, i);
  return sum;
}
