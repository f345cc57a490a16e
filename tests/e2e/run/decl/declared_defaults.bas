' A prototype without parameter names gives the defaults that calls before the
' definition use.
declare sub f(byval as integer = 5, byref as string = "d")
f()
f(2, "e")
sub f(byval x as integer = 5, s as string = "d")
  print x; s
end sub
