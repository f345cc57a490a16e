' Member procedures defined outside their TYPE: constructors, the destructor,
' methods reaching fields with and without THIS, property getter and
' setter, a member self-operator and a global operator on the type.
type counter
  n as integer
  declare constructor()
  declare constructor(byval start as integer)
  declare destructor()
  declare sub bump(byval by as integer = 1)
  declare function value() as integer
  declare property twice() as integer
  declare property twice(byval v as integer)
  declare operator += (byval v as integer)
end type

constructor counter()
  n = 100
  print "ctor()"
end constructor

constructor counter(byval start as integer)
  n = start
  print "ctor("; start; ")"
end constructor

destructor counter()
  print "dtor"; n
end destructor

sub counter.bump(byval by as integer = 1)
  n += by
end sub

function counter.value() as integer
  return this.n
end function

property counter.twice() as integer
  return n * 2
end property

property counter.twice(byval v as integer)
  n = v \ 2
end property

operator counter.+= (byval v as integer)
  n += v
end operator

operator + (byref a as counter, byref b as counter) as integer
  return a.n + b.n
end operator

  dim c as counter
  dim d as counter = counter(5)
  c.bump
  c.bump 10
  print c.value(); d.value()
  c.twice = 40
  print c.n; c.twice
  d += 3
  print d.n
  print c + d
