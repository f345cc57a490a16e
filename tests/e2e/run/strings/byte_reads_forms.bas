' Bytes and lengths of strings held in fields, elements of arrays of
' records, static and shared variables, read beside strings passed by
' reference (some of them temporaries), at positions from calls that
' count, past either end and at high bytes.
type inner
  pad as integer
  t as string
end type
type outer
  a as string
  b(1) as inner
end type

dim shared calls as integer
function at(byval p as long) as long
  calls += 1
  return p
end function

dim shared g(1 to 2) as string
sub reads(byref p as string, byref u as outer)
  static st as string
  st &= chr(129)
  dim x(1) as outer
  x(1).b(1).t = "q" & chr(255)
  for i as long = -1 to 3
    print i; asc(p, i); asc(u.a, at(i)); (mid(u.b(1).t, at(i), 1) = "r"); asc(x(1).b(1).t, at(i));
    print asc(st, at(i)); asc(g(2), i); (mid(g(1), i, 1) = "g")
  next
  print len(p); len(u.a); len(u.b(0).t); len(u.b(1).t); len(x(1).b(1).t); len(x(0).a); len(st); len(g(1)); len(g(2))
end sub

dim s as string = "a" & chr(0) & chr(200)
dim o as outer
o.a = chr(128) & "b"
o.b(1).t = "sr"
g(1) = "gh"
reads(s, o)
reads(s & "!", o)
reads(mid(s, 2), o)
print calls
print asc(s, &h7FFFFFFF); asc(s, -&h7FFFFFFF - 1); (mid(s, &h7FFFFFFF, 1) = ""); asc(s); asc(s, 3); len(s)
s = ""
print asc(s); asc(s, 1); (mid(s, 1, 1) = ""); len(s)
