' a global unary operator on a user-defined type is called for -x and NOT x
type V
  x as integer
end type
operator - (byref a as V) as V
  dim r as V
  r.x = -a.x
  return r
end operator
operator not (byref a as V) as integer
  return a.x = 0
end operator
dim a as V
a.x = 7
dim b as V = -a
print b.x; (-b).x; not a; not (b.x = -7)
