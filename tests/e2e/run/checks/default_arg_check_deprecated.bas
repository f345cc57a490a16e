' A checked default argument is evaluated at each call: its failed check
' still reaches the handler.
dim shared a(1 to 3) as integer
dim shared i as integer = 2
dim e as integer
sub show(byval n as integer = a(i))
  print "n"; n
end sub
on error goto handler
show
i = 7
show
print "not reached"
end
handler:
  e = err
  print "error"; e
