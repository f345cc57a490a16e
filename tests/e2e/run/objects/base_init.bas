' BASE() at the top of a constructor builds the base part: through a base
' constructor with arguments, or from an initialiser list for a plain base
type B
  x as integer
  declare constructor(byval v as integer = 0)
  declare destructor()
end type
constructor B(byval v as integer = 0)
  x = v
  print "B("; v; ")"
end constructor
destructor B()
  print "~B"; x
end destructor
type D extends B
  y as integer
  declare constructor()
  declare constructor(byval v as integer)
end type
constructor D()
  base(1)
  y = 10
end constructor
constructor D(byval v as integer)
  base(v * 2)
  y = v
end constructor
type P
  a as integer
  b as integer
end type
type Q extends P
  c as integer
  declare constructor()
end type
constructor Q()
  base(7, 8)
  c = 3
end constructor
scope
  dim d1 as D
  print d1.x; d1.y
  dim d2 as D = D(5)
  print d2.x; d2.y
  dim q1 as Q
  print q1.a; q1.b; q1.c
end scope
