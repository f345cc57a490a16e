type A
  x as integer
  declare constructor()
end type
constructor A()
  base(1)
end constructor
type B extends A
  declare constructor()
end type
constructor B()
  print "first"
  base()
end constructor
sub s()
  base(2)
end sub
