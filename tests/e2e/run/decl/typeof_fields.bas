' TYPEOF of a type's field gives the field's type, length included.
type Inner
  v as ubyte
end type
type T
  a as short
  s as zstring * 6
  i as Inner
end type
dim x as typeof(T.a) = -3
dim z as typeof(T.s) = "abcdefgh"
dim b as typeof(T.i.v) = 255
b += 1
print x; " "; z; b
