' Signed and unsigned 64-bit operands compare as the promoted type, the same
' under every back end; the negation of an unsigned value is signed.
dim b1 as byte = -3, q0 as ulongint = 2, li as longint = -9
dim uq as ulongint = 18446744073709551615ull, sh as short = -1, us as ushort = 65535
print b1 < -q0; b1 < q0; b1 > q0; li < q0; q0 > li; sh < us; sh < uq; b1 = uq
print -q0 < b1; -q0 = -2; (-q0) < 0; uq > li; li <> uq; b1 <= q0; b1 >= q0
if b1 < q0 then print "lt" else print "ge"
if b1 < -q0 then print "lt" else print "ge"
