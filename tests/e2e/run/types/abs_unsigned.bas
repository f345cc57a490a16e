' ABS keeps an unsigned operand's type under every back end (even where it
' becomes a runtime call), so what follows it stays unsigned arithmetic.
dim as uinteger u = 7
dim as ulongint q = 9
print abs(u) - 10 > 0; abs(q) - 10 > 0; abs(u) <= -5; abs(q) < 1 - 2
select case abs(u)
case is <= -5
  print "unsigned"
case else
  print "signed"
end select
dim as integer i = -7
print abs(i) - 10; abs(i) - 10 > 0
