' Reads and writes through constant addresses, literal and CONST, of every
' width, a field and a BYREF argument, on a page the C helper maps there;
' the accesses of a branch not taken reach addresses nothing maps.
declare function map_fixed_page cdecl alias "map_fixed_page" (byval address as uinteger) as any ptr
const PAGE = &h30000000
type Pair
  a as short
  b as long
end type

sub bump(byref n as long)
  n += 1
end sub

if map_fixed_page(PAGE) <> cptr(any ptr, PAGE) then
  print "no page"
  end 1
end if
poke &h30000000, 255
poke PAGE + 1, 7
poke short, PAGE + 2, -2
poke long, PAGE + 4, 123456
print peek(&h30000000); peek(PAGE + 1); peek(short, PAGE + 2); peek(ushort, PAGE + 2); peek(long, PAGE + 4)
*cptr(integer ptr, PAGE + 8) = 99
*cptr(double ptr, PAGE + 16) = 2.5
*cptr(single ptr, &h30000020) = 0.75
print *cptr(integer ptr, PAGE + 8) + 1; *cptr(double ptr, PAGE + 16) * 2; *cptr(single ptr, PAGE + 32)
cptr(Pair ptr, PAGE + 40)->b = 42
cptr(Pair ptr, PAGE + 40)->a = peek(PAGE + 1) * 3
print cptr(Pair ptr, PAGE + 40)->a; cptr(Pair ptr, PAGE + 40)->b
bump *cptr(long ptr, PAGE + 4)
print peek(long, PAGE + 4); peek(ubyte, @peek(PAGE + 1))
if peek(PAGE) = 0 then
  poke 1, 255
  print peek(4096)
  *cptr(integer ptr, 4096) = *cptr(integer ptr, 8)
end if
print "done"
