' Right-nested floating-point expressions whose left operands are results
' of their own: more live values than the x87 stack holds, a call that
' returns a double at the bottom, negation, ABS and integer operands.
function half(byval x as double) as double
  return x / 2
end function

dim as double a(1 to 20)
dim as long i, k(1 to 4)
for i = 1 to 20
  a(i) = i * 1.5 - 4
next
for i = 1 to 4
  k(i) = i * 3 - 7
next

dim as double d
d = a(1) * a(2) + (a(3) * a(4) - (a(5) * a(6) + (a(7) * a(8) - (a(9) * a(10) + (a(11) * a(12) _
    - (a(13) * a(14) + (a(15) * a(16) - (a(17) * a(18) + (a(19) * a(20) - k(1) * a(1))))))))))
print d

' The call at the bottom: every live stack value waits in memory.
d = a(2) * a(3) - (a(4) * a(5) + (a(6) * a(7) - (a(8) * a(9) + (a(10) * a(11) - (a(12) * a(13) _
    + half(a(14) * a(15) - half(a(16))))))))
print d

' Operands used twice, negated and ABS inside, integers converted on the way.
dim as double x = a(3), y = a(7)
d = (x + y) * (x - y) / (-(x * y) + abs(x - y * k(2)) + 0.25) - (k(3) + x) * (k(4) - y) + x * x
print d

dim as single s(1 to 3) = {1.25, -2.5, 0.75}
dim as single t
t = s(1) * s(2) - (s(2) * s(3) + (s(3) * s(1) - (s(1) + s(2)) * (s(2) - s(3))))
print t
