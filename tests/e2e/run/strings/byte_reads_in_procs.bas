' Bytes and lengths of strings read inside procedures: locals, array
' elements, fields, parameters and temporaries, in range and past the end.
type rec
  t as string
end type

function joined(a as string, b as string) as string
  return a & b
end function

sub reads(byref p as string, byval v as string)
  dim s as string = "a b"
  dim e as string
  dim z as zstring * 8 = "zed"
  dim f as string * 5 = "fix"
  dim w(2) as string = {"hi", "", "x y"}
  dim r as rec
  r.t = "xy"
  for i as integer = -1 to 4
    print i; asc(mid(s, i, 1)); (mid(s, i, 1) = " "); asc(mid(e, i, 1)); asc(mid(p, i, 1)); (mid(v, i, 1) = "q");
    print asc(mid(r.t, i, 1)); (mid(joined(s, v), i, 1) = "b")
    for k as integer = 0 to 2
      print "  "; k; asc(mid(w(k), i, 1)); (mid(w(k), i, 1) = " "); (left(w(k), 1) <> mid(s, i, 1)); len(w(k))
    next
  next
  print len(s); len(e); len(p); len(v); len(z); len(f); len(r.t); len(joined(s, p)); len(s & e)
end sub

dim shared g as string
g = "glob"
dim q as string = "aq"
reads(q, "qq" & g)
reads(g, "")
print asc(mid(g, 4, 1)); asc(mid(g, 5, 1)); (mid(g, 1, 1) = "g"); len(g)
