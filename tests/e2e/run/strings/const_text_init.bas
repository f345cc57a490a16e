' CONST texts of every kind take their initialiser, module-level and local
DIM z AS CONST ZSTRING * 8 = "zed"
DIM w AS CONST WSTRING * 8 = "wide"
DIM s AS CONST STRING = "text"
DIM t AS CONST STRING = s & "+" & z

SUB showLocal(BYVAL n AS INTEGER)
  DIM a AS CONST STRING = "n=" & n
  DIM b AS CONST ZSTRING * 4 = "toolong"
  DIM c AS CONST WSTRING * 3 = WSTR(n * 11)
  PRINT a; " "; b; " "; c; LEN(a); LEN(b); LEN(c)
END SUB

PRINT z; " "; w; " "; s; " "; t; LEN(t)
showLocal(4)
showLocal(12)
