' A list made here is handed to the C library's vsnprintf, which reads the
' arguments after the format; more of them than fit in registers.
#if defined(__ZQ_64BIT__) and defined(__ZQ_UNIX__)
declare function vsnprintf cdecl alias "vsnprintf" (byval buf as zstring ptr, byval n as uinteger, _
  byval fmt as zstring ptr, byref ap as cva_list) as long
#else
declare function vsnprintf cdecl alias "vsnprintf" (byval buf as zstring ptr, byval n as uinteger, _
  byval fmt as zstring ptr, byval ap as cva_list) as long
#endif

function format cdecl (byval fmt as zstring ptr, ...) as string
  dim buf as zstring * 200
  dim args as cva_list
  cva_start(args, fmt)
  dim n as long = vsnprintf(@buf, sizeof(buf), fmt, args)
  cva_end(args)
  return buf & " (" & n & ")"
end function

' Reads one argument itself, then forwards the rest of the list.
function skipFirst cdecl (byval fmt as zstring ptr, ...) as string
  dim buf as zstring * 100
  dim args as cva_list
  cva_start(args, fmt)
  dim first as long = cva_arg(args, long)
  vsnprintf(@buf, sizeof(buf), fmt, args)
  cva_end(args)
  return first & ":" & buf
end function

print format("%d %s %.2f", 42, "text", 3.14159)
print format("%d %d %d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6, 7, 8, 9)
print format("%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f", _
  1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5)
print format("%lld|%c|%5s|%x", 10000000000ll, 65, "ab", 255)
print skipFirst("%d-%d", 7, 8, 9)
