' The smallest INTEGER divided by -1: the quotient wraps to the dividend and
' the remainder is 0, as in every other 16-bit division.
DEFINT A-Z
FOR i = 1 TO 5
  READ n, d
  q = n: q = q \ d
  PRINT n; "\"; d; "="; n \ d; q; " MOD:"; n MOD d
NEXT i
DATA -32768, -1, -32768, 1, -32767, -1, 32767, -1, -32768, 7
