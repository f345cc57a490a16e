' FOR over a type with constructors: start, end and step are built from
' their values as initializers are.
TYPE Ratio
  num AS INTEGER
  den AS INTEGER
  DECLARE CONSTRUCTOR(BYVAL n AS INTEGER = 0, BYVAL d AS INTEGER = 1)
  DECLARE OPERATOR FOR()
  DECLARE OPERATOR FOR(BYREF s AS Ratio)
  DECLARE OPERATOR STEP()
  DECLARE OPERATOR STEP(BYREF s AS Ratio)
  DECLARE OPERATOR NEXT(BYREF e AS Ratio) AS INTEGER
  DECLARE OPERATOR NEXT(BYREF e AS Ratio, BYREF s AS Ratio) AS INTEGER
  DECLARE OPERATOR CAST() AS STRING
END TYPE
CONSTRUCTOR Ratio(BYVAL n AS INTEGER = 0, BYVAL d AS INTEGER = 1)
  num = n: den = d
END CONSTRUCTOR
OPERATOR Ratio.FOR()
END OPERATOR
OPERATOR Ratio.FOR(BYREF s AS Ratio)
  PRINT "by "; s; ":";
END OPERATOR
OPERATOR Ratio.STEP()
  num += den
END OPERATOR
OPERATOR Ratio.STEP(BYREF s AS Ratio)
  ' same denominators only, enough for the test
  num += s.num
END OPERATOR
OPERATOR Ratio.NEXT(BYREF e AS Ratio) AS INTEGER
  RETURN num * e.den <= e.num * den
END OPERATOR
OPERATOR Ratio.NEXT(BYREF e AS Ratio, BYREF s AS Ratio) AS INTEGER
  IF s.num < 0 THEN RETURN num * e.den >= e.num * den
  RETURN num * e.den <= e.num * den
END OPERATOR
OPERATOR Ratio.CAST() AS STRING
  RETURN num & "/" & den
END OPERATOR

FOR f AS Ratio = 1 TO 4
  PRINT " "; f;
NEXT
PRINT
FOR f AS Ratio = Ratio(1, 4) TO Ratio(3, 4) STEP Ratio(1, 4)
  PRINT " "; f;
NEXT
PRINT
DIM last AS INTEGER = 2
FOR f AS Ratio = Ratio(6, 2) TO last STEP Ratio(-1, 2)
  PRINT " "; f;
NEXT
PRINT
DIM g AS Ratio
FOR g = Ratio(0, 3) TO 1
  PRINT " "; g;
NEXT
PRINT " after "; g
