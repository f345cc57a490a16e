' -fpmode fast: sine and cosine of a SINGLE by the SSE approximation, and
' the reciprocal forms of 1 / x and 1 / SQR(x); printed to a precision
' the approximations keep.
dim as single x, s, c
dim i as integer
for i = -12 to 12
  x = i * 0.55
  s = sin(x)
  c = cos(x)
  print i; cint(s * 100); cint(c * 100)
next
const one as single = 1
dim y as single = 2
print cint(one / y * 1000); cint(one / sqr(y) * 1000)
dim d as double = 1.25
print cint(sin(d) * 1000); cint(cos(d) * 1000)
