DIM a AS LONGINT = 123456789012345ll, b AS LONGINT = -987654321ll
DIM ua AS ULONGINT = 18446744073709551000ull, ub AS ULONGINT = 3
PRINT a * b; a \ b; a MOD b; a SHL 3; a SHR 5; b SHR 2; -a; ABS(b)
PRINT ua \ ub; ua MOD ub; ua SHR 60; ua > a; CULNGINT(b) > ua; ua - 1000
DIM d AS DOUBLE = ua
PRINT d; CULNGINT(1.8e19); CLNGINT(-9.2e18); CULNG(4e9); CLNG(-2.1e9)
DIM sb AS BYTE = -100, ubb AS UBYTE = 200, sh AS SHORT = -30000, us AS USHORT = 60000
PRINT sb * 2; ubb * 2; sb + ubb; sh * 2; us * 2; sh \ 7; us \ 7; sb SHR 1; ubb SHR 1
sb += 100: ubb += 100: sh -= 10000: us += 10000
PRINT sb; ubb; sh; us
DIM f AS SINGLE = 1.1, g AS DOUBLE = 2.2
PRINT f * g; f + g; CSNG(f * g); INT(f * 10); FIX(-g * 10); f > g; f < 1.1; g = 2.2
FUNCTION mixf(BYVAL a AS BYTE, BYVAL b AS SHORT, BYVAL c AS DOUBLE, BYVAL d AS LONGINT, BYVAL e AS DOUBLE, BYVAL f AS UBYTE) AS DOUBLE
  RETURN a + b + c + d + e + f
END FUNCTION
PRINT mixf(-1, -2, 0.5, 10000000000ll, 0.25, 255)
TYPE P3
  x AS SINGLE
  y AS SINGLE
  z AS SINGLE
END TYPE
FUNCTION mk(BYVAL s AS SINGLE) AS P3
  DIM p AS P3
  p.x = s: p.y = s * 2: p.z = s * 3
  RETURN p
END FUNCTION
DIM p AS P3 = mk(1.5)
PRINT p.x; p.y; p.z; mk(2).z
DIM acc AS LONGINT
FOR i AS LONGINT = -5 TO 5
  acc += i * i * i
  acc XOR= i SHL 40
NEXT
PRINT acc
DIM h AS ULONG = 2166136261
FOR i AS INTEGER = 0 TO 99
  h = (h XOR (i AND 255)) * 16777619
NEXT
PRINT h; HEX(h)
DIM m AS LONGINT = &h7FFFFFFFFFFFFFFF
PRINT m + 1; m * 2; -m - 1
