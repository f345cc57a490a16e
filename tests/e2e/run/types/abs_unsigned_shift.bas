' ABS of an unsigned operand keeps its unsigned type in what follows it.
dim u as uinteger = 1
dim ul as ulong = 3
dim n as long = 31
print cdbl(abs(u) shl n); cdbl(abs(ul) shl 30); abs(u) shl n > 0
dim uq as ulongint = 1
print cdbl(abs(uq) shl 63); abs(uq) shl 63 > 0
