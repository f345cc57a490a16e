' The & operator, comparisons of strings, WHILE and a fixed-length ZSTRING
DIM s AS STRING = "ab"
PRINT "n=" & 5
PRINT s & s & 1.5
IF s = "ab" THEN PRINT "eq"
IF s <> "ab" THEN PRINT "ne" ELSE PRINT "not ne"
DIM k AS INTEGER = 3
WHILE k > 0
  PRINT k;
  k -= 1
WEND
PRINT
DIM z AS ZSTRING * 10 = "zs"
PRINT z + s
