' ABS and SGN take an unsigned operand as its signed twin, at every width,
' read from a variable or from a value just computed.
dim as ubyte ub = 255
dim as ushort us = 65535
dim as ulong ul = 4294967295
dim as uinteger ui = 0 - 1
dim as ulongint uq = 18446744073709551615ull
dim as ulongint top = 9223372036854775808ull
dim as long k = 0
print abs(ub); abs(us); abs(ul); abs(ui); abs(uq)
print abs(ub) = ub; abs(us) = us; abs(ul) = ul; abs(ui) = ui; abs(uq) = uq
print sgn(ub); sgn(us); sgn(ul); sgn(ui); sgn(uq); sgn(top)
print abs(ul - k); abs(ui + k); abs(uq - k); sgn(ul + k); sgn(top + k)
dim as longint q = sgn(top)
dim as single s = abs(ui)
print q; s; abs(top)
' SGN's value is signed: it compares and converts as such.
dim as byte b = -62
dim as long m = -3
dim as double d = sgn(top)
print sgn(uq) <= b; sgn(ui) < m; sgn(ul) < m; d; sgn(ui) + 0.5
