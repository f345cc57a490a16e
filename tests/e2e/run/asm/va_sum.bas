' A CDECL function with a variadic tail sums its arguments.
function sum cdecl (count as integer, ...) as integer
  dim args as cva_list
  dim total as integer = 0
  cva_start(args, count)
  for i as integer = 1 to count
    total += cva_arg(args, integer)
  next
  cva_end(args)
  return total
end function

' Narrow types are read as their promoted types and converted back.
sub mixed cdecl (first as long, ...)
  dim args as cva_list
  cva_start(args, first)
  dim b as byte = cva_arg(args, byte)
  dim s as single = cva_arg(args, single)
  dim l as longint = cva_arg(args, longint)
  cva_end(args)
  print first; b; s; l
end sub

' A copied list reads the same arguments again.
function twice cdecl (count as integer, ...) as integer
  dim a as cva_list
  dim b as cva_list
  dim total as integer
  cva_start(a, count)
  cva_copy(b, a)
  for i as integer = 1 to count
    total += cva_arg(a, integer)
  next
  for i as integer = 1 to count
    total += cva_arg(b, integer)
  next
  cva_end(b)
  cva_end(a)
  return total
end function

print sum(3, 10, 20, 30)
print sum(0)
print sum(5, 1, 2, 3, 4, -5)
mixed(1, -3, 1.5, 10000000000)
print twice(2, 7, 8)
