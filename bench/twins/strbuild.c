/* Builds strings one character at a time: reverses a text of n characters,
   then rebuilds it with every vowel doubled, m times; prints the lengths and
   a checksum of the last result. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { char* data; size_t len, cap; } Buf;

static void push(Buf* b, char c) {
  if (b->len + 2 > b->cap) {
    b->cap = (b->len + 2) * 2;
    b->data = realloc(b->data, b->cap);
  }
  b->data[b->len++] = c;
  b->data[b->len] = 0;
}

static Buf reversed(const Buf* s) {
  Buf t = {0, 0, 0};
  for (size_t p = s->len; p > 0; p--) push(&t, s->data[p - 1]);
  return t;
}

static Buf doubledVowels(const Buf* s) {
  Buf t = {0, 0, 0};
  for (size_t p = 0; p < s->len; p++) {
    char c = s->data[p];
    push(&t, c);
    if (strchr("aeiou", c)) push(&t, c);
  }
  return t;
}

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N"), m = envInt("BENCH_M");
  Buf s = {0, 0, 0};
  for (int i = 0; i < n; i++) push(&s, (char)(97 + (i * 7) % 26));
  Buf r = {0, 0, 0}, d = {0, 0, 0};
  for (int k = 1; k <= m; k++) {
    free(r.data);
    free(d.data);
    r = reversed(&s);
    d = doubledVowels(&r);
  }
  long sum = 0;
  for (size_t p = 0; p < d.len; p++) sum = (sum * 31 + (unsigned char)d.data[p]) % 1000003;
  printf(" %zu %zu %ld\n", r.len, d.len, sum);
  free(s.data);
  free(r.data);
  free(d.data);
  return 0;
}
