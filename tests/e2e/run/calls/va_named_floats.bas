' Named DOUBLE and SINGLE parameters of variadic procedures in each of the
' first four positions, read beside the integer and floating values of the
' list that follows them.
function d1 cdecl (byval x as double, byval n as long, ...) as double
  dim args as cva_list
  cva_start(args, n)
  dim v as long = cva_arg(args, long)
  cva_end(args)
  return x * 100 + n * 10 + v
end function

function d2 cdecl (byval n as long, byval x as double, ...) as double
  dim args as cva_list
  cva_start(args, x)
  dim v as double = cva_arg(args, double)
  cva_end(args)
  return x * 100 + n * 10 + v
end function

function d3 cdecl (byval n as long, byval m as long, byval x as double, ...) as double
  dim args as cva_list
  cva_start(args, x)
  dim v as long = cva_arg(args, long)
  cva_end(args)
  return x * 100 + n * 10 + m + v / 10
end function

function d4 cdecl (byval a as double, byval b as double, byval c as double, byval x as double, ...) as double
  dim args as cva_list
  cva_start(args, x)
  dim v as double = cva_arg(args, double)
  cva_end(args)
  return a * 1000 + b * 100 + c * 10 + x + v / 10
end function

function s1 cdecl (byval x as single, byval n as long, ...) as single
  return x * 10 + n
end function

function s2 cdecl (byval n as long, byval x as single, ...) as single
  return x * 10 + n
end function

function s3 cdecl (byval n as longint, byval x as double, byval y as single, ...) as double
  dim args as cva_list
  cva_start(args, y)
  dim v as long = cva_arg(args, long)
  cva_end(args)
  return y * 100 + x * 10 + n + v / 10
end function

function s4 cdecl (byval a as single, byval n as long, byval b as double, byval y as single, ...) as double
  return a * 1000 + n * 100 + b * 10 + y
end function

print d1(3.5, 1, cast(long, 7)); d2(2, 4.25, cast(double, 0.5)); d3(5, 6, 1.5, cast(long, 9))
print d4(1, 2, 3, 4.5, cast(double, 2)); s1(2.5, 3); s2(4, 1.5, cast(long, 1))
print s3(7, 2.5, 0.25, cast(long, 3)); s4(1.5, 2, 3.5, 4.25, cast(double, 9))
