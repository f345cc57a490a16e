' A variadic function reads more integers and doubles than the argument
' registers hold, interleaved, so both its register save area and its
' stack arguments are read.
function sumall cdecl (count as long, ...) as double
  dim args as cva_list
  cva_start(args, count)
  dim total as double
  for i as long = 1 to count
    total += cva_arg(args, longint) * 100
    total += cva_arg(args, double)
  next
  cva_end(args)
  return total
end function

print sumall(10, 1ll, 0.5, 2ll, 0.25, 3ll, 0.125, 4ll, 1.5, 5ll, 2.5, 6ll, 3.5, 7ll, 4.5, 8ll, 5.5, _
  9ll, 6.5, 10ll, 7.5)
print sumall(0)

