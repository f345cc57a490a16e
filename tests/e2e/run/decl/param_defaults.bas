' Parameter defaults of every kind: numbers, strings, a field list for a plain
' type, constructor calls for BYVAL and BYREF objects; any may be left out.
type P
  x as integer
  y as integer
end type
type Q
  v as integer
  declare constructor(byval a as integer)
end type
constructor Q(byval a as integer)
  v = a
end constructor
sub f(byval n as integer = 3, s as string = "def", byval d as double = 1.5, byval p as P = (4, 5))
  print n; " "; s; d; p.x; p.y
end sub
sub g(byval a as Q = Q(8), byref r as Q = Q(9))
  print a.v; r.v
end sub
f()
f(1, "x")
dim t as P = (7, 8)
f(2, , , t)
g()
dim z as Q = 2
g(z, z)
