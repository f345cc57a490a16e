' QB numbers: default types, suffixes, PRINT spacing, STR$, HEX$, OCT$,
' integer overflow edges in 16-bit INTEGER, CINT/CLNG rounding, FIX/INT
DEFINT I-N
DEFDBL D
a = 1 / 3: d = 1 / 3: i = 32767: l& = 2147483647
PRINT a; d; i; l&
PRINT 1E+20; 1D+20; 1.5E-7; 123456789; 1234567!; 12345678!
PRINT STR$(a); STR$(-d); STR$(i); HEX$(i); HEX$(-1); OCT$(8); HEX$(l&)
n = -32768
PRINT n; n \ 2; n MOD 7; -n \ 2; ABS(n + 1)
PRINT CINT(1.5); CINT(2.5); CINT(-1.5); CLNG(1e6 + .5); FIX(-2.7); INT(-2.7); INT(2.7)
PRINT 7 \ 2; 7 MOD 3; -7 MOD 3; 2 ^ 10; 2 ^ -1; (-8) ^ (1 / 3) <> 0
x! = 0.1: y# = 0.1
PRINT x! = y#; CDBL(x!); x! * 3; y# * 3
PRINT SGN(-4); SGN(0); SGN(9.5); SQR(2); ATN(1) * 4; EXP(1); LOG(10)
PRINT LEN(STR$(1)); LEN(STR$(-1)); VAL("  -1.5E2x"); VAL("&HFF"); VAL("&O77")
FOR k = 1 TO 3: PRINT k;: NEXT: PRINT
PRINT "a"; TAB(10); "b"; SPC(3); "c"
PRINT USING "###.##"; 3.14159; -2.5; 999.999
PRINT USING "+#.##^^^^"; 12345.678
PRINT USING "$$###.##"; 12.5; 1234.5
PRINT USING "#,###"; 1234567
PRINT USING "!"; "hello"
PRINT USING "&-&"; "ab"; "cd"
