' initialisers may index arrays and array fields
dim shared arr(3) as integer = {1, 2, 3, 4}
dim x as integer = arr(2)
static y as integer ptr = @arr(3)
dim pair(1) as integer = {arr(0) * 10, arr(1) * 10}
type T
  v(2) as integer
end type
dim t1 as T
t1.v(1) = 7
dim z as integer = t1.v(1)
sub s()
  dim w as integer = arr(1) + 10
  print w
end sub
print x; *y; z; pair(0); pair(1)
s
