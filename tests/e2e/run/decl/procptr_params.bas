' Procedure-pointer types as fields and parameters; a declaration and its
' definition agree on them; null pointers are tested before a call.
type Handler
  cb as sub(byval code as integer)
  fn as function(byval x as double) as double
end type
function apply(byval f as function(byval x as double) as double, byval v as double) as double
  if f = 0 then return -1
  return f(v)
end function
dim h as Handler
print h.cb = 0; h.fn = 0; apply(h.fn, 2)
declare sub takes(byval cb as sub(byval code as integer))
sub takes(byval cb as sub(byval code as integer))
  if cb then cb(1) else print "none"
end sub
takes(h.cb)
