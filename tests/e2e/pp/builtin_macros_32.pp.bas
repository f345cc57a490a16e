DIM AS ULONG w = &h12345678
PRINT (cuint(w) shr 16); (cuint(w) and &h0000FFFF)
