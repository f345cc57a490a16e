' Conversions at the edges and the rounding functions, which SSE mode
' computes in xmm registers.
dim as single s
dim as double d, z
dim as ushort us
dim as uinteger ui
dim as long i
dim as ulongint ul
dim as byte b

s = 40000.7 : us = s
print us

ui = 4294967295
s = ui : d = ui
print s; d
ul = 18446744073709551615ull
d = ul : s = ul
print d; s
d = 9223372036854775808ull : ul = d
print ul
i = -7 : b = -3 : us = 65535
s = i : d = b : z = us
print s; d; z
s = 1.5 : i = s : print i;
s = 2.5 : i = s : print i;
d = -2.5 : i = d : print i

dim vals(0 to 4) as double = {2.5, -2.5, 3.5, -3.5, 0.75}
dim k as integer
for k = 0 to 4
  d = vals(k) : s = d
  print int(d); fix(d); frac(d); int(s); fix(s); frac(s); clng(d); clng(s); sgn(d); sgn(s); abs(d); -s
next
d = -1e20 : s = 3e10
print int(d); fix(d); int(s); fix(s); sgn(-0.0)

