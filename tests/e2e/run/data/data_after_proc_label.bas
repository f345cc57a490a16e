' DATA at module level after a procedure whose last statement group had a
' label: the procedure's label is gone with its locals, so the table is the
' module's own, and a later label still names its DATA.
function safeDiv(byval a as integer, byval b as integer) as integer
  on error goto handler
  if b = 0 then error 11
  return a \ b
handler:
  return -1
end function
print safeDiv(10, 3); safeDiv(1, 0)
data 1, 2, 3
dim as integer x, y, z
read x, y, z
print x + y + z
sub again()
again_lbl:
  print "in proc"
end sub
again()
more:
data 7, 8
read x
restore more
read y
print x; y
