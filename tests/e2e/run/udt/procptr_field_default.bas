' A field whose default value is a procedure's address.
sub hello()
  print "hello"
end sub

type Handler
  run as sub() = @hello
  count as integer = 2
end type

dim h as Handler
for i as integer = 1 to h.count
  h.run()
next
