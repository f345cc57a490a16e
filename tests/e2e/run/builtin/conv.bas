' Conversion functions and type values
dim d as double = 3.7
dim half as double = 2.5
dim big as integer = 300
dim minus as integer = -1
print cint(d); cint(half); clng(half); clng(3.5); cdbl(1) / 4
print cbyte(big); cubyte(minus); cshort(big * 200); cushort(minus)
print cuint(minus); clngint(d); culngint(5); csng(d); cbool(big); cbool(0)
print cint<16>(big * 300); cuint<8>(big); cint<64>(d); csign(cuint(minus)); cunsg(cbyte(minus))
type Pair
  x as integer
  y as double
end type
dim p as Pair = type<Pair>(3, 4.5)
print p.x; p.y
