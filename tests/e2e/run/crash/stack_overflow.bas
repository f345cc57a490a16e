' Killed by a stack overflow, with error checking on: the handler runs on a
' stack of its own, so the printed lines and the message still come out.
function deeper(byval n as integer) as integer
  dim pad(63) as integer
  pad(n and 63) = n
  if n < 0 then return 0
  return deeper(n + 1) + pad(0)
end function
print "one"
print "two"
print "three"
print deeper(0)
