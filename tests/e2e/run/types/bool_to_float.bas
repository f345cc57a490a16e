' A boolean becomes a float as an integer does: TRUE is -1, FALSE 0, in a
' plain assignment as in an initialiser or an explicit conversion.
type pair
  s as single
  d as double
end type

sub setFloat(byref x as double, byval v as boolean)
  x = v
end sub

dim t as boolean = true
dim f as boolean = false
dim n as integer = 3
dim a as double
dim s as single
dim arr(1 to 2) as double
dim sarr(1 to 2) as single
dim p as pair
dim init as double = t
a = t
s = t
arr(1) = t
arr(2) = f
sarr(1) = t
sarr(2) = f
p.s = t
p.d = t
print a; s; arr(1); arr(2); sarr(1); sarr(2); p.s; p.d
print init; cdbl(t); csng(t); cdbl(f)
dim c as boolean = n > 2
a = c
s = (n < 2)
print a; s
setFloat(a, t)
print a
