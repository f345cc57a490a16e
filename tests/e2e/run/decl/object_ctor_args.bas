' Objects built from constructor calls with several arguments, from a single
' value, through VAR and as a static local; destroyed in reverse order.
type P
  x as integer
  y as integer
  declare constructor(byval a as integer, byval b as integer = 9)
  declare destructor()
end type
constructor P(byval a as integer, byval b as integer = 9)
  x = a: y = b
  print "ctor"; a; b
end constructor
destructor P()
  print "dtor"; x; y
end destructor
dim shared g as P = P(1, 2)
sub s()
  dim a as P = P(3, 4)
  dim b as P = 5
  var c = P(6, 7)
  static d as P = P(8)
  print a.x + b.y + c.y + d.y
end sub
s()
