' types and enums may be named like built-in keywords
type Point
  x as integer
  y as integer
end type
enum Color
  red, green, blue
end enum
dim p as Point
p.x = 4: p.y = -2
dim c as Color = blue
print p.x; p.y; c
