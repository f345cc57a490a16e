' s[i] on CONST strings: parameters, locals, fields; reads only
TYPE Named
  nm AS STRING
  code AS STRING * 4
END TYPE

FUNCTION checksum(BYREF s AS CONST STRING) AS UINTEGER
  DIM h AS UINTEGER
  FOR i AS INTEGER = 0 TO LEN(s) - 1
    h = h * 31 + s[i]
  NEXT
  RETURN h
END FUNCTION

FUNCTION firstOf(BYVAL s AS CONST STRING) AS INTEGER
  RETURN s[0]
END FUNCTION

FUNCTION lastWide(BYREF w AS CONST WSTRING) AS INTEGER
  RETURN w[LEN(w) - 1]
END FUNCTION

FUNCTION zlast(BYVAL z AS CONST ZSTRING PTR) AS INTEGER
  RETURN (*z)[LEN(*z) - 1]
END FUNCTION

SUB showRecord(BYREF r AS CONST Named)
  PRINT r.nm; ":"; r.nm[1]; r.code[0]; r.code[2]
END SUB

DIM c AS CONST STRING = "abc"
DIM r AS Named
r.nm = "Zed"
r.code = "XYZ"
PRINT checksum("abc"), checksum(c), checksum("")
PRINT firstOf("A"); firstOf(c & "z")
PRINT lastWide(WSTR("wide!"))
PRINT zlast("tail")
showRecord(r)
PRINT c[2]
