' Nested types reached field by field, anonymous unions whose fields share
' their storage, and members of a function's record result
TYPE Vec2
  x AS SINGLE
  y AS SINGLE
END TYPE
TYPE Segment
  a AS Vec2
  b AS Vec2
  id AS SHORT
END TYPE
TYPE Word32
  UNION
    value AS ULONG
    TYPE
      lo AS USHORT
      hi AS USHORT
    END TYPE
    b(0 TO 3) AS UBYTE
  END UNION
  count AS INTEGER
END TYPE
UNION Number
  i AS LONGINT
  d AS DOUBLE
END UNION
DIM s AS Segment
s.a.x = 1.5
s.a.y = -2
s.b.x = s.a.x * 2
s.b.y = s.a.y + 10
s.id = 42
PRINT s.a.x; s.a.y; s.b.x; s.b.y; s.id
DIM w AS Word32
w.value = &h12345678
w.count = 3
PRINT HEX(w.lo); " "; HEX(w.hi); " "; HEX(w.b(0)); " "; HEX(w.b(3)); w.count
w.hi = &hABCD
PRINT HEX(w.value)
DIM n AS Number
n.d = 1
PRINT HEX(n.i)
n.i = 0
PRINT n.d
FUNCTION makeVec(BYVAL a AS SINGLE) AS Vec2
  DIM r AS Vec2
  r.x = a
  r.y = a * 3
  makeVec = r
END FUNCTION
PRINT makeVec(2).x; makeVec(2).y
