' NEW and DELETE run constructors and destructors: one object, arrays
' (destroyed last element first), and objects of a SCOPE.
type counter
  value as integer
  declare constructor()
  declare constructor(v as integer)
  declare destructor()
end type
constructor counter()
  value = 1
  print "ctor"; value
end constructor
constructor counter(v as integer)
  value = v
  print "ctor"; value
end constructor
destructor counter()
  print "dtor"; value
end destructor

type onlyargs
  n as integer
  declare constructor(v as integer)
end type
constructor onlyargs(v as integer)
  n = v
end constructor

dim pc as counter ptr = new counter(5)
print pc->value
delete pc
dim pd as counter ptr = new counter
delete pd
dim pa as counter ptr = new counter[3]
pa[1].value = 20
pa[2].value = 30
print pa[0].value; pa[1].value
delete[] pa
dim po as onlyargs ptr = new onlyargs(9)
print po->n
delete po
scope
  dim c as counter = counter(7)
  print "in scope"
end scope
print "after scope"

' WITH over a call result keeps the object until END WITH.
function make(v as integer) as counter
  return counter(v)
end function
with make(40)
  print "inside"; .value
  .value = 41
end with
print "after with"
