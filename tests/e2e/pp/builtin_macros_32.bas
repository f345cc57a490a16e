' On a 32-bit target HIWORD is the plain shift.
DIM AS ULONG w = &h12345678
PRINT HIWORD(w); LOWORD(w)
