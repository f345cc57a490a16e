' The negation of an unsigned value is its signed twin: it compares, divides,
' takes MOD and shifts as a signed number.
dim w as uinteger = 8292, v as uinteger = 7, n as long = -20
print (-w) < 0; (-w) \ 3; (-w) mod 5; (-w) shr 1; n mod (-v)
dim q as ulongint = 16
print (-q) shr 4; (-q) < 0; (-q) \ 3
dim ul as ulong = 5
print (-ul) < 0; (-ul) \ 2; (-ul) shr 1
' A BYTE against the negation of a ULONGINT compares as signed numbers.
dim b1 as byte = -3, q0 as ulongint = 2
print b1 < -q0; b1 > -q0; -q0 < b1
