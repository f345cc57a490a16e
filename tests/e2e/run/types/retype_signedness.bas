' A value re-typed to the other signedness of its size (CSHORT of a
' USHORT, CUSHORT of a SHORT) or a constant narrowed and widened again
' reads its bits by its new type.
DIM SHARED g AS SINGLE = -7.75
DIM i AS LONG = -8
DIM z AS INTEGER = 0
PRINT CSHORT(CUSHORT(i)); CSHORT(CUSHORT(i)) > 2.5; CUSHORT(CSHORT(g MOD 100)) + INT(0)
PRINT CBYTE(CUBYTE(i)) + 0; CUBYTE(CBYTE(i)) + 0; CLNG(CULNG(i)) + 0; CULNG(CLNG(i)) + 0
PRINT ABS(CUSHORT(z OR -1)); CUSHORT(z OR -1) + 1; CUBYTE(z OR -2) + 0; CSHORT(CUSHORT(z OR -3)) + 0
