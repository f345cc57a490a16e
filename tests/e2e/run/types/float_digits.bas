' DOUBLE shows 16 significant digits, so 0.1 + 0.2 prints as 0.3 but is not 0.3
DIM a AS DOUBLE = 0.1
DIM b AS DOUBLE = 0.2
PRINT a + b; a + b = 0.3
DIM x AS DOUBLE = 1e15
PRINT x + 0.3; x * 10; 123456789012345678.0
DIM s AS SINGLE = 1234567
PRINT s; s * 10 + 7; s / 1000
DIM t AS SINGLE = 0.1
PRINT t + 0.2!
