' Shift counts of the width or more are taken modulo the width, also when
' the optimiser sees them as constants.
DIM AS LONGINT b = &h123456789ABCDEF0
DIM AS ULONGINT ub = &hFEDCBA9876543210
DIM k AS LONGINT = 32
FOR n AS LONGINT = 60 TO 70 STEP 5
  PRINT n; " "; HEX(b SHL n); " "; HEX(ub SHR n); " "; HEX(b SHR n)
NEXT
PRINT HEX(b SHL (k * 2)); " "; HEX(ub SHR (k * 2 + 4)); " "; HEX(b SHR (k + k + 8))
DIM AS LONGINT one = 1
PRINT HEX(one SHL (k + 32)); " "; HEX(one SHL (k + 31))
