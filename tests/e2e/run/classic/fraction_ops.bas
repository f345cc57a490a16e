' Exact fractions with operators: Egyptian fractions, a harmonic sum and a
' small matrix inverse by Gauss-Jordan elimination
TYPE Fraction
  num AS LONGINT
  den AS LONGINT
  DECLARE CONSTRUCTOR ()
  DECLARE CONSTRUCTOR (n AS LONGINT, d AS LONGINT = 1)
  DECLARE OPERATOR CAST () AS STRING
END TYPE

FUNCTION Gcd(a AS LONGINT, b AS LONGINT) AS LONGINT
  a = ABS(a) : b = ABS(b)
  WHILE b
    DIM t AS LONGINT = a MOD b
    a = b : b = t
  WEND
  RETURN IIF(a = 0, 1, a)
END FUNCTION

CONSTRUCTOR Fraction ()
  num = 0 : den = 1
END CONSTRUCTOR

CONSTRUCTOR Fraction (n AS LONGINT, d AS LONGINT = 1)
  IF d < 0 THEN n = -n : d = -d
  DIM g AS LONGINT = Gcd(n, d)
  num = n \ g : den = d \ g
END CONSTRUCTOR

OPERATOR Fraction.CAST () AS STRING
  IF den = 1 THEN RETURN STR(num)
  RETURN STR(num) & "/" & STR(den)
END OPERATOR

OPERATOR + (a AS Fraction, b AS Fraction) AS Fraction
  RETURN Fraction(a.num * b.den + b.num * a.den, a.den * b.den)
END OPERATOR
OPERATOR - (a AS Fraction, b AS Fraction) AS Fraction
  RETURN Fraction(a.num * b.den - b.num * a.den, a.den * b.den)
END OPERATOR
OPERATOR * (a AS Fraction, b AS Fraction) AS Fraction
  RETURN Fraction(a.num * b.num, a.den * b.den)
END OPERATOR
OPERATOR / (a AS Fraction, b AS Fraction) AS Fraction
  RETURN Fraction(a.num * b.den, a.den * b.num)
END OPERATOR
OPERATOR = (a AS Fraction, b AS Fraction) AS INTEGER
  RETURN a.num = b.num ANDALSO a.den = b.den
END OPERATOR

' Egyptian fractions by the greedy rule
SUB Egypt(ByVal f AS Fraction)
  PRINT STR(f); " =";
  DIM first AS BOOLEAN = TRUE
  WHILE f.num <> 0
    DIM d AS LONGINT = (f.den + f.num - 1) \ f.num
    PRINT IIF(first, " ", " + "); "1/"; STR(d);
    first = FALSE
    f = f - Fraction(1, d)
  WEND
  PRINT
END SUB

Egypt(Fraction(4, 13))
Egypt(Fraction(7, 15))
Egypt(Fraction(3, 7))

DIM h AS Fraction = Fraction(0)
FOR i AS INTEGER = 1 TO 12
  h = h + Fraction(1, i)
NEXT
PRINT "H(12) = "; STR(h)

CONST N = 3
DIM m(1 TO N, 1 TO 2 * N) AS Fraction
DIM vals(1 TO N, 1 TO N) AS INTEGER = {{2, 1, 1}, {1, 3, 2}, {1, 0, 0}}
FOR r AS INTEGER = 1 TO N
  FOR c AS INTEGER = 1 TO N
    m(r, c) = Fraction(vals(r, c))
    m(r, c + N) = Fraction(IIF(r = c, 1, 0))
  NEXT
NEXT
FOR col AS INTEGER = 1 TO N
  DIM piv AS INTEGER = col
  WHILE m(piv, col).num = 0
    piv += 1
  WEND
  IF piv <> col THEN
    FOR c AS INTEGER = 1 TO 2 * N
      SWAP m(piv, c), m(col, c)
    NEXT
  END IF
  DIM p AS Fraction = m(col, col)
  FOR c AS INTEGER = 1 TO 2 * N
    m(col, c) = m(col, c) / p
  NEXT
  FOR r AS INTEGER = 1 TO N
    IF r <> col THEN
      DIM f AS Fraction = m(r, col)
      FOR c AS INTEGER = 1 TO 2 * N
        m(r, c) = m(r, c) - f * m(col, c)
      NEXT
    END IF
  NEXT
NEXT
FOR r AS INTEGER = 1 TO N
  FOR c AS INTEGER = N + 1 TO 2 * N
    PRINT LEFT(STR(m(r, c)) & SPACE(8), 8);
  NEXT
  PRINT
NEXT
PRINT IIF(Fraction(1, 2) + Fraction(1, 3) = Fraction(5, 6), "sum ok", "sum wrong")
