' Integer arithmetic, shifts and comparisons (true is -1)
DIM a AS INTEGER = -7
DIM b AS INTEGER = 2
PRINT a \ b
PRINT a MOD b
PRINT a * b + 1
PRINT 1 SHL 4
PRINT 256 SHR 2
PRINT a > b
PRINT a < b
PRINT a = -7
PRINT NOT 0
PRINT 7 AND 3
PRINT 4 OR 1
PRINT 6 XOR 3
