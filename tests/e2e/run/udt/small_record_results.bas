' Records of fewer than 8 bytes that come back in one register, stored
' into array elements, neighbouring globals, locals and fields: only the
' record's own bytes change.
TYPE B1
  a AS UBYTE
END TYPE
TYPE S2
  a AS SHORT
END TYPE
TYPE U3
  a AS UBYTE
  b AS UBYTE
  c AS UBYTE
END TYPE
TYPE L4
  a AS LONG
END TYPE
TYPE S6
  a AS SHORT
  b AS SHORT
  c AS SHORT
END TYPE
TYPE F4
  a AS SINGLE
END TYPE
TYPE Outer
  x AS S2
  y AS S2
  z AS SHORT
END TYPE

FUNCTION mkB1(BYVAL v AS LONG) AS B1
  DIM t AS B1
  t.a = v
  RETURN t
END FUNCTION
FUNCTION mkS2(BYVAL v AS LONG) AS S2
  DIM t AS S2
  t.a = v
  RETURN t
END FUNCTION
FUNCTION mkU3(BYVAL v AS LONG) AS U3
  DIM t AS U3
  t.a = v: t.b = v + 1: t.c = v + 2
  RETURN t
END FUNCTION
FUNCTION mkL4(BYVAL v AS LONG) AS L4
  DIM t AS L4
  t.a = v
  RETURN t
END FUNCTION
FUNCTION mkS6(BYVAL v AS LONG) AS S6
  DIM t AS S6
  t.a = v: t.b = v + 1: t.c = v + 2
  RETURN t
END FUNCTION
FUNCTION mkF4(BYVAL v AS LONG) AS F4
  DIM t AS F4
  t.a = v + 0.5
  RETURN t
END FUNCTION

DIM SHARED g1 AS S2
DIM SHARED g2(0 TO 3) AS S2 = {(1), (2), (3), (4)}

SUB elements()
  DIM b(0 TO 2) AS B1 = {(1), (2), (3)}
  DIM u(0 TO 2) AS U3
  DIM l(0 TO 2) AS L4 = {(1), (2), (3)}
  DIM s(0 TO 2) AS S6
  DIM f(0 TO 2) AS F4 = {(1), (2), (3)}
  u(2).a = 9: s(2).a = 9
  b(1) = mkB1(70): u(1) = mkU3(70): l(1) = mkL4(70): s(1) = mkS6(70): f(1) = mkF4(70)
  PRINT b(0).a; b(1).a; b(2).a
  PRINT u(1).a; u(1).b; u(1).c; u(2).a
  PRINT l(0).a; l(1).a; l(2).a
  PRINT s(1).a; s(1).b; s(1).c; s(2).a
  PRINT f(0).a; f(1).a; f(2).a
END SUB

elements()
g1 = mkS2(50)
g2(1) = mkS2(60)
PRINT g1.a; g2(0).a; g2(1).a; g2(2).a; g2(3).a
DIM o AS Outer
o.y.a = 7: o.z = 8
o.x = mkS2(40)
PRINT o.x.a; o.y.a; o.z
DIM i AS S2 = mkS2(30), after AS SHORT = 5
PRINT i.a; after; mkS2(20).a; mkU3(20).c
