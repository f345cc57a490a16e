' A failed null-pointer check goes to the handler: RESUME runs the
' statement again, RESUME NEXT goes on with the statement after it.
dim v as integer = 5
dim p as integer ptr
dim as integer n, e, x = 1
on error goto handler
x = *p
print "retried"; x
p = 0
x = *p: print "next on the line"
print "next"; x; n
end

handler:
  e = err
  n += 1
  print "error"; e
  if n = 1 then p = @v: resume
  resume next
