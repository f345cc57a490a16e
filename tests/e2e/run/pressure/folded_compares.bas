' Compares, tests and calls that optimised builds write on the values
' themselves: loop bounds of both signs against 32-bit counters, lengths
' compared in memory, a one-byte INSTR whose code lies below, inside and
' above the literal's window, table lookups, and call arguments made from
' counters.
function countDown(byval lo as long, byval hi as long) as long
  dim as long n = 0
  for i as long = hi to lo step -1
    n += 1
  next
  return n
end function

function between(byval a as long, byval b as long) as string
  dim r as string
  if a < b then r &= "<"
  if a <= b then r &= "l"
  if a = b then r &= "="
  if a > b then r &= ">"
  if a >= b then r &= "g"
  if a <> b then r &= "!"
  return r
end function

function unsignedBetween(byval a as ulong, byval b as ulong) as string
  dim r as string
  if a < b then r &= "<"
  if a > b then r &= ">"
  if a = b then r &= "="
  return r
end function

function vowels(byval s as string) as string
  dim t as string
  for p as long = 1 to len(s)
    dim c as string = mid(s, p, 1)
    if instr("aeiou", c) > 0 then t &= c else t &= "."
    if instr("0189", c) > 0 then t &= "#"
  next
  return t
end function

function picked(byval s as string, byval k as long) as string
  dim t as string
  for p as long = k to len(s) step k
    t &= mid(s, p, 1)
  next
  return t
end function

print countDown(-5, 3); countDown(3, -5); countDown(-2147483647, -2147483640); countDown(2147483640, 2147483646)
print between(-1, 1); " "; between(1, -1); " "; between(-7, -7); " "; between(-2147483647 - 1, 2147483647)
print unsignedBetween(4294967295, 1); " "; unsignedBetween(1, 4294967295); " "; unsignedBetween(2147483648, 2147483647)
print vowels("Az az{u}`a" + chr(0) + chr(255) + "U0189e")
print picked("abcdefghijklmnopqrstuvwxyz", 3); " "; picked("abc", 5); "|"
dim s as string
for i as long = -3 to 3
  s &= chr(asc("m") + i)
  if len(s) = 4 then s &= "-"
next
print s
