' PROCPTR and @ choose an overload by the procedure-pointer type expected.
function f overload(x as integer) as integer
  return x + 1
end function
function f overload(x as double) as double
  return x / 2
end function
sub apply(g as function(as double) as double)
  print g(5)
end sub
apply(@f)
apply(procptr(f))
dim pg as function(as integer) as integer = procptr(f, function(as integer) as integer)
print pg(5)
dim ph as function(as double) as double = procptr(f, function(as double) as double)
print ph(5)
