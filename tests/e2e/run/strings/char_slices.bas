' Character tests on slices of strings: MID and LEFT of one character
' against a literal, ASC of MID and LEFT, at every position and past the end.
dim s as string = "a b" & chr(0) & "c"
dim e as string
type rec
  t as string
end type
dim r as rec
r.t = "xy"
dim w(1) as string = {"hi", ""}
for p as integer = -1 to 7
  print p; (mid(s, p, 1) = " "); (" " <> mid(s, p, 1)); (mid(s, p, 1) = chr(0)); asc(mid(s, p, 1)); asc(mid(s, p, 2)); asc(mid(s, p)); asc(mid(s, p, 0))
next
print (left(s, 1) = "a"); (left(e, 1) = "a"); asc(left(s, 3)); asc(left(e, 1)); asc(left(s, 0)); asc(left(s, -1))
print (mid(r.t, 2, 1) = "y"); asc(mid(w(0), 2)); (mid(w(1), 1, 1) = "h"); (mid(s, 1, 2) = "a")
