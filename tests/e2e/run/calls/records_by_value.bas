' Records of 1 to 20 bytes passed by value and returned, to CDECL and
' STDCALL procedures; a SELECT CASE table with holes and a negative lower
' bound.
type R1 : a as ubyte : end type
type R2 : a as short : end type
type R3 field = 1 : a as ubyte : b as short : end type
type R4 : a as long : end type
type R5 field = 1 : a as long : b as byte : end type
type R8 : a as long : b as single : end type
type R12 : a as long : b as double : end type
type R20 : a as longint : b as double : c as long : end type

function m1 (byval r as R1) as R1
  r.a += 1 : return r
end function
function m2 stdcall (byval r as R2) as R2
  r.a -= 2 : return r
end function
function m3 cdecl (byval x as long, byval r as R3, byval y as long) as R3
  r.a += x : r.b += y : return r
end function
function m4 (byval r as R4) as R4
  r.a *= 3 : return r
end function
function m5 stdcall (byval r as R5, byval k as byte) as R5
  r.b += k : r.a = -r.a : return r
end function
function m8 (byval r as R8) as R8
  r.b *= 2 : return r
end function
function m12 cdecl (byval r as R12) as R12
  r.a += 1 : r.b /= 4 : return r
end function
function m20 stdcall (byval r as R20, byval s as R20) as R20
  r.a += s.a : r.b += s.b : r.c += s.c : return r
end function

dim r1 as R1 : r1.a = 254
dim r2 as R2 : r2.a = -32766
dim r3 as R3 : r3.a = 7 : r3.b = 1000
dim r4 as R4 : r4.a = 700000
dim r5 as R5 : r5.a = 123456 : r5.b = 100
dim r8 as R8 : r8.a = 5 : r8.b = 1.25
dim r12 as R12 : r12.a = -1 : r12.b = 10
dim r20 as R20 : r20.a = cast(longint, 1) shl 40 : r20.b = 0.5 : r20.c = 9
dim t as R20 : t.a = 3 : t.b = 0.25 : t.c = -10
print m1(r1).a; m2(r2).a; m3(2, r3, 30).a; m3(2, r3, 30).b; m4(r4).a
r5 = m5(r5, 20) : print r5.a; r5.b
print m8(r8).a; m8(r8).b; m12(r12).a; m12(r12).b
r20 = m20(r20, t) : print r20.a; r20.b; r20.c
print r1.a; r3.b; r8.b; t.c

dim i as long
for i = -7 to 3
  select case as const i
  case -6 : print "a";
  case -4, -3 : print "b";
  case 0 : print "c";
  case 3 : print "d";
  case else : print ".";
  end select
next
print
