' Unsigned values whose top bit is set: ABS leaves them alone, SGN gives 1,
' and a value re-typed to the other signedness of its size (CSHORT of a
' USHORT, CUSHORT of a SHORT) or a constant narrowed and widened again
' reads its bits by its new type.
DIM q AS ULONGINT = 18446744073709551615ULL
DIM u AS UINTEGER = 0
DIM l AS ULONG = 4000000000
u -= 1
PRINT ABS(q); SGN(q); ABS(l); SGN(l); ABS(u) MOD 1000; SGN(u); SGN(CULNGINT(0))
PRINT ABS(18446744073709551615ULL); SGN(18446744073709551615ULL); ABS(CULNG(4000000000)) MOD 1000
DIM SHARED g AS SINGLE = -7.75
DIM i AS LONG = -8
DIM z AS INTEGER = 0
PRINT CSHORT(CUSHORT(i)); CSHORT(CUSHORT(i)) > 2.5; CUSHORT(CSHORT(g MOD 100)) + INT(0)
PRINT CBYTE(CUBYTE(i)) + 0; CUBYTE(CBYTE(i)) + 0; CLNG(CULNG(i)) + 0; CULNG(CLNG(i)) + 0
PRINT ABS(CUSHORT(z OR -1)); CUSHORT(z OR -1) + 1; CUBYTE(z OR -2) + 0; CSHORT(CUSHORT(z OR -3)) + 0
