' The graphics statements' operand errors, each at its own line
type NoCast
  as integer x
end type
function badBlend(byval s as ulong, byval d as ulong, byval p as any ptr) as long
  return s
end function
function goodBlend(byval s as ulong, byval d as ulong, byval p as any ptr) as ulong
  return s xor d
end function
dim as NoCast plain
dim as integer arr(9)
dim shades(3) as const integer = {1, 2, 3, 4}
dim as any ptr img
line (0, 0) (10, 10) , 15
circle (5, 5), 3, 1, , , , X
put (0, 0), img, FOO
draw arr
put (0, 0), plain
get (0, 0)-(1, 1), shades
put (0, 0), shades, pset
put (0, 0), img, custom, @badBlend
put (0, 0), img, custom, @goodBlend, img
dim as const long fixed = 3
palette get 1, fixed
pset (1, 2
circle (5, 5), 3, , , , , F
