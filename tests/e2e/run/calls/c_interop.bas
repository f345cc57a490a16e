' Calls into the C library and back: integer, 64-bit and floating-point
' results, a record returned through the C convention, and qsort calling
' a CDECL comparison of this program.
type DivResult
  quot as long
  remainder as long
end type

extern "C"
declare function llabs (byval x as longint) as longint
declare function atoll (byval s as zstring ptr) as longint
declare function strtod (byval s as zstring ptr, byval endp as zstring ptr ptr) as double
declare function ldexpf (byval x as single, byval e as long) as single
declare function div (byval a as long, byval b as long) as DivResult
declare sub qsort (byval base as any ptr, byval n as ulong, byval size as ulong, _
                   byval cmp as function cdecl (byval a as any ptr, byval b as any ptr) as long)
declare function snprintf (byval buf as zstring ptr, byval n as ulong, byval fmt as zstring ptr, ...) as long
end extern

function compareLongs cdecl (byval a as any ptr, byval b as any ptr) as long
  dim x as long = *cast(long ptr, a)
  dim y as long = *cast(long ptr, b)
  return iif(x < y, -1, iif(x > y, 1, 0))
end function

print llabs(-42); atoll("-9000000000"); strtod("2.5e3", 0); ldexpf(1.5, 4)
dim d as DivResult = div(47, 5)
print d.quot; d.remainder
dim v(0 to 5) as long = {5, -3, 9, 0, 2, -8}
qsort(@v(0), 6, sizeof(long), @compareLongs)
for i as integer = 0 to 5
  print v(i);
next
print
dim buf as zstring * 64
snprintf(@buf, 64, "%d|%s|%.2f|%lld", 7, "ok", 0.375, 1234567890123ll)
print buf
