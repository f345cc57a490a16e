' __FASTCALL and __THISCALL meet C with LONGINT and record arguments, which
' go on the stack and use up the registers that their dwords would take,
' in calls to C and from C.
type Rec3
  a as long
  b as long
  c as long
end type
extern "C"
declare function c_wide_first __fastcall (byval x as longint, byval a as long) as long
declare function c_wide_middle __fastcall (byval a as long, byval x as longint, byval b as long) as long
declare function c_record __fastcall (byval r as Rec3, byval a as long) as long
declare function c_this_wide __thiscall (byval x as longint, byval a as long) as long
declare function c_calls_back cdecl (byval n as long) as long
end extern

function bas_wide_middle __fastcall alias "bas_wide_middle" (byval a as long, byval x as longint, byval b as long) as long
  return a * 100 + (x mod 7) * 10 + b
end function
function bas_this_wide __thiscall alias "bas_this_wide" (byval x as longint, byval a as long) as long
  return (x mod 1000) + a
end function

dim r as Rec3
r.a = 1: r.b = 2: r.c = 3
print c_wide_first(7000000000, 5); c_wide_middle(1, 5000000000, 2); c_record(r, 4); c_this_wide(123456789012, 5)
dim as long i, sum
for i = 1 to 1000
  sum += c_wide_middle(i, 0, 1) - c_this_wide(7, i)
next
print sum
print c_calls_back(3); bas_wide_middle(3, 5000000000, 6); bas_this_wide(123456789012, 4)
