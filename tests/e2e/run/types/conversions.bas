' Stores wrap to the target's width; floats become integers rounding half to
' even; \ and MOD round float operands first; SINGLE shows 7 digits
DIM b AS BYTE = 100
b = b + 100
DIM ub AS UBYTE = 250
ub = ub + 10
DIM us AS USHORT = 0
us = us - 1
DIM sh AS SHORT = 32767
sh = sh + 1
PRINT b; ub; us; sh
DIM i AS INTEGER
i = 2.5: PRINT i;
i = 3.5: PRINT i;
i = -2.5: PRINT i;
i = 2.6: PRINT i
PRINT 7.5 \ 2; 7.5 MOD 2; 9 \ 2.5
DIM s AS SINGLE = 1e20
DIM d AS DOUBLE = 1e20
PRINT s; d
s = 123456789
PRINT s
d = 1 / 3
s = d
PRINT s; d
PRINT -0.5; .5
DIM l AS LONG = 2147483647
l = l + 1
PRINT l
DIM ul AS ULONG = 0
ul = ul - 1
PRINT ul
PRINT 5 = 5.0; 1 < 2 AND 3 > 2
