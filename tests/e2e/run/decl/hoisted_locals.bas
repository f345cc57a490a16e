' Without block-scoped variables a local's declaration moves to the procedure
' start; its initialiser still runs at the statement, every time round.
#lang "zqlite"
sub s(byval k as integer)
  dim i as integer
  for i = 1 to 2
    dim t as string = "v" + str(i * k)
    dim n as integer = i * 10
    print t; n
  next
end sub
s(1)
s(3)
