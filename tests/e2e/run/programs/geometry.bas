' 2-D vectors with operators, shapes in a namespace with virtual methods,
' WITH blocks and a growable stack of shape pointers
type Vec2
  x as double
  y as double
  declare constructor()
  declare constructor(byval ax as double, byval ay as double)
  declare function length() as double
  declare operator cast() as string
end type
constructor Vec2()
end constructor
constructor Vec2(byval ax as double, byval ay as double)
  x = ax : y = ay
end constructor
function Vec2.length() as double
  return sqr(x * x + y * y)
end function
operator Vec2.cast() as string
  return "(" & x & ", " & y & ")"
end operator
operator + (byref a as Vec2, byref b as Vec2) as Vec2
  return Vec2(a.x + b.x, a.y + b.y)
end operator
operator * (byval k as double, byref v as Vec2) as Vec2
  return Vec2(k * v.x, k * v.y)
end operator
operator - (byref v as Vec2) as Vec2
  return Vec2(-v.x, -v.y)
end operator

namespace Geo
  type Shape extends object
    origin as Vec2
    tag as string
    declare virtual function area() as double
    declare virtual destructor()
  end type
  function Shape.area() as double
    return 0
  end function
  destructor Shape()
    print "  bye "; tag
  end destructor

  type Rect extends Shape
    w as double
    h as double
    declare function area() as double override
  end type
  function Rect.area() as double
    return w * h
  end function

  function makeRect(byref t as string, byval w as double, byval h as double) as Shape ptr
    dim r as Rect ptr = new Rect
    with *r
      .tag = t
      .w = w
      .h = h
      .origin = Vec2(w / 2, h / 2)
    end with
    return r
  end function
end namespace

dim a as Vec2 = Vec2(3, 4)
dim b as Vec2 = Vec2(1, -2)
print a + b, 2 * a, -b
print "len"; a.length(); (a + b).length() > 4
dim c as Vec2
c = a
c = c + 0.5 * b
print "c = "; c

dim stack() as Geo.Shape ptr
dim n as integer = 0
for i as integer = 1 to 3
  n += 1
  redim preserve stack(1 to n)
  stack(n) = Geo.makeRect("r" & i, i, i + 1)
next
n += 1
redim preserve stack(1 to n)
stack(n) = new Geo.Shape
stack(n)->tag = "plain"
dim sum as double
for i as integer = lbound(stack) to ubound(stack)
  print stack(i)->tag; ": area"; stack(i)->area(); " at "; stack(i)->origin
  sum += stack(i)->area()
next
print "total area"; sum; iif(sum > 15, " big", " small")
for i as integer = ubound(stack) to 1 step -1
  delete stack(i)
next
erase stack
print "bounds"; lbound(stack); ubound(stack)
