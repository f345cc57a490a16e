' WITH blocks over variables, array elements, pointers and call results.
type vec2
  x as integer
  y as integer
end type

type box
  origin as vec2
  name as string
  count as integer
end type

dim shared calls as integer
function pick(i as integer) as integer
  calls += 1
  return i
end function

function make(a as integer) as vec2
  dim v as vec2
  v.x = a
  v.y = a * 2
  return v
end function

dim b as box
with b
  .name = "first"
  .count = 2
  with .origin
    .x = 10
    .y = 20
  end with
  print .name; .count; .origin.x; .origin.y
end with

dim boxes(3) as box
with boxes(pick(2))
  .name = "picked"
  .count = .count + 5
  .origin.x = 7
end with
print boxes(2).name; boxes(2).count; boxes(2).origin.x; " calls"; calls

dim p as box ptr
p = @boxes(1)
with *p
  .name = "via pointer"
end with
print boxes(1).name

with make(4)
  print .x; .y
end with

' @ of a WITH member is the member's address.
with b.origin
  dim q as integer ptr = @.y
  *q = 99
end with
print b.origin.y

' A BYREF parameter and a pointer's target; '..' leaves the WITH object.
sub setv(byref v as vec2)
  with v
    .x = 1
    .y = .x + 1
  end with
end sub
dim shared g as integer = 77
dim a as vec2
setv(a)
print a.x; a.y
dim pv as vec2 ptr = @a
with pv[0]
  .y = 20
  print .y; ..g
end with
print a.y
