/* Searches a text of about n bytes m times: every match of a word is checked
   by the characters around it; prints the counts. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  int n = envInt("BENCH_N"), m = envInt("BENCH_M");
  const char* words[5] = {"alpha", "beta", "gamma", "delta", "omega"};
  size_t cap = (size_t)n + 64, len = 0;
  char* text = malloc(cap);
  text[0] = 0;
  for (int i = 0; len < (size_t)n; i++) {
    char piece[64];
    int k = snprintf(piece, sizeof piece, "%s%c%d", words[i % 5], (char)(32 + (i * 7) % 3), i % 97);
    if (len + (size_t)k + 1 > cap) {
      cap = (len + (size_t)k + 1) * 2;
      text = realloc(text, cap);
    }
    memcpy(text + len, piece, (size_t)k + 1);
    len += (size_t)k;
  }
  long found = 0, spaced = 0, vowels = 0;
  for (int r = 1; r <= m; r++) {
    for (int w = 0; w < 5; w++) {
      size_t wl = strlen(words[w]);
      for (char* at = strstr(text, words[w]); at; at = strstr(at + 1, words[w])) {
        found++;
        if (at[wl] == ' ') spaced++;
        if (at[1] && strchr("aeiou", at[1])) vowels++;
        if (words[w][0] != at[0]) found -= 1000000;
      }
    }
  }
  printf(" %zu %ld %ld %ld\n", len, found, spaced, vowels);
  free(text);
  return 0;
}
