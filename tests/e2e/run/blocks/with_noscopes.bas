' WITH in a dialect without block scopes: the object's pointer lives at
' procedure level, and a call result lives until END WITH.
type rec
  n as integer
  s as string
end type
function make(v as integer) as rec
  dim r as rec
  r.n = v
  r.s = "text" & str(v)
  make = r
end function
dim recs(2) as rec
dim i as integer
i = 1
with recs(i)
  .n = 5
  .s = "element"
end with
print recs(1).n; " "; recs(1).s
with make(3)
  print .n; " "; .s
  .s = .s & "!"
  print .s
end with
sub inproc()
  with make(7)
    print .n; " "; .s
  end with
end sub
inproc
print "after"
