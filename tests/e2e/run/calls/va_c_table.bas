' Variadic lists handed to C and received from C, by value and by reference.
declare function vsnprintf cdecl alias "vsnprintf" (byval buf as zstring ptr, byval n as uinteger, _
  byval fmt as zstring ptr, byval ap as cva_list) as long
declare function take_two cdecl alias "take_two" (byref ap as cva_list) as long
declare function sum_list cdecl alias "sum_list" (byval n as long, byval ap as cva_list) as double
declare function call_with_list cdecl alias "call_with_list" (byval f as any ptr, byval n as long, ...) as double
declare function call_with_list_ref cdecl alias "call_with_list_ref" (byval f as any ptr, byval n as long, ...) as long

' By value to C: the C library reads a list made here, past the registers.
function format cdecl (byval fmt as zstring ptr, ...) as string
  dim buf as zstring * 200
  dim args as cva_list
  cva_start(args, fmt)
  vsnprintf(@buf, sizeof(buf), fmt, args)
  cva_end(args)
  return buf
end function

' By reference to C: C reads two, the rest is read here.
function afterTwo cdecl (byval n as long, ...) as long
  dim args as cva_list
  cva_start(args, n)
  dim first as long = take_two(args)
  dim rest as long = 0
  for i as long = 3 to n
    rest = rest * 10 + cva_arg(args, long)
  next
  cva_end(args)
  return first * 1000 + rest
end function

' By value to C, of a copy: the list itself is then read here from its start.
function sumCopy cdecl (byval n as long, ...) as double
  dim args as cva_list
  dim copy as cva_list
  cva_start(args, n)
  cva_copy(copy, args)
  dim a as double = sum_list(n, copy)
  cva_end(copy)
  dim b as double = 0
  for i as long = 1 to n
    b = b * 10 + cva_arg(args, long)
  next
  b += cva_arg(args, double)
  cva_end(args)
  return a * 1000 + b
end function

' By value from C: the list a C caller made is read here.
function readFromC cdecl (byval n as long, byval ap as cva_list) as double
  dim s as double = 0
  for i as long = 1 to n
    s = s * 10 + cva_arg(ap, long)
  next
  return s + cva_arg(ap, double)
end function

' By value from C, then on to C again.
function forwardFromC cdecl (byval n as long, byval ap as cva_list) as double
  return sum_list(n, ap) * 2
end function

' By reference from C: what is read here moves the C caller's list on.
function readRefFromC cdecl (byval n as long, byref ap as cva_list) as long
  dim s as long = 0
  for i as long = 1 to n
    s = s * 10 + cva_arg(ap, long)
  next
  return s
end function

print format("%d %s %.2f", 42, "text", 3.14159)
print format("%d %d %d %d %d %d %d %d %d|%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f", _
  1, 2, 3, 4, 5, 6, 7, 8, 9, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5)
print afterTwo(5, 1, 2, 3, 4, 5)
print afterTwo(9, 1, 2, 3, 4, 5, 6, 7, 8, 9)
print sumCopy(3, 1, 2, 3, 0.5)
print sumCopy(8, 1, 2, 3, 4, 5, 6, 7, 8, 0.5)
print call_with_list(@readFromC, 3, 1, 2, 3, 0.25)
print call_with_list(@readFromC, 7, 1, 2, 3, 4, 5, 6, 7, 0.5)
print call_with_list(@forwardFromC, 2, 10, 20, 0.5)
print call_with_list_ref(@readRefFromC, 3, 4, 5, 6, 7)
print call_with_list_ref(@readRefFromC, 6, 1, 2, 3, 4, 5, 6, 99)
