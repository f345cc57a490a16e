' Conversions between floats and integers of every width, float functions
' and float arguments, of values just computed while others stay live.
function mix(byval x as double, byval s as single, byval y as double) as double
  return x * 2 + s - y
end function

dim as double d = 1234.5678, e = -2.5, h = 0.5
dim as single s = 3.75
dim as long n = -70000
dim as ulong u = &hF0000000
dim as byte sb = -5
dim as ubyte ub = 250
dim as short ss = -1234
dim as ushort us = 65000
dim as boolean t = true, f = false

' float to integer, into registers and into memory
dim as long l1 = d * 2, l2 = e * 3, l3 = s + h
dim as ulong u1 = d * 1000000
dim as short s1 = e * 100
dim as ubyte b1 = s * 10
dim as integer i1 = d / 7
print l1; l2; l3; u1; s1; b1; i1; clng(e); cint(e + 1); clng(s * s)
l1 = d + e
u1 = s * 1000
s1 = d
print l1; u1; s1

' integer to float
dim as double d1 = n + 1, d2 = u + 0, d3 = sb * 2, d4 = ub + 1, d5 = ss - 1, d6 = us + 1
print d1; d2; d3; d4; d5; d6
print cdbl(n) / 4; cdbl(u) / 2; csng(sb) / 2; cdbl(ub) * h; cdbl(t) * 3; cdbl(f) + 1; csng(t)

' float functions
' (each value printed as it comes: the x87 keeps more digits within an
' expression than the other back ends)
print sin(d * 2); cos(e - h); tan(h * 2); atn(d + e); log(d * 3); exp(h * 4); sqr(d + 1)
print asin(h * h); acos(h - 1); sin(s * 2); exp(s - 1); log(s + 1); sqr(s * 3); csng(d / 3)

' float arguments
print mix(d, s, e); mix(d + e, s * 2, d * e); mix(1.5, 2.5, -0.25); mix(sin(h), s, cdbl(n))

' 64-bit integers and floats, ATAN2
dim as longint q = -123456789012, p = 9007199254740993
dim as ulongint uq = &hF000000000000001ull, um = 12345
dim as double w = -98765.4321e6, x = 1.5, y = -2.25
dim as double a1 = q * 2, a2 = uq + 0, a3 = um * 3
dim as longint c1 = w * 3, c2 = x * y * 1e12
print a1; a2; a3; cdbl(q) / 3; cdbl(uq) / 2; csng(p)
print c1; c2; clngint(w); clngint(x + y)
print atan2(x, y); atan2(x * 2, 3.0); atan2(y, y); atan2(w, x); atan2(x, w)

' INT, FIX, FRAC and SGN of values just computed; a zero result keeps
' the sign the rules give it
dim as single r1 = int(s * 3), r2 = fix(-s * 3), r3 = frac(s * 2 + h), r4 = sgn(s - 4)
print int(d * 2); fix(e * 3); frac(e * 3); int(e * h); sgn(e * h); sgn(d - d); sgn(d + 1)
print r1; r2; r3; r4; int(s / 4); fix(-s / 4); frac(s * 4); sgn(s * 0)
print int(e * 0); fix(e * 0); frac(e * 0); fix(h - 1); int(w / 1e6); fix(w / 1e6); sgn(x - y)

' exchanges of floats, through the machine stack
dim as double sw1 = 1.25, sw2 = -3.5, da(2) = {0.5, 7.75, -1e300}
dim as single sw3 = 2, sw4 = 0.5, sa(2) = {1.5, -2.5, 3.25}
dim as integer k = 1
swap sw1, sw2 : swap sw3, sw4 : swap da(k), da(k + 1) : swap sa(0), sa(k)
print sw1; sw2; sw3; sw4; da(0); da(1); da(2); sa(0); sa(1); sa(2)
