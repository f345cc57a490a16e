' RESTORE and GOTO in one procedure to a label of its own, RESTORE first:
' the jump stays inside the procedure, also from a block within it.
sub s(byval times as integer)
  dim a as integer
  restore here
  read a
  print "read"; a
  if times = 0 then exit sub
  times -= 1
  scope
    goto here
  end scope
  print "not here"
here:
  data 5
  print "at here"; times
end sub
s(1)
s(0)
