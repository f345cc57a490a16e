' Expansion that grows past the limit stops the pass with one error
#define E4(x) x x x x
#define E16(x) E4(E4(x))
#define E64(x) E16(E16(x))
PRINT E64(E64(E64(1)))
PRINT "never read"
