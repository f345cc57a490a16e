/* Names the program's variables as every back end links them: the BASIC
   name in upper case and a "$". */
struct pair { int a; double b; };
/* The string descriptor's first word points at the text. */
struct str { char *data; };

extern int HITS$;
extern double TOTAL$;
extern struct pair PAIR$;
extern struct str TITLE$;

void bump_shared(void) {
  HITS$ += TITLE$.data[0] == 'f' ? 40 : 1;
  TOTAL$ *= 2;
  PAIR$.a += PAIR$.b > 0.2;
  PAIR$.b *= 4;
}
