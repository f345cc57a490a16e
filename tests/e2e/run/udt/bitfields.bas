' Bitfields packed into shared units: each keeps its own bits when the
' others change, values are cut to the field's width; self-operators and
' bitfields of array elements
TYPE Packed
  a : 3 AS LONG
  b : 6 AS LONG
  c : 30 AS ULONG
  flag : 1 AS BOOLEAN
  plain AS LONG
  top : 4 AS UBYTE
END TYPE
DIM p AS Packed
p.plain = 99
p.a = 5
p.b = 63
p.c = 123456789
p.flag = 1
p.top = 9
PRINT p.a; p.b; p.c; p.plain; p.top
IF p.flag THEN PRINT "on" ELSE PRINT "off"
p.b = 64 + 2
p.a = p.a + 1
p.top = p.top * 2
PRINT p.a; p.b; p.c; p.plain; p.top
IF p.flag THEN PRINT "on" ELSE PRINT "off"
p.flag = 0
p.c = p.c - 1
PRINT p.a; p.b; p.c; p.plain; p.top
IF p.flag THEN PRINT "on" ELSE PRINT "off"
IF p.a = 6 AND p.b > 1 THEN PRINT "compared"
p.a += 1
p.top *= 3
PRINT p.a; p.top
DIM many(2) AS Packed
DIM i AS INTEGER = 1
many(i).b = 5
many(i).b += 2
PRINT many(i).b; many(i).a; many(0).b
