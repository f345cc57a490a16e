' Objects in declarations: default construction of every element, the
' constructor chosen by the initialiser, and destruction at scope end, at
' program end (shared) and at exit (static locals, constructed once).
type T
  x as integer
  declare constructor()
  declare constructor(byval v as integer)
  declare destructor()
end type

constructor T()
  x = 7
  print "ctor"; x
end constructor

constructor T(byval v as integer)
  x = v
  print "ctor"; v
end constructor

destructor T()
  print "dtor"; x
end destructor

sub locals()
  dim a as T
  dim b as T = 3
  dim arr(1 to 2) as T
  arr(2).x = 8
  print a.x; b.x; arr(1).x; arr(2).x
  var c = b
  c.x = 4
end sub

sub counter()
  static s as T = 10
  s.x += 1
  print "s"; s.x
end sub

dim shared g as T = 5
print "main"
locals()
counter()
counter()
print "end"; g.x
