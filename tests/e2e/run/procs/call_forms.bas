' Calls as statements with and without parentheses, a FUNCTION called as a
' statement (its result dropped), and a FUNCTION without arguments in an
' expression with and without parentheses.
function f(byval n as integer) as integer
  print "f"; n
  f = n
end function
sub s()
  print "s"
end sub
f 3
f(4)
s()
s
function g() as string
  g = "g"
end function
print g; g()
