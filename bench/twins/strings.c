/* Builds a text of 3n appended pieces, then counts the matches of short and
   long patterns forwards and backwards; prints the length and the counts. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Grows one text in a Buf and counts patterns in it from both ends. append keeps the text
   terminated, as the strstr in countFwd requires. */
typedef struct { char* data; size_t len, cap; } Buf;

static void append(Buf* b, const char* text, size_t n) {
  if (b->len + n + 1 > b->cap) {
    b->cap = (b->len + n + 1) * 2;
    b->data = realloc(b->data, b->cap);
  }
  memcpy(b->data + b->len, text, n);
  b->len += n;
  b->data[b->len] = 0;
}

static int countFwd(const char* t, const char* p) {
  int c = 0;
  /* Resuming one character after a match counts overlapping ones: "aa" occurs twice in "aaa". */
  for (const char* at = strstr(t, p); at; at = strstr(at + 1, p)) c++;
  return c;
}

static int countBack(const char* t, size_t len, const char* p) {
  size_t m = strlen(p);
  int c = 0;
  /* A pattern longer than the text would wrap the unsigned start index below. */
  if (m == 0 || m > len) return 0;
  /* Testing before the decrement lets the unsigned index reach 0: length 5 and pattern 2 visit 3
     down to 0. */
  for (size_t i = len - m + 1; i-- > 0;)
    if (t[i] == p[0] && memcmp(t + i, p, m) == 0) c++;
  return c;
}

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N");
  const char* s = "abcdefghij";
  Buf t = {0, 0, 0};
  /* Allocates the buffer, so the text is a valid empty string even when n is 0. */
  append(&t, "", 0);
  for (int i = 0; i < n; i++) {
    int start = i % 10;
    /* Near the end fewer than 3 letters remain: start 8 gives "ij". */
    size_t count = 10 - start < 3 ? 10 - start : 3;
    append(&t, s + start, count);
    char c = (char)(97 + i % 7);
    append(&t, &c, 1);
    char num[16];
    int k = snprintf(num, sizeof num, "%d", i % 100);
    append(&t, num, (size_t)k);
  }
  char longPattern[25] = {0};
  /* A position counted from 1, hence the - 1 in the copy. */
  size_t from = t.len / 2 >= 1 ? t.len / 2 : 1;
  if (from <= t.len) {
    size_t count = t.len - from + 1 < 24 ? t.len - from + 1 : 24;
    memcpy(longPattern, t.data + from - 1, count);
  }
  int lp = longPattern[0] ? 1 : 0;
  printf(" %zu %d %d %d %d %d\n", t.len, countFwd(t.data, "cde"), countFwd(t.data, "j5"),
         lp ? countFwd(t.data, longPattern) : 0, countBack(t.data, t.len, "ef"),
         lp ? countBack(t.data, t.len, longPattern) : 0);
  free(t.data);
  return 0;
}
