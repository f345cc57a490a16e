' ASC of a literal folds to a code of the type the runtime's ASC returns,
' so arithmetic on it gives what the same arithmetic on ASC(s) gives
DIM s AS STRING = "a"
DIM w AS WSTRING * 4 = "a"
DIM big AS LONGINT = 0, l AS LONG = 1, u AS ULONG = 0, h AS SHORT = -1
PRINT big - ASC("a"); big - ASC(s); big - ASC(w)
PRINT l - ASC("a"); l - ASC(s)
PRINT u - ASC("a"); u - ASC(s)
PRINT h * ASC("a"); h * ASC(s); CDBL(big - ASC("a")); CDBL(big - ASC(s))
PRINT ASC("a") - ASC("b") = ASC(s) - ASC("b"); SIZEOF(ASC("a")) = SIZEOF(ASC(s))
