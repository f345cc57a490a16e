' a method called by its bare name inside other members acts on the same instance
type T
  v as double
  declare sub add(byval a as double)
  declare sub add2(byval a as double)
  declare operator += (byval a as double)
end type
sub T.add(byval a as double)
  v += a
end sub
sub T.add2(byval a as double)
  add(a)
  this.add(a)
end sub
operator T.+= (byval a as double)
  this.add(a)
end operator
dim x as T
x.add2(1)
x += 5
print x.v
