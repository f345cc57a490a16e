' Division, remainder, variable shifts, EQV, IMP, ABS and SGN of values
' just computed, while other values stay live around them, and 64-bit
' products in place and from computed values.
dim as long a = -7003, b = 10, c = 37, z = 0
dim as ulong u = &hFFFFFFF0, v = 7
dim as byte sb = -100
dim as ubyte ub = 200
dim as short ss = -30000
dim as ushort us = 60000
dim as longint q = -123456789012, r = 987654321
dim as ulongint uq = &hF000000000000001ull

' Every operand live afterwards, so the registers division and shifts
' need hold other values.
dim as long p1 = a \ b, p2 = a mod b, p3 = (a + c) \ (b - 3), p4 = (a * 3) mod (c + 1)
print p1; p2; p3; p4; a; b; c
print u \ v; u mod v; (u + v) \ (v + 1); ub \ 7; ub mod 7; sb \ 7; sb mod 7
print ss \ 7; ss mod 7; us \ 7; us mod 7; z \ b; z mod c
dim as byte sq = sb \ (b - 11)
dim as ubyte uq8 = ub \ 3
print sq; uq8; a \ 1; a mod 1; a \ -1

' Shifts by a count that is not a constant.
for n as long = 0 to 31 step 7
  dim as long s1 = a shl n, s2 = a shr n
  dim as ulong s3 = u shr n, s4 = u shl n
  dim as byte s5 = sb shl (n mod 8)
  dim as ubyte s6 = ub shr (n mod 8)
  print s1; s2; s3; s4; s5; s6
  print (q shl (n * 2)); (q shr (n * 2)); (uq shr (n * 2)); (r shl (n + 20)); (q shr (n + 24))
next

' EQV and IMP.
dim as boolean t = true, f = false
print a eqv b; a imp b; (a + 1) eqv (b * 2); (a - 1) imp c
print q eqv r; q imp r; (q + 1) eqv (r * 2); (r - 1) imp q
print t eqv f; t imp f; f imp t; (a > b) eqv (b > a); (a < b) imp (c < b)

' ABS and SGN of computed values, at every width.
print abs(a * 3); abs(b - c); sgn(a * 3); sgn(b - b); sgn(c + 1)
print abs(sb + 1); abs(ss - 1); sgn(sb + 1); sgn(ub + 0); sgn(ss * 0)
print abs(q * 2); abs(r - q); sgn(q * 2); sgn(r - r); sgn(r + 1); sgn(q shr 40)
dim as longint low = 5, high = &h100000000ll
print sgn(low - 4); sgn(high - 1); sgn(0 - high); abs(0 - high)

' 64-bit products.
dim as longint f64 = 1
for i as long = 1 to 20
  f64 = f64 * i
next
dim as longint m1 = q * r, m2 = (q + 1) * (r - 1), m3 = q * 3, m4 = (q * q) * r
print f64; m1; m2; m3; m4; uq * uq; uq * 3

' Division by constants at the ends of the range.
dim as long big = -2147483647 - 1, top = 2147483647, half = -1073741825
print big \ 3; big mod 3; big \ 2147483647; top \ 7; top mod 7; half \ 1000; half mod 1000
print (big + 1) \ 641; (top - 1) mod 641; half \ 65536; half mod 65536; top \ 2; big \ 2
