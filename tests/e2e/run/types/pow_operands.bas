' Powers with exponents known only at run time, in expressions and in the
' self-assigning forms, on every numeric type; negative bases with whole
' exponents keep their sign.
DIM d AS DOUBLE = 2
DIM i AS INTEGER = 3
DIM s AS SINGLE = 1.5
DIM x AS DOUBLE = 10
DIM n AS INTEGER = -2
PRINT 3 ^ d
x = x ^ d
PRINT x
s ^= d
PRINT s
i ^= d
PRINT i
PRINT (-2) ^ 3, (-2) ^ i, -2 ^ 2
PRINT n ^ 3, n ^ 2, n ^ i
PRINT 2 ^ -1, 2 ^ 0.5, i ^ 2
