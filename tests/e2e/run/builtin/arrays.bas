' LBOUND and UBOUND of static and dynamic arrays, ERASE, SWAP
dim s(1 to 3, -2 to 5, 7) as integer
print lbound(s), ubound(s)
print lbound(s, 2), ubound(s, 2), lbound(s, 3), ubound(s, 3)
print "dims"; ubound(s, 0); " beyond"; lbound(s, 4); ubound(s, 4)

dim d() as double
print "unsized"; lbound(d); ubound(d)
redim d(10 to 12, 3)
dim which as integer = 2
print lbound(d), ubound(d), lbound(d, which), ubound(d, which), ubound(d, 0)
d(11, 2) = 1.5
erase d
print "erased"; lbound(d); ubound(d)
redim d(2, 1)
print "resized"; ubound(d); ubound(d, 2); d(1, 1)


dim t(3) as integer = {1, 2, 3, 4}
dim names(1) as string = {"a", "b"}
dim dyn() as integer
redim dyn(1 to 2)
erase dyn, t, names
print "cleared"; t(0); t(3); " ["; names(0); names(1); "]"; ubound(t); ubound(dyn)
dim x as integer = 1, y as integer = 2
swap x, y
print x, y
dim f as double = 1.25, g as double = -3
swap f, g
print f, g
dim s1 as string = "first", s2 as string = "second"
swap s1, s2
print s1, s2
dim z as zstring * 8 = "zed"
swap s1, z
print s1, z
dim arr(2) as integer = {10, 20, 30}
swap arr(0), arr(2)
print arr(0), arr(1), arr(2)
