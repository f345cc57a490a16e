' Joins that read their own target, number texts and comparisons of every
' string kind.
DIM a AS STRING = "ab", b AS STRING = "cd", c AS STRING = "e"
DIM s AS STRING
s = a + b + c
PRINT s
DIM t AS STRING = "T"
s = s + t
PRINT s
s = t + s
PRINT s
s = "x" & 5 & 2.5
PRINT s
s = "hello"
s = MID(s, 2, 3)
PRINT s
s = s + s
PRINT s
DIM z AS ZSTRING * 8 = "abc"
DIM f AS STRING * 4 = "abd"
DIM w AS WSTRING * 8 = "abc"
PRINT (a < "b"); (z = "abc"); (f > z); (z < f); (w = "abc"); (w < "abd"); (s = s); ("b" > a)
PRINT (a > b); (z <> "abc"); (w > "abd"); (b < a)
