' Two procedures with a label of the same name each keep their own DATA.
sub a()
lab:
  data 1
  dim x as integer
  read x
  print x
end sub
sub b()
lab:
  data 2
  dim x as integer
  read x
  print x
end sub
a
b
