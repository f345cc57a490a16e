' Static initialisers of records with bitfields after ordinary fields, of
' arrays and records holding them, and of records with unions: each value
' lands where every back end places it, and a union takes one value
TYPE B
  a AS LONG
  s AS STRING * 3
  w AS SHORT
  g AS SINGLE
  lo : 3 AS LONG
  hi : 20 AS LONG
  z AS SHORT
END TYPE
TYPE Outer
  k AS BYTE
  inner AS B
  n AS LONG
END TYPE
TYPE PB FIELD = 1
  k AS BYTE
  w AS SHORT
  f : 4 AS SHORT
END TYPE
TYPE U
  tag AS BYTE
  UNION
    i AS LONG
    sh AS SHORT
  END UNION
  after AS SHORT
  last AS LONG
END TYPE
TYPE UB
  tag AS BYTE
  UNION
    i AS LONG
    f : 5 AS LONG
  END UNION
  after AS LONG
END TYPE
TYPE V
  tag AS BYTE
  UNION
    a AS SHORT
    TYPE
      b AS SHORT
      c AS LONG
    END TYPE
  END UNION
  after AS LONG
END TYPE
TYPE W
  tag AS BYTE
  UNION
    TYPE
      b AS SHORT
      c AS LONG
    END TYPE
    d AS LONG
  END UNION
  after AS LONG
END TYPE

DIM SHARED x AS B = (-1000, "ab", -3, 1.25)
DIM SHARED arr(0 TO 2) AS B = {(1, "x"), (2, "yz", 3)}
DIM SHARED o AS Outer = (9, (7, "q", 8, 0.5), 77)
DIM SHARED pb AS PB = (200, -2)
DIM SHARED u1 AS U = (7, 42, 9, 10)
DIM SHARED ua(0 TO 1) AS U = {(1, -5, 2), (3, 70000, 4, 5)}
DIM SHARED ub AS UB = (4, 33, 6)
DIM SHARED v AS V = (1, 2, 3)
DIM SHARED w AS W = (1, 2, 3, 4)

SUB dump(BYVAL p AS UBYTE PTR, BYVAL n AS INTEGER)
  DIM i AS INTEGER
  FOR i = 0 TO n - 1
    PRINT HEX(p[i], 2);
  NEXT
  PRINT
END SUB

PRINT x.a; " "; x.s; x.w; x.g; x.lo; x.hi; x.z
PRINT arr(0).a; " "; arr(0).s; arr(1).a; " "; arr(1).s; arr(1).w; arr(2).a
PRINT o.k; o.inner.a; " "; o.inner.s; o.inner.w; o.inner.g; o.n
PRINT SIZEOF(Outer); OFFSETOF(Outer, inner); OFFSETOF(Outer, n)
PRINT pb.k; pb.w; pb.f
PRINT u1.tag; u1.i; u1.after; u1.last
PRINT ua(0).tag; ua(0).i; ua(0).after; ua(1).tag; ua(1).i; ua(1).after; ua(1).last
PRINT ub.tag; ub.i; ub.after
PRINT v.tag; v.a; v.c; v.after
PRINT w.tag; w.b; w.c; w.after
dump(CAST(UBYTE PTR, @x), SIZEOF(B))
dump(CAST(UBYTE PTR, @o), SIZEOF(Outer))
dump(CAST(UBYTE PTR, @pb), SIZEOF(PB))
dump(CAST(UBYTE PTR, @ua(0)), 2 * SIZEOF(U))
x.lo = 5
x.hi = 1000000
PRINT x.a; x.lo; x.hi; x.z
