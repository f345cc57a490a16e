' Float values in registers across operations: expressions deeper than
' the seven xmm registers, values live across calls, a double-returning
' call inside arithmetic, POW and the x87 functions of computed values,
' single and double mixed, and integer operands.
function half(byval x as double) as double
  return x / 2
end function

function third(byval x as single) as single
  return x / 3
end function

dim as double a(1 to 16)
dim as long i, k = 3
for i = 1 to 16
  a(i) = i * 0.75 - 5
next

' Eight products live at once.
dim as double d
d = (a(1) * a(2) + a(3) * a(4)) * (a(5) * a(6) - a(7) * a(8)) _
    - (a(9) * a(10) + a(11) * a(12)) * (a(13) * a(14) - a(15) * a(16))
print d

' Values live across calls, a call result in the middle of arithmetic.
dim as double x = a(3), y = a(11)
d = x * y + half(x - y) * (x + y) - half(half(y)) / x
print d

' The x87 functions on computed values.
d = (x * x) ^ 1.5 + sin(x + y) * cos(x * 0.5) - (-2.0) ^ 3
print d
print tan(x / 4) + atn(y) - exp(x / 10) + log(y * y)

' Single and double mixed, integer operands on either side.
dim as single s = 1.25, t = -0.375
dim as single u
u = s * t + k * s - t / k + third(s * s)
print u
d = s * x + t * y - k * (s + y) + u
print d

' Negation, ABS, SGN, FLOOR, FIX, FRAC and SQR of register values.
d = -(x * y) + abs(x - y) + sgn(x + y) * int(y / 3) + fix(x * 1.3) - frac(y * 1.7) + sqr(y * y + 1)
print d
u = -(s * t) + abs(t - s) + sgn(t) * int(s * 3.3) + fix(t * 7) + frac(s * 2.2) + sqr(s * s)
print u

' Compares of register values, as values and as branches.
dim as long c
c = (x * y > x + y) + (s * t < s) * 2 + (x * 2 = x + x) * 4
print c
if x * y > half(y) then print "gt" else print "le"
if s + t <= t * 2 then print "le" else print "gt"

' Conversions to integer from register values.
dim as long n = (x * y) + 0.5, m = s * 10
print n; m; cint(x * y - 0.3)
