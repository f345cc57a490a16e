' EXIT leaves constructors, destructors, properties and operators early;
' PROPERTY = and OPERATOR = set their results.
type t
  n as integer
  declare constructor(byval v as integer)
  declare destructor()
  declare property p() as integer
  declare operator cast() as integer
end type
constructor t(byval v as integer)
  n = v
  if v < 0 then n = 0: exit constructor
  n = v * 2
end constructor
destructor t()
  if n = 0 then exit destructor
  print "dtor"; n
end destructor
property t.p() as integer
  property = 1
  if n > 5 then exit property
  property = 2
end property
operator t.cast() as integer
  operator = n
  exit operator
end operator
dim a as t = t(-1)
dim b as t = t(4)
print a.n; b.n; a.p; b.p
