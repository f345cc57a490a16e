' A small static library. Build it with  zqc -lib mathlib.bas  (makes libmathlib.a).
#include "mathlib.bi"

FUNCTION Gcd(BYVAL a AS LONGINT, BYVAL b AS LONGINT) AS LONGINT
  WHILE b <> 0
    DIM t AS LONGINT = b
    b = a MOD b
    a = t
  WEND
  RETURN ABS(a)
END FUNCTION

FUNCTION IsPrime(BYVAL n AS LONGINT) AS BOOLEAN
  IF n < 2 THEN RETURN FALSE
  DIM d AS LONGINT = 2
  WHILE d * d <= n
    IF n MOD d = 0 THEN RETURN FALSE
    d += 1
  WEND
  RETURN TRUE
END FUNCTION
