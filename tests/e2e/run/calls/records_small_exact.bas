' Records of 1 to 7 bytes (and one whose second eightbyte holds 4) passed by
' value to BASIC and to C procedures, from variables and from the end of a
' page whose next page may not be read, so nothing past a record is loaded.
type R1 : a as ubyte : end type
type R2 : a as short : end type
type R3 : a as ubyte : b as ubyte : c as ubyte : end type
type R4 : a as single : end type
type R5 : a as ubyte : b as ubyte : c as ubyte : d as ubyte : e as ubyte : end type
type R6 : a as short : b as short : c as short : end type
type R7 : a as ubyte : b as ubyte : c as ubyte : d as ubyte : e as ubyte : f as ubyte : g as ubyte : end type
type R12 : a as long : b as single : c as single : end type

declare function c_r1 cdecl alias "c_r1" (byval r as R1) as long
declare function c_r2 cdecl alias "c_r2" (byval r as R2) as long
declare function c_r3 cdecl alias "c_r3" (byval k as long, byval r as R3) as long
declare function c_r4 cdecl alias "c_r4" (byval r as R4) as double
declare function c_r5 cdecl alias "c_r5" (byval r as R5) as long
declare function c_r6 cdecl alias "c_r6" (byval r as R6) as long
declare function c_r7 cdecl alias "c_r7" (byval r as R7) as long
declare function c_r12 cdecl alias "c_r12" (byval r as R12) as double
declare function page_end cdecl alias "page_end" (byval size as long) as any ptr

function b_r1(byval r as R1) as long
  return r.a
end function
function b_r2(byval r as R2) as long
  return r.a
end function
function b_r3(byval k as long, byval r as R3) as long
  return k + r.a * 100 + r.b * 10 + r.c
end function
function b_r4(byval r as R4) as double
  return r.a
end function
function b_r5(byval r as R5) as long
  return r.a + r.b + r.c + r.d + r.e * 100
end function
function b_r6(byval r as R6) as long
  return r.a * 10000 + r.b * 100 + r.c
end function
function b_r7(byval r as R7) as long
  return r.a + r.b + r.c + r.d + r.e + r.f + r.g * 100
end function
function b_r12(byval r as R12) as double
  return r.a + r.b + r.c
end function

dim shared g3 as R3 = (1, 2, 3)
dim shared g7 as R7 = (1, 2, 3, 4, 5, 6, 7)
dim l5 as R5 = (1, 2, 3, 4, 5)
print b_r3(1000, g3); c_r3(1000, g3); b_r7(g7); c_r7(g7); b_r5(l5); c_r5(l5)

dim p1 as R1 ptr = page_end(sizeof(R1))
p1->a = 201
print b_r1(*p1); c_r1(*p1)
dim p2 as R2 ptr = page_end(sizeof(R2))
p2->a = -1234
print b_r2(*p2); c_r2(*p2)
dim p3 as R3 ptr = page_end(sizeof(R3))
*p3 = g3
print b_r3(2000, *p3); c_r3(2000, *p3)
dim p4 as R4 ptr = page_end(sizeof(R4))
p4->a = 2.5
print b_r4(*p4); c_r4(*p4)
dim p5 as R5 ptr = page_end(sizeof(R5))
*p5 = l5
print b_r5(*p5); c_r5(*p5)
dim p6 as R6 ptr = page_end(sizeof(R6))
p6->a = 12 : p6->b = 34 : p6->c = 56
print b_r6(*p6); c_r6(*p6)
dim p7 as R7 ptr = page_end(sizeof(R7))
*p7 = g7
print b_r7(*p7); c_r7(*p7)
dim p12 as R12 ptr = page_end(sizeof(R12))
p12->a = 40 : p12->b = 1.5 : p12->c = 0.25
print b_r12(*p12); c_r12(*p12)
