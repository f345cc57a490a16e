' virtual and abstract methods dispatch through the virtual table; IS tests
' the run-time type against the type and its bases
type Shape extends object
  declare abstract function area() as double
  declare virtual function name() as string
end type
function Shape.name() as string
  return "shape"
end function

type Square extends Shape
  side as double
  declare function area() as double override
  declare function name() as string override
end type
function Square.area() as double
  return side * side
end function
function Square.name() as string
  return "square"
end function

type Disc extends Shape
  r as double
  declare function area() as double override
end type
function Disc.area() as double
  return 3 * r * r
end function

dim sq as Square
sq.side = 3
dim c as Disc
c.r = 2
dim shapes(1 to 2) as Shape ptr
shapes(1) = @sq
shapes(2) = @c
for i as integer = 1 to 2
  print shapes(i)->name(); shapes(i)->area()
  print *shapes(i) is Square, *shapes(i) is Disc
next
dim copy as Square = sq
print copy.name(); copy.area()
