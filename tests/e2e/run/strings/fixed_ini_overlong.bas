' Static initialisers longer than their fixed-length field are cut to the
' field, which keeps its NUL: the text never runs into what follows.
DIM SHARED z AS ZSTRING * 4 = "abcdef"
DIM SHARED y AS ZSTRING * 3 = "xy"
DIM SHARED w AS WSTRING * 4 = "abcdef"
DIM SHARED v AS WSTRING * 3 = "uv"
DIM SHARED s AS STRING * 4 = "abcdef"
DIM SHARED e AS ZSTRING * 1 = "gone"
DIM SHARED list(0 TO 2) AS ZSTRING * 3 = {"abcd", "e", "fghij"}
TYPE Rec
  a AS ZSTRING * 4
  b AS LONG
  c AS WSTRING * 3
  d AS STRING * 2
END TYPE
DIM SHARED r AS Rec = ("hello", 5, "world", "xyz")
DIM SHARED recs(0 TO 1) AS Rec = {("abcde", 1, "fghi", "jkl"), ("m", 2, "n", "o")}
PRINT LEN(z); " "; z; " "; y
PRINT LEN(w); " "; w; " "; v
PRINT LEN(s); " ["; s; "]"
PRINT LEN(e); " ["; e; "]"
PRINT list(0); "|"; list(1); "|"; list(2)
PRINT r.a; r.b; " "; r.c; " "; r.d
PRINT recs(0).a; recs(0).b; " "; recs(0).c; " "; recs(0).d; " "; recs(1).a; recs(1).b; " "; recs(1).c; " "; recs(1).d
SUB t
  STATIC q AS ZSTRING * 3 = "pqrs"
  STATIC u AS WSTRING * 2 = "tuv"
  PRINT q; LEN(q); " "; u; LEN(u)
END SUB
t
