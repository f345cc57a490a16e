' Arrays of a type with methods, declared with empty parentheses and with
' bounds, locally and globally: one descriptor type per dimension count.
type T
  x as integer
  declare sub m(byval o as T)
end type
sub T.m(byval o as T)
  x = o.x
end sub
sub s()
  dim a() as T
  redim a(2)
  dim b(1) as T
  dim c() as T
  redim c(1)
  a(1).x = 3
  b(0).m(a(1))
  print b(0).x
end sub
s()
dim g() as T
redim g(3)
print ubound(g)
