' Every call's locals start cleared, even where an earlier call left its
' own values on the same stack.
type Rec
  n as long
  s as string
  v(0 to 3) as double
end type

sub dirty()
  dim junk(0 to 511) as longint
  for i as long = 0 to 511
    junk(i) = -1
  next
end sub

function unset() as long
end function

sub fresh(byval depth as long)
  dim a as long, d as double, s as string, z as zstring * 8
  dim arr(0 to 9) as long
  dim r as Rec
  dim total as longint
  for i as long = 0 to 9
    total += arr(i)
  next
  print depth; a; d; len(s); len(z); total; r.n; len(r.s); r.v(3)
  a = 1: d = 2: s = "x": z = "y": arr(9) = 5: r.n = 3: r.s = "yy": r.v(3) = 4
  dirty()
  if depth < 2 then fresh(depth + 1)
end sub

dirty()
fresh(0)
dirty()
fresh(0)
dirty()
print unset()
