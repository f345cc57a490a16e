' Slices read in place: one-character slices compared with each other and
' with literals of one character or none, INSTR of one character, and
' appends of MID and LEFT. Each line checks the in-place form against the
' same slice passed through a function (a built string); "ok" when equal.
function id(byref s as string) as string
  return s
end function

dim shared bad as integer
sub check(byval what as string, byval fast as integer, byval slow as integer)
  if fast <> slow then
    print what; " differs:"; fast; slow
    bad += 1
  end if
end sub

dim s as string = "a" & chr(0) & chr(200) & "b" & chr(127)
dim e as string
type rec
  t as string
end type
dim r as rec
r.t = chr(200) & "a"
dim w(1) as string = {"b", ""}

' Every pair of one-character slices (and their empty ends), every operator.
for p as integer = -1 to 7
  for q as integer = 0 to 6
    dim a as string = id(mid(s, p, 1))
    dim b as string = id(mid(s, q, 1))
    check "eq" & p & q, (mid(s, p, 1) = mid(s, q, 1)), (a = b)
    check "ne" & p & q, (mid(s, p, 1) <> mid(s, q, 1)), (a <> b)
    check "lt" & p & q, (mid(s, p, 1) < mid(s, q, 1)), (a < b)
    check "le" & p & q, (mid(s, p, 1) <= mid(s, q, 1)), (a <= b)
    check "gt" & p & q, (mid(s, p, 1) > mid(s, q, 1)), (a > b)
    check "ge" & p & q, (mid(s, p, 1) >= mid(s, q, 1)), (a >= b)
  next
  dim a as string = id(mid(s, p, 1))
  check "empty" & p, (mid(s, p, 1) = ""), (a = "")
  check "nul" & p, (mid(s, p, 1) = chr(0)), (a = chr(0))
  check "lt b" & p, (mid(s, p, 1) < "b"), (a < "b")
  check "gt lit" & p, ("b" > mid(s, p, 1)), ("b" > a)
  check "left" & p, (left(r.t, 1) >= mid(s, p, 1)), (id(left(r.t, 1)) >= a)
  check "elem" & p, (mid(w(0), 1, 1) = mid(s, p, 1)), (id(mid(w(0), 1, 1)) = a)
  check "empty elem" & p, (left(w(1), 1) < mid(s, p, 1)), (id(left(w(1), 1)) < a)
  check "e" & p, (left(e, 1) = mid(e, p, 1)), (id(left(e, 1)) = id(mid(e, p, 1)))
next

' INSTR of one character: CHR (only its low byte counts), literals, slices.
for start as integer = -1 to 7
  for c as integer = 0 to 4
    dim codes(4) as integer = {0, 200, 98 + 256, 127, 120}
    check "chr" & start & c, instr(start, s, chr(codes(c))), instr(start, s, id(chr(codes(c))))
    check "slice" & start & c, instr(start, s, mid(s, c, 1)), instr(start, s, id(mid(s, c, 1)))
  next
  check "lit b" & start, instr(start, s, "b"), instr(start, s, id("b"))
  check "lit none" & start, instr(start, s, ""), instr(start, s, id(""))
  check "in empty" & start, instr(start, e, "b"), instr(start, e, id("b"))
next
print instr(s, chr(98)); instr(s, "b"); instr(3, s, chr(0)); instr("aeiou", chr(asc(mid(s, 4, 1)) + 3))

' Appends of slices to a local, from parameters, an element and a field,
' through the buffer's growth steps; n < 0 is the rest of the text.
function appended(byref s as string, byval k as string) as string
  dim t as string, ref as string
  dim parts(1) as string = {"xyz", ""}
  dim q as rec
  q.t = "pq"
  for i as integer = 0 to 60
    dim p as integer = i mod 9 - 1
    dim n as integer = i mod 5 - 1
    t &= mid(s, p, n)
    ref &= id(mid(s, p, n))
    t &= left(k, n)
    ref &= id(left(k, n))
    t &= mid(parts(i mod 2), p, 2)
    ref &= id(mid(parts(i mod 2), p, 2))
    t &= left(q.t, 1)
    ref &= id(left(q.t, 1))
    check "append" & i, len(t), len(ref)
    check "same" & i, (t = ref), -1
  next
  return t
end function
print appended("abcdefg", "hij")
print appended("", "")

' Assignments of slices: to the text itself, through BYREF parameters that
' name the same string, to elements and fields, and declarations in a loop.
sub setTo(byref d as string, byref s as string, byval p as integer, byval n as integer)
  d = mid(s, p, n)
end sub
dim x as string = "abcdefghij"
x = mid(x, 2)
print x;
x = left(x, 5)
print " "; x;
x = mid(x, 2, 3)
print " "; x;
x = mid(x, 4, 1)
print " ["; x; "]"; len(x)
dim y as string = "0123456789012345678901234567890123456789"
setTo y, y, 3, 30
print y
setTo y, y, 1, -1
setTo y, y, 0, 2
print "["; y; "]"
dim z(2) as string
for i as integer = -1 to 12
  dim piece as string = mid("hello world", i, 3)
  dim whole as string = left("hello world", 12 - i)
  z((i + 3) mod 3) = mid(piece & "", 2, 1)
  r.t = left(whole, 2)
  check "decl" & i, (piece = id(mid("hello world", i, 3))), -1
  print piece; "|"; whole; "|"; z((i + 3) mod 3); "|"; r.t; "/";
next
print

dim ws as wstring * 8 = "ab"
print (mid(ws, 2, 1) = "b"); instr(ws, wchr(98))
print bad; " differ"
