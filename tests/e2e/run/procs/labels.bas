' Labels belong to their procedure: two bodies may use the same label.
sub a()
  dim i as integer
again:
  i += 1
  if i < 3 then goto again
  print "a"; i
end sub
sub b()
  dim i as integer
again:
  i += 2
  if i < 5 then goto again
  print "b"; i
  exit sub
end sub
a
b
