' A SINGLE result keeps single precision when it widens to DOUBLE.
FUNCTION sum(BYVAL a AS SINGLE, BYVAL b AS SINGLE) AS SINGLE
  RETURN a + b
END FUNCTION

SUB show(BYVAL d AS DOUBLE)
  PRINT d
END SUB

DIM x AS SINGLE = 0.1
DIM y AS SINGLE = 0.2
DIM z AS SINGLE = 3
DIM d AS DOUBLE = x * y
PRINT CDBL(x + y)
PRINT d
PRINT CDBL(sum(x, y))
show x / z
show -(x - y)
DIM e AS DOUBLE = 0.5
PRINT (x + y) + e
PRINT CDBL(x * y * z)
PRINT CDBL(SQR(y))
PRINT CDBL(ABS(x - y))
