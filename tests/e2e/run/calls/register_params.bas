' __FASTCALL and __THISCALL procedures: register parameters survive the
' other arguments' code, nested calls included, and the stack stays right.
function f __fastcall (byval a as long, byval b as long, byval c as long) as long
  return a * 100 + b * 10 + c
end function
function g __thiscall (byval a as long, byval b as long) as long
  return a - b
end function
type T
  v as long
  declare function get(byval k as long) as long
end type
function T.get(byval k as long) as long
  return v + k
end function
dim x as T
x.v = 40
print f(1, 2, 3); x.get(2); g(10, 3)
print f(f(1, 0, 0), g(f(0, 0, 7), 2), x.get(-40)); "|"; f(9, 8, 7)
dim i as long
for i = 1 to 3
  print f(i, i, i);
next
print
