' Determinants in exact fractions: Gaussian elimination over numerator and
' denominator arrays, every entry kept in lowest terms, cross-reduced
' before multiplying so that the Hilbert matrices stay within LONGINT.
CONST MAXN = 6
DIM SHARED num(1 TO MAXN, 1 TO MAXN) AS LONGINT, den(1 TO MAXN, 1 TO MAXN) AS LONGINT

FUNCTION Gcd(BYVAL a AS LONGINT, BYVAL b AS LONGINT) AS LONGINT
  IF a < 0 THEN a = -a
  IF b < 0 THEN b = -b
  DO WHILE b <> 0
    DIM t AS LONGINT = a MOD b
    a = b
    b = t
  LOOP
  RETURN IIF(a = 0, 1, a)
END FUNCTION

SUB Reduce(BYREF n AS LONGINT, BYREF d AS LONGINT)
  IF d < 0 THEN n = -n : d = -d
  DIM g AS LONGINT = Gcd(n, d)
  n \= g : d \= g
END SUB

' (an/ad) * (bn/bd), reduced crosswise first
SUB Mul(an AS LONGINT, ad AS LONGINT, bn AS LONGINT, bd AS LONGINT, BYREF rn AS LONGINT, BYREF rd AS LONGINT)
  DIM g1 AS LONGINT = Gcd(an, bd), g2 AS LONGINT = Gcd(bn, ad)
  rn = (an \ g1) * (bn \ g2)
  rd = (ad \ g2) * (bd \ g1)
  Reduce(rn, rd)
END SUB

SUB Subtract(an AS LONGINT, ad AS LONGINT, bn AS LONGINT, bd AS LONGINT, BYREF rn AS LONGINT, BYREF rd AS LONGINT)
  DIM g AS LONGINT = Gcd(ad, bd)
  rn = an * (bd \ g) - bn * (ad \ g)
  rd = (ad \ g) * bd
  Reduce(rn, rd)
END SUB

FUNCTION FracText(n AS LONGINT, d AS LONGINT) AS STRING
  IF d = 1 THEN RETURN STR(n)
  RETURN STR(n) & "/" & STR(d)
END FUNCTION

SUB Determinant(BYVAL n AS INTEGER, BYREF rn AS LONGINT, BYREF rd AS LONGINT)
  rn = 1 : rd = 1
  FOR col AS INTEGER = 1 TO n
    DIM p AS INTEGER = 0
    FOR r AS INTEGER = col TO n
      IF num(r, col) <> 0 THEN p = r : EXIT FOR
    NEXT
    IF p = 0 THEN rn = 0 : rd = 1 : EXIT SUB
    IF p <> col THEN
      FOR c AS INTEGER = 1 TO n
        SWAP num(p, c), num(col, c)
        SWAP den(p, c), den(col, c)
      NEXT
      rn = -rn
    END IF
    Mul(rn, rd, num(col, col), den(col, col), rn, rd)
    FOR r AS INTEGER = col + 1 TO n
      IF num(r, col) = 0 THEN CONTINUE FOR
      ' factor = a(r, col) / a(col, col)
      DIM fn AS LONGINT, fd AS LONGINT
      Mul(num(r, col), den(r, col), den(col, col), num(col, col), fn, fd)
      FOR c AS INTEGER = col TO n
        DIM tn AS LONGINT, td AS LONGINT
        Mul(fn, fd, num(col, c), den(col, c), tn, td)
        Subtract(num(r, c), den(r, c), tn, td, num(r, c), den(r, c))
      NEXT
    NEXT
  NEXT
END SUB

SUB LoadData(BYVAL n AS INTEGER)
  FOR r AS INTEGER = 1 TO n
    FOR c AS INTEGER = 1 TO n
      READ num(r, c), den(r, c)
      Reduce(num(r, c), den(r, c))
    NEXT
  NEXT
END SUB

DIM dn AS LONGINT, dd AS LONGINT
DIM cases AS INTEGER
READ cases
FOR k AS INTEGER = 1 TO cases
  DIM n AS INTEGER, title AS STRING
  READ title, n
  LoadData(n)
  Determinant(n, dn, dd)
  PRINT title; ":"; FracText(dn, dd)
NEXT

FOR n AS INTEGER = 1 TO 6
  FOR r AS INTEGER = 1 TO n
    FOR c AS INTEGER = 1 TO n
      num(r, c) = 1 : den(r, c) = r + c - 1
    NEXT
  NEXT
  Determinant(n, dn, dd)
  PRINT "Hilbert"; n; ":"; FracText(dn, dd)
NEXT

DATA 4
DATA "integers", 3
DATA 2,1, -3,1, 1,1
DATA 2,1, 0,1, -1,1
DATA 1,1, 4,1, 5,1
DATA "halves and thirds", 2
DATA 1,2, 1,3
DATA 1,3, 1,2
DATA "needs a swap", 3
DATA 0,1, 1,1, 2,1
DATA 1,1, 0,1, 3,1
DATA 4,1, -3,1, 8,1
DATA "singular", 3
DATA 1,2, 1,1, 3,2
DATA 2,3, 4,3, 2,1
DATA 1,1, 5,1, 0,1
