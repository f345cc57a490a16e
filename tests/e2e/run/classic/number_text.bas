' Number <-> text edges: STR/VAL/HEX/OCT/BIN on every width, huge and tiny
' doubles, singles, rounding conversions and integer limits.
DIM AS BYTE b = -128
DIM AS UBYTE ub = 255
DIM AS SHORT sh = -32768
DIM AS USHORT us = 65535
DIM AS LONG l = -2147483648
DIM AS ULONG ul = 4294967295
DIM AS LONGINT li = -9223372036854775807 - 1
DIM AS ULONGINT uli = 18446744073709551615ull
PRINT b; ub; sh; us; l; ul
PRINT li; uli
PRINT STR(b); " "; STR(ub); " "; STR(li); " "; STR(uli)
PRINT HEX(b); " "; HEX(ub); " "; HEX(sh); " "; HEX(us); " "; HEX(l); " "; HEX(ul); " "; HEX(li); " "; HEX(uli)
PRINT OCT(b); " "; OCT(sh); " "; OCT(l); " "; OCT(uli)
PRINT BIN(b); " "; BIN(us); " "; BIN(5); " "; BIN(0); " "; BIN(-1, 8); " "; BIN(255, 4)
PRINT HEX(255, 6); " "; HEX(-1, 3); " "; OCT(8, 5); " "; HEX(0); " "; HEX(&hDEADBEEFCAFEull)
PRINT VAL("&HFF"); VAL("&O17"); VAL("&B1011"); VAL("&hffffffff"); VAL("1e400"); VAL("-1e-400")
PRINT VALINT("2147483647"); VALINT("2147483648"); VALUINT("4294967295"); VALLNG("-9223372036854775808"); VALULNG("18446744073709551615")
PRINT VAL(""); VAL("abc"); VAL("  +3"); VAL("1,000"); VAL(".5."); VAL("1d3"); VAL("0x10")
PRINT CINT("12"); CLNG(" 42 "); CDBL("3.5e1")

DIM d AS DOUBLE
DIM vals(0 TO 15) AS DOUBLE = {0, -0.0, 1, -1, 0.1, 1/3, 2/3, 1e15, 1e16, 123456789012345678, 1e-5, 1.5e-7, 1.7976931348623157e308, 4.9e-324, 2.2250738585072014e-308, 100}
FOR i AS INTEGER = 0 TO 15
  d = vals(i)
  PRINT i; ":"; d; " ["; STR(d); "]"
NEXT
DIM sv(0 TO 7) AS SINGLE = {0.1, 1/3, 16777216, 16777217, 1e38, 3.4e38, 1e-38, 1e-45}
FOR i AS INTEGER = 0 TO 7
  PRINT sv(i);
NEXT
PRINT
PRINT 1e300 * 1e10; -1e300 * 1e10; 1e-320 / 1e10
DIM z AS DOUBLE = 0
PRINT 1 / z; -1 / z; SQR(-1) <> SQR(-1)

' rounding conversions: CINT and friends round half to even, FIX/INT truncate/floor
DIM rs(0 TO 9) AS DOUBLE = {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 2.4999, 2.5001, -3.7, 3.7}
FOR i AS INTEGER = 0 TO 9
  PRINT rs(i); CINT(rs(i)); CLNG(rs(i)); FIX(rs(i)); INT(rs(i)); CLNGINT(rs(i)); FRAC(rs(i))
NEXT
PRINT CUBYTE(300); CBYTE(200); CSHORT(40000); CUSHORT(-1); CULNG(-1); CULNGINT(-1)
PRINT CUINT(3000000000.0); CLNG(2147483647.4); CULNGINT(1.8e19)

' integer division and modulo signs
FOR a AS INTEGER = -7 TO 7 STEP 7
  FOR bb AS INTEGER = -3 TO 3 STEP 6
    PRINT a; "\"; bb; "="; a \ bb; "  mod"; a MOD bb; " |";
  NEXT
  PRINT
NEXT
PRINT 7.9 \ 2.1; -7.9 MOD 2.1; 2 ^ 10; 2 ^ -1; 0 ^ 0
PRINT &hFFFF + 1; -&h80000000; &o777; &b1111
PRINT 255 SHR 2; -256 SHR 4; 1 SHL 30; CLNGINT(1) SHL 40; 5 AND 3; 5 OR 3; 5 XOR 3; NOT 0; 5 EQV 3; 5 IMP 3
PRINT uli \ 3; uli MOD 10; uli SHR 60; li \ 2 + 1
