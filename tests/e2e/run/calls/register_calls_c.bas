' __FASTCALL and __THISCALL meet C: calls to C procedures of both
' conventions (register, float, BYREF and small arguments), through a
' procedure pointer, in a loop (the stack must stay where it was), and
' calls from C back into the program's own.
extern "C"
declare function c_four __fastcall (byval a as long, byval b as long, byval c as long, byval d as long) as long
declare function c_float_first __fastcall (byval x as double, byval a as long, byval b as long) as long
declare function c_small __fastcall (byref p as long, byval s as short, byval c as byte) as long
declare function c_this __thiscall (byval a as long, byval b as long, byval c as long) as long
declare function c_calls_back cdecl (byval n as long) as long
end extern

function bas_four __fastcall alias "bas_four" (byval a as long, byval b as long, byval c as long, byval d as long) as long
  return a * 1000 + b * 100 + c * 10 + d
end function
function bas_this __thiscall alias "bas_this" (byval a as long, byval b as long, byval c as long) as long
  return a * 100 + b * 10 + c
end function

dim k as long = 4
print c_four(3, 6, 9, 6); c_float_first(2.5, 3, 4); c_small(k, -3, 7); k; c_this(1, 2, 3)
dim f as function __fastcall (byval a as long, byval b as long, byval c as long, byval d as long) as long = @c_four
dim t as function __thiscall (byval a as long, byval b as long, byval c as long) as long = @c_this
print f(1, 2, 3, 4); t(4, 5, 6)
dim as long i, sum
for i = 1 to 1000
  sum += c_four(i, 0, 0, 1) - c_this(0, 0, i)
next
print sum
print c_calls_back(3); bas_four(1, 1, 1, 1); bas_this(1, 2, 3)
