' Records of 3, 13, 56 and 100 bytes cleared and copied whole, and a clear
' whose count is known only at run time.
type B3
  a(0 to 2) as ubyte
end type
type B13
  a(0 to 12) as ubyte
end type
type B100
  a(0 to 99) as ubyte
end type
type Q7
  a(0 to 6) as longint
end type
sub check()
  dim x as B3, y as B13, z as B100, q as Q7
  dim i as long
  for i = 0 to 2: x.a(i) = i + 1: next
  for i = 0 to 12: y.a(i) = i + 1: next
  for i = 0 to 99: z.a(i) = i + 1: next
  for i = 0 to 6: q.a(i) = i + 1: next
  dim x2 as B3 = x, y2 as B13 = y, z2 as B100 = z, q2 as Q7 = q
  dim s as long
  for i = 0 to 2: s += x2.a(i): next
  for i = 0 to 12: s += y2.a(i): next
  for i = 0 to 99: s += z2.a(i): next
  for i = 0 to 6: s += q2.a(i): next
  print s
end sub
sub cleared()
  dim x as B3, y as B13, z as B100, q as Q7
  dim i as long, s as long
  for i = 0 to 2: s += x.a(i): next
  for i = 0 to 12: s += y.a(i): next
  for i = 0 to 99: s += z.a(i): next
  for i = 0 to 6: s += q.a(i): next
  print s
end sub
check()
cleared()
dim n as long = 37
dim buf(0 to 63) as ubyte
for i as long = 0 to 63: buf(i) = 1: next
clear buf(3), 0, n
dim t as long
for i as long = 0 to 63: t += buf(i): next
print t
n = 0
clear buf(0), 0, n
print buf(0)
