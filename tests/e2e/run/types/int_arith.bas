' Integer division truncates, MOD takes the dividend's sign, SHR of a signed
' value keeps the sign, comparisons give -1 or 0
DIM a AS INTEGER = 17
DIM b AS INTEGER = -5
PRINT a \ 5; a MOD 5
PRINT b \ 2; b MOD 2
PRINT a \ b; a MOD b
PRINT -a \ 5; -a MOD 5
PRINT a SHL 3; a SHR 2
PRINT b SHR 1
DIM u AS UINTEGER = 4294967295
PRINT u SHR 28
PRINT a * b; a + b; a - b
PRINT a > b; a < b; a = 17; a <> 17; a >= 17; b <= -6
PRINT 10 \ 3 * 3
PRINT a AND 5; a OR 8; a XOR 1; NOT 0
DIM x AS LONGINT = 3000000000
PRINT x * 4; x \ 7; x MOD 7
DIM ub AS UBYTE = 250
PRINT ub + 10
