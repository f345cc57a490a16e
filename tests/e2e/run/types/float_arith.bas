' '/' always divides as floating point; SINGLE keeps 7 digits, DOUBLE 16
DIM a AS INTEGER = 17
PRINT a / 4
PRINT 7 / 2
PRINT 2 ^ 10
DIM d AS DOUBLE = 1.5
PRINT d * 4; d / 3; d - 2.75
PRINT d > 1; d < 1
DIM s AS SINGLE = 0.1
PRINT s * 3
PRINT 1e-5; 123456789012.0
