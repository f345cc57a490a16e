' The built-in function-like macros: field offsets, colours, words and bytes
' of a number, single bits and the version test.
TYPE Rec
  a AS LONG
  b AS BYTE
  c AS DOUBLE
  d AS SHORT
END TYPE
PRINT OFFSETOF(Rec, a); OFFSETOF(Rec, b); OFFSETOF(Rec, c); OFFSETOF(Rec, d)
PRINT HEX(RGB(1, 2, 3)); " "; HEX(RGB(255, 128, 0)); " "; HEX(RGBA(&h10, &h20, &h30, &h40))
DIM w AS ULONG = &h12345678
PRINT HEX(LOWORD(w)); " "; HEX(HIWORD(w)); " "; HEX(LOBYTE(w)); " "; HEX(HIBYTE(w)); " "; HEX(HIWORD(&hABCD1234))
DIM n AS INTEGER = 5
DIM b AS UBYTE = &h80
PRINT BIT(n, 0); BIT(n, 1); BIT(n, 2); BIT(b, 7); BITSET(n, 1); BITRESET(n, 2); BITSET(b, 0); BITRESET(b, 7)
PRINT __ZQ_MIN_VERSION__(0, 9, 0); __ZQ_MIN_VERSION__(__ZQ_VER_MAJOR__, __ZQ_VER_MINOR__, __ZQ_VER_PATCH__); _
  __ZQ_MIN_VERSION__(__ZQ_VER_MAJOR__ + 1, 0, 0)
PRINT "done"
