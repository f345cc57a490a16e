' Arrays of objects: brace lists construct the elements they name and
' default-construct the rest; a field object is built with its holder; a
' static array is built once and destroyed at exit. Two arrays of one
' element type share one descriptor type.
type T
  x as integer
  declare constructor()
  declare constructor(byval v as integer)
  declare destructor()
end type

constructor T()
  x = 7
  print "ctor"; x
end constructor

constructor T(byval v as integer)
  x = v
  print "ctor"; v
end constructor

destructor T()
  print "dtor"; x
end destructor

type Holder
  t as T
  n as integer = 4
end type

sub s(byval pass as integer)
  print "pass"; pass
  dim arr(1 to 3) as T = {1, 2}
  print arr(1).x; arr(2).x; arr(3).x
  dim h as Holder
  print h.t.x; h.n
  static kept(1) as T
  kept(pass - 1).x += pass
  print kept(0).x; kept(1).x
end sub

s(1)
s(2)
print "end"
