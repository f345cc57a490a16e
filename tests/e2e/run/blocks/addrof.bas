' Address-of operators: @, VARPTR, STRPTR, SADD and PROCPTR.
dim n as integer = 5
dim p as integer ptr = @n
*p = 9
print n
dim q as integer ptr = varptr(n)
*q += 1
print n; *p

dim arr(4) as integer
for i as integer = 0 to 4
  arr(i) = i * 10
next
dim pa as integer ptr
pa = @arr(2)
print *pa; pa[1]; *(pa - 2)

type pair
  a as integer
  b as integer
end type
dim pr as pair
dim pb as integer ptr = @pr.b
*pb = 33
print pr.b; varptr(pr.b) = pb

dim s as string = "hello"
dim z as zstring ptr = strptr(s)
print *z; " "; chr(z[0][0])
print chr(strptr(s)[0][1]); chr(sadd(s)[0][4])
dim fixed as zstring * 8 = "fixed"
dim zf as zstring ptr = strptr(fixed)
print *zf
dim empty as string
print strptr(empty) = 0

sub greet(who as string)
  print "hi "; who
end sub
function twice(a as integer) as integer
  return a * 2
end function
dim fs as sub(w as string) = procptr(greet)
fs("proc")
dim fs2 as sub(w as string) = @greet
fs2("at")
dim ff as function(a as integer) as integer = procptr(twice)
print ff(21); procptr(twice)(4)
dim fa as function(a as integer) as integer = @twice()
print ff = fa

' STRPTR of a wide string is a WSTRING PTR.
dim w as wstring * 10 = "wide"
dim wp as wstring ptr = strptr(w)
print *wp; len(*wp); wp[0][1] = asc("i")

' A type's own @ operator is called for @ of its objects.
type cell
  v as integer
  declare operator @() as integer ptr
end type
operator cell.@() as integer ptr
  print "cell @"
  return @this.v
end operator
dim c as cell
c.v = 4
dim cp as integer ptr = @c
*cp += 1
print c.v
