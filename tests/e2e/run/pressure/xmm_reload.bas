' A float value stored and read straight back into another xmm register,
' in single and double precision, on paths that run and that do not.
DIM SHARED g1 AS ULONG = 57
DIM v13 AS ULONGINT = 159
DIM v16 AS SINGLE = 1.5
DIM d AS DOUBLE = 2.25
IF 0 OR 0 THEN
  v16 = ((v13 * 0) MOD 3000) MOD 1000
  g1 = ABS(SGN(((v16 - v16) MOD 2) - 0))
END IF
PRINT g1
v16 = ((v13 * 3) MOD 3000) MOD 100
g1 = ABS(SGN(((v16 - v16 / 2) MOD 7) - 9))
PRINT v16, g1
d = ((v13 * 5) MOD 3000) MOD 1000
g1 = ABS(SGN(((d - d / 4) MOD 11) - 20))
PRINT d, g1
DIM s AS SINGLE = v13 / 2
PRINT s * s - s, CLNG(s - s * 2)
DIM e AS DOUBLE = v13 / 4
PRINT e * e - e, CLNG(e - e * 2)
