' Values just computed stored straight into memory of another class:
' floats from integers, booleans and 64-bit integers, integers of every
' width from floats, and booleans to and from floats and 64-bit integers.
dim as double z = 0, d = 1234.5678, e = -2.5, nan = z / z
dim as single s = 3.75
dim as boolean t = true, f = false
dim as long n = -70000
dim as ulong u = &hF0000000
dim as byte sb = -5
dim as ubyte ub = 250
dim as short ss = -1234
dim as ushort us = 65000
dim as longint q = -123456789012, q0 = 0, qh = &h100000000ll
dim as ulongint uq = &hF000000000000001ull
dim as double arr(3)
dim as single sarr(3)
dim as long la(3)
dim as byte ba(3)
dim as ubyte uba(3)
dim as short sa(3)
dim as ushort usa(3)
dim as ulong ula(3)
dim as longint qa(3)
dim as boolean bo(3)
dim as integer k = 1

' floats from integers, booleans and 64-bit integers
arr(k) = n + 1 : sarr(k) = u + 0 : print arr(1); sarr(1)
arr(k) = t : sarr(k + 1) = f : arr(k + 2) = not f : print arr(1); sarr(2); arr(3)
arr(k) = q * 2 : sarr(k) = uq + 0 : arr(k + 1) = sb * 3 : sarr(k + 1) = ub + 1 : print arr(1); sarr(1); arr(2); sarr(2)
arr(k) = ss - 1 : sarr(k) = us + 1 : print arr(1); sarr(1)

' integers of every width from floats
la(k) = d * 2 : ba(k) = e * 3 : uba(k) = s * 10 : sa(k) = e * 100 : usa(k) = s * 1000 : ula(k) = d * 1000000
print la(1); ba(1); uba(1); sa(1); usa(1); ula(1)
la(k) = s * 3 : ba(k) = s + 1 : uba(k) = d / 10 : sa(k) = s * s : usa(k) = d * 2 : ula(k) = s * 1e6
print la(1); ba(1); uba(1); sa(1); usa(1); ula(1)
qa(k) = d * 1e6 : qa(k + 1) = e * 3 : print qa(1); qa(2)

' booleans and 64-bit integers
dim as longint c1 = t, c2 = f, c3 = (n > 0), c4 = not f
print c1; c2; c3; c4
dim as boolean b1 = q, b2 = q0, b3 = qh, b4 = q * 0, b5 = qh + 1
print b1; b2; b3; b4; b5; cbool(q * 2); cbool(q - q); clngint(t); clngint(f)

' booleans and floats (a NaN is true)
dim as boolean g1 = d, g2 = z, g3 = nan, g4 = d * 0, g5 = e + 2.5, g6 = s * 2
print g1; g2; g3; g4; g5; g6
bo(k) = d * 2 : bo(k + 1) = z * 3 : bo(k + 2) = nan + 1 : print bo(1); bo(2); bo(3)
print cbool(d * 2); cbool(z + 0); cbool(-z); cdbl(t) * 2
