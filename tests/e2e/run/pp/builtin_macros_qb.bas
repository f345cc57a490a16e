' The qb dialect knows the built-in macros by their "__" names.
TYPE Rec
  a AS INTEGER
  b AS STRING * 3
  c AS DOUBLE
END TYPE
PRINT __OFFSETOF(Rec, a); __OFFSETOF(Rec, b); __OFFSETOF(Rec, c)
PRINT HEX$(__RGB(1, 2, 3)); " "; HEX$(__RGBA(1, 2, 3, 4))
w& = &H12345678
PRINT HEX$(__LOWORD(w&)); " "; HEX$(__HIWORD(w&)); " "; HEX$(__LOBYTE(w&)); " "; HEX$(__HIBYTE(w&))
n% = 5
PRINT __BIT(n%, 2); __BIT(n%, 1); __BITSET(n%, 1); __BITRESET(n%, 0)
PRINT __ZQ_MIN_VERSION__(0, 1, 0)
PRINT "qb"
