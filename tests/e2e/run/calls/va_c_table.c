/* The C side of the variadic-list table: lists made in BASIC read here,
   and lists made here handed to BASIC procedures. */
#include <stdarg.h>

/* Reads two ints from the caller's list, which goes on from there. */
int take_two(va_list *ap) {
  int a = va_arg(*ap, int);
  int b = va_arg(*ap, int);
  return a * 10 + b;
}

/* n ints, then a double: by value, the caller's list is left as it was. */
double sum_list(int n, va_list ap) {
  double s = 0;
  while (n-- > 0)
    s += va_arg(ap, int);
  return s + va_arg(ap, double);
}

typedef double (*list_fn)(int n, va_list ap);
typedef int (*list_ref_fn)(int n, va_list *ap);

double call_with_list(list_fn f, int n, ...) {
  va_list ap;
  va_start(ap, n);
  double r = f(n, ap);
  va_end(ap);
  return r;
}

/* f reads n ints from this list; the int after them is read here. */
int call_with_list_ref(list_ref_fn f, int n, ...) {
  va_list ap;
  va_start(ap, n);
  int r = f(n, &ap);
  r = r * 100 + va_arg(ap, int);
  va_end(ap);
  return r;
}
