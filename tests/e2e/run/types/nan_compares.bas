' Every comparison with a NaN operand is false but <>, on either side and
' for both float types, and a NaN tested as a condition is non-zero.
dim z as double = 0
dim n as double = z / z
dim s as single = n
dim one as double = 1, sone as single = 1
print n = n; n <> n; n < n; n > n; n <= n; n >= n
print n = one; n <> one; n < one; n > one; n <= one; n >= one
print one = n; one <> n; one < n; one > n; one <= n; one >= n
print s = s; s <> s; s < sone; s > sone; s <= sone; s >= sone; sone <= s; sone >= s
if n then print "n is true" else print "n is false"
if s then print "s is true" else print "s is false"
if not (n = n) then print "n = n is false"
dim b as boolean = n < one
print b; cbool(n = n); cbool(n <> n)
dim i as long = 0
while n <= one and i < 3
  i += 1
wend
print i
' SGN of a NaN is -1 whatever its sign bit, as the runtime's SGN gives it;
' zeros of either sign give 0.
dim nz as double = -0.0
print sgn(n); sgn(-n); sgn(s); sgn(-s); sgn(nz); sgn(z); sgn(-one); sgn(sone)
dim sg as double = sgn(n)
print sg; sgn(n) = -1
