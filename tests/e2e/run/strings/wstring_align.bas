' Fixed wide strings are read by the C library in whole wide characters, so
' they keep their alignment after odd-sized neighbours, wherever they live.
DIM SHARED gb AS BYTE = 1
DIM SHARED gw AS WSTRING * 7 = "shared"
DIM b AS BYTE = 1
DIM w AS WSTRING * 40 = "Wide text"
DIM c AS UBYTE = 2
DIM wa(2) AS WSTRING * 3 = {"ab", "cd", "ef"}

FUNCTION aligned(BYVAL p AS ANY PTR) AS INTEGER
  RETURN (CUINT(p) MOD SIZEOF(WSTRING)) = 0
END FUNCTION

SUB inner()
  DIM x AS BYTE = 3
  DIM lw AS WSTRING * 5 = "loc"
  DIM y AS BYTE = 4
  STATIC sw AS WSTRING * 3 = "st"
  PRINT lw; " "; sw; aligned(@lw); aligned(@sw)
END SUB

PRINT w; LEN(w); UCASE(w)
PRINT gw; " "; wa(0); wa(1); wa(2)
PRINT aligned(@w); aligned(@gw); aligned(@wa(1)); aligned(@wa(2))
inner
PRINT b + c + gb
