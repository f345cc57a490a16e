' Field lists and brace lists nested through types and arrays, typed CONST,
' enums as types, REDIM PRESERVE of an array of a type.
type Pt
  x as integer
  y as integer
end type
type Poly
  n as integer
  pts(1 to 3) as Pt
end type
enum Hue
  red = 1, green, blue
end enum
const K as double = 2.5, NAME_ = "poly"
sub show(p as Poly)
  dim i as integer
  for i = 1 to p.n
    print p.pts(i).x; p.pts(i).y;
  next
  print
end sub
dim shared tri as Poly = (3, {(1, 2), (3, 4), (5, 6)})
dim here as Poly = (2, {(7, 8), (9, 10)})
show(tri)
show(here)
dim c as Hue = green
print c; blue; K * 2; " "; NAME_
dim m(1 to 2, 0 to 1) as Pt = {{(1, 1), (1, 2)}, {(2, 1), (2, 2)}}
print m(2, 1).x; m(2, 1).y
redim d(1 to 2) as Pt
d(2).y = 5
redim preserve d(1 to 4)
print d(2).y; ubound(d)
