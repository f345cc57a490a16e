' Appending to a string while the right side reads parameters: a local of
' the procedure cannot be one of its parameters, a shared, static or
' parameter target can, and must still see the old value.
function reversed(s as string) as string
  dim t as string
  for p as integer = len(s) - 1 to 0 step -1
    t &= mid(s, p + 1, 1) & ucase(left(s, 0))
  next
  return t
end function

function spaced(byval s as string) as string
  dim t as string
  for p as integer = 1 to len(s)
    t &= mid(s, p, 1) & " "
  next
  return rtrim(t)
end function

sub appendTwice(byref t as string, byref s as string)
  t &= s & s
end sub

dim shared g as string
sub appendToShared(byref s as string)
  g &= "<" & s & ">"
end sub

function grow(byref s as string, byval n as integer) as string
  static t as string
  if n = 0 then
    t = "ab"
    return grow(t, 1)
  end if
  t &= s & "|"
  return t
end function

print reversed("hello"); " "; spaced("abc")
dim a as string = "xy"
appendTwice(a, a)
print a
g = "g"
appendToShared(g)
print g
print grow("", 0)
