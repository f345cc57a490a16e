' a function returning a pointer to a UDT with a string field returns the
' pointer itself, not through a hidden result buffer
type S
  tag as string
  declare destructor()
end type
destructor S()
  print "free "; tag
end destructor
function mk(byref t as string) as S ptr
  dim p as S ptr = new S
  p->tag = t
  return p
end function
dim q as S ptr = mk("one")
dim r as S ptr = mk("two")
print q->tag; " "; r->tag
delete r
delete q
