' Constructors made by the compiler call a constructor whose parameters all
' have defaults with those defaults: the base of a derived type, a field,
' the elements of an array field.
type Shape
  declare constructor(byval n as integer = 7, byref tag as string = "shape")
  value as integer
  label as string
end type
constructor Shape(byval n as integer = 7, byref tag as string = "shape")
  value = n
  label = tag
  print "Shape"; n; " "; tag
end constructor

type Square extends Shape
  side as integer = 3
end type

type Cube extends Square
  depth as double = 1.5
end type

type Holder
  one as Shape
  many(1 to 2) as Shape
end type

dim s as Square
print s.value; s.side; " "; s.label
dim c as Cube
print c.value; c.side; c.depth
dim h as Holder
print h.one.value; h.many(2).value; " "; h.many(1).label
