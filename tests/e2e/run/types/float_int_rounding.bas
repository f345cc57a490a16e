DIM xs(0 TO 7) AS DOUBLE = {0.5, 1.5, 2.5, -1.5, -2.5, 123456.5, 1e9 + 0.5, -3.75}
FOR i AS INTEGER = 0 TO 7
  DIM x AS DOUBLE = xs(i)
  PRINT CINT(x); CLNG(x); FIX(x); INT(x); CLNGINT(x); CSNG(x);
  PRINT USING " ####.##"; x / 1e8
NEXT
DIM s AS SINGLE = 0.1
DIM t AS SINGLE
FOR i AS INTEGER = 1 TO 10
  t += s
NEXT
PRINT t; t = 1; CDBL(t)
PRINT SIN(1), COS(1), TAN(1), ATN(1), EXP(2), LOG(2), SQR(3)
PRINT ATAN2(1, -1), 2 ^ 0.5, 10 ^ -2, (-2) ^ 3, 0 ^ 0
DIM a AS SINGLE = 3, b AS SINGLE = 7
PRINT a / b, CSNG(a / b), a \ b, a MOD b, -a / b
DIM u AS ULONG = 4000000000
DIM d AS DOUBLE = u
PRINT d; CULNG(d); CSNG(u); u / 2; CULNGINT(d * 4)
DIM big AS ULONGINT = 18000000000000000000ull
PRINT CDBL(big); CSNG(big); big / 3
DIM sarr(0 TO 3) AS SINGLE = {1.25, -2.5, 3.75, 1e-3}
DIM ssum AS SINGLE
FOR i AS INTEGER = 0 TO 3
  ssum += sarr(i) * sarr(i)
NEXT
PRINT ssum; SQR(ssum); ABS(-ssum); SGN(-ssum); -ssum
