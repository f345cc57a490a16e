' More variadic arguments than argument registers, integers and doubles
' mixed, read in order.
function isum cdecl (count as long, ...) as longint
  dim args as cva_list
  dim total as longint
  cva_start(args, count)
  for i as integer = 1 to count
    total += cva_arg(args, longint)
  next
  cva_end(args)
  return total
end function

function dsum cdecl (count as long, ...) as double
  dim args as cva_list
  dim total as double
  cva_start(args, count)
  for i as integer = 1 to count
    total += cva_arg(args, double)
  next
  cva_end(args)
  return total
end function

' Pairs of a long and a double: both register classes fill up and spill.
function pairs cdecl (count as long, ...) as double
  dim args as cva_list
  dim total as double
  cva_start(args, count)
  for i as integer = 1 to count
    dim k as long = cva_arg(args, long)
    total += k * cva_arg(args, double)
  next
  cva_end(args)
  return total
end function

print isum(12, 1ll, 2ll, 3ll, 4ll, 5ll, 6ll, 7ll, 8ll, 9ll, 10ll, 11ll, 10000000000ll)
print dsum(11, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.25)
print pairs(10, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 10, 10.5)
