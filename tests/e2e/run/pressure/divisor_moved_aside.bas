' A division whose divisor is moved out of eax while every other register
' holds a value: the dividend reloaded from its slot must not take the
' divisor's new register (the 32-bit back end divided by a stale one).
DIM SHARED g1 AS INTEGER = 277
DIM SHARED g2 AS LONG = 240
DIM SHARED g3 AS SHORT = 138
DIM SHARED g4 AS SINGLE = -3.25
DIM SHARED g5 AS ULONGINT = 100
DIM SHARED g6 AS LONG = -265
DIM SHARED g7 AS BYTE = -12
DIM v15 AS USHORT = 12
DIM v16 AS BYTE = -99
DIM v17 AS UBYTE = 222
DIM v18 AS DOUBLE = 4.75
DIM v19 AS UINTEGER = 14
  g3 = (ABS(SGN(((((17 SHR 7) AND (3.75 - v16)) AND (((-4) - g3) > (v18 OR g4))) * ((CUINT(ABS((-84))) + (5 MOD (((g2) AND 7) + 1))) + ((ABS((((g3) MOD 3000) * (((v15 + v16)) MOD 3000)))) MOD 3000))))) + ((ABS(INT((ABS(((((((-572) - g3)) MOD 3000) * ((((-1) - g4)) MOD 3000)) < (v17 \ ((((v16 \ (((12) AND 15) + 1))) AND 255) + 1)))) + (ABS(((524 * v15) <> ABS(g2))) * ((ABS(INT((((g5) MOD 3000) + ABS(g7))))) MOD 3000)))))) MOD 3000))
print g3
