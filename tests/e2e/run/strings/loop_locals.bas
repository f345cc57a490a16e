' Strings declared with an initialiser inside loops, which keep their buffer
' from turn to turn, and one-character slices assigned inline: empty and
' out-of-range slices, lengths across buffer steps and back, the variable
' changed through BYREF and a pointer, CONTINUE, EXIT, GOTO out of the loop
' and back to before the declaration, DO and WHILE loops, nesting,
' recursion. Each result is checked against one built through a copy.
function id(byref s as string) as string
  return s
end function

dim shared bad as integer
sub check(byval what as string, byref got as string, byref expected as string)
  if got <> expected then
    print what; " differs: "; len(got); len(expected)
    bad += 1
  end if
end sub

sub grow(byref s as string, byval n as integer)
  s &= string(n, "+")
end sub

function spelled(byval s as string) as string
  dim t as string, ref as string
  for p as integer = 0 to len(s) + 1
    dim c as string = mid(s, p, 1)
    t &= c & "."
    ref = ref & id(mid(s, p, 1)) & "."
  next
  check "spelled " & s, t, ref
  return t
end function

' Lengths that rise past a buffer's capacity and fall back, with empty
' texts between them.
sub widths()
  dim s as string = string(100, "w") & "end"
  dim total as string, ref as string
  for n as integer = 0 to 103
    dim k as integer = iif(n mod 3 = 0, n, 103 - n)
    dim w as string = left(s, k)
    total &= str(len(w)) & right(w, 2)
    ref = ref & str(k) & id(right(left(s, k), 2))
  next
  check "widths", total, ref
end sub

' The variable changed through BYREF and a pointer, then declared again.
sub changed()
  dim total as string, ref as string
  for i as integer = 1 to 30
    dim c as string = mid("abcdef", i mod 7, 1)
    grow(c, i)
    dim pc as string ptr = @c
    *pc &= "|"
    total &= c
    ref = ref & id(mid("abcdef", i mod 7, 1)) & string(i, "+") & "|"
  next
  check "changed", total, ref
end sub

' Every way out of the body and back into it.
sub exits()
  dim total as string, ref as string
  for i as integer = 1 to 40
    dim tries as integer = 0
again:
    dim c as string = mid("xyz", i mod 4, 1) & str(tries)
    tries += 1
    if i mod 5 = 0 and tries < 3 then goto again
    if i mod 7 = 0 then continue for
    total &= c
    if i = 33 then exit for
  next
  for i as integer = 1 to 33
    if i mod 7 <> 0 then ref = ref & id(mid("xyz", i mod 4, 1)) & str(iif(i mod 5 = 0, 2, 0))
  next
  check "exits", total, ref
  dim n as integer = 0
  total = ""
  do
    n += 1
    dim d as string = mid("pqrs", n, 1)
    if d = "" then goto done
    total &= d
    while len(total) mod 3 <> 0
      dim e as string = left(total, 1)
      total &= e
    wend
  loop
done:
  check "do", total, "pppqpprppspp"
end sub

' Each level keeps its own buffer: the text of the caller's turn survives
' the call.
function nested(byval s as string, byval depth as integer) as string
  dim t as string
  for p as integer = 1 to len(s)
    dim c as string = mid(s, p, 1)
    if depth > 0 then t &= nested(mid(s, p), depth - 1)
    t &= c
  next
  return t
end function

' One character assigned to strings with and without a buffer for it, from
' themselves too.
sub assigns()
  dim total as string, ref as string
  dim c as string
  for i as integer = 0 to 12
    if i mod 4 = 0 then c = space(i * 10)
    c = mid("hello" & chr(0) & chr(233), i, 1)
    total &= c & str(len(c))
    c = c & "ab"
    c = mid(c, 2, 1)
    total &= c
    ref = ref & id(mid("hello" & chr(0) & chr(233), i, 1)) & str(len(mid("hello" & chr(0) & chr(233), i, 1)))
    ref = ref & id(mid(mid("hello" & chr(0) & chr(233), i, 1) & "ab", 2, 1))
  next
  check "assigns", total, ref
end sub

print spelled("abc"); spelled("")
widths()
changed()
exits()
print nested("abc", 2)
assigns()
' Module-level loops and a wide string.
dim mtotal as string
dim wtotal as wstring * 40
for i as integer = 1 to 5
  dim m as string = mid("vwxyz", 6 - i, 1)
  dim w as wstring * 4 = mid(wstr("klmno"), i, 1)
  mtotal &= m
  wtotal &= w
next
print mtotal; " "; wtotal
print "bad:"; bad
