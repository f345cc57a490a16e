' STATIC arrays and strings of a procedure keep their contents between
' calls; a dynamic local array is made afresh on each call.
function hist(byval n as integer) as string
  static seen(1 to 5) as integer
  static log_ as string
  seen(n) += 1
  log_ = log_ & n
  hist = log_ & ":" & seen(n)
end function
print hist(1); " "; hist(2); " "; hist(1)
sub dynLocal(byval n as integer)
  dim a() as integer
  redim a(1 to n)
  a(n) = n * 10
  print a(n); ubound(a)
end sub
dynLocal 3
dynLocal 5
