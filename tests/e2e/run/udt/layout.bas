' One record per packing and a few mixed ones: sizes, field offsets, static
' initialisers and the bytes PUT # writes agree under every back end
TYPE F1 FIELD = 1
  a AS BYTE
  b AS LONGINT
  c AS SHORT
  d AS DOUBLE
END TYPE
TYPE F2 FIELD = 2
  a AS BYTE
  b AS LONGINT
  c AS SHORT
  d AS DOUBLE
END TYPE
TYPE F4 FIELD = 4
  a AS BYTE
  b AS LONGINT
  c AS SHORT
  d AS DOUBLE
END TYPE
TYPE F8 FIELD = 8
  a AS BYTE
  b AS LONGINT
  c AS SHORT
  d AS DOUBLE
END TYPE
TYPE FD
  a AS BYTE
  b AS LONGINT
  c AS SHORT
  d AS DOUBLE
END TYPE
TYPE Inner
  x AS SHORT
  y AS DOUBLE
END TYPE
TYPE Mixed
  a AS BYTE
  s AS STRING * 3
  n AS LONG
  inner AS Inner
  v(1 TO 3) AS SHORT
  k AS BYTE
  UNION
    i AS LONG
    f AS DOUBLE
  END UNION
END TYPE
TYPE Bits
  tag AS BYTE
  lo : 3 AS LONG
  mid : 9 AS LONG
  hi : 20 AS LONG
  tail AS SHORT
END TYPE
TYPE Packed FIELD = 1
  a AS BYTE
  inner AS Inner
  arr(0 TO 1) AS Inner
  z AS BYTE
END TYPE

DIM SHARED g1 AS F1 = (1, -2, 3, 4.5)
DIM SHARED g2 AS F2 = (5, 6000000000, -7, 0.25)
DIM SHARED g4 AS F4 = (7, 123456789012, -3, 2.25)
DIM SHARED g8 AS F8 = (9, -10, 11, -12.5)
DIM SHARED gd AS FD = (13, 14, 15, 16.75)
DIM SHARED gm AS Mixed = (1, "abc", 2, (4, 5.5), {6, 7}, 8)
DIM SHARED gp AS Packed = (1, (2, 3.5), {(4, 4.5), (5, 5.5)}, 6)
DIM SHARED ga(0 TO 2) AS F2 = {(1, 2, 3, 4), (5, 6, 7, 8)}

' The distance of a member from its record, for the members OFFSETOF cannot name
#define OFS(v, f) (CAST(INTEGER, @v.f) - CAST(INTEGER, @v))

PRINT SIZEOF(F1); SIZEOF(F2); SIZEOF(F4); SIZEOF(F8); SIZEOF(FD)
PRINT OFFSETOF(F1, b); OFFSETOF(F1, c); OFFSETOF(F1, d)
PRINT OFFSETOF(F2, b); OFFSETOF(F2, c); OFFSETOF(F2, d)
PRINT OFFSETOF(F4, b); OFFSETOF(F4, c); OFFSETOF(F4, d)
PRINT OFFSETOF(F8, b); OFFSETOF(F8, c); OFFSETOF(F8, d)
PRINT OFS(gd, b); OFS(gd, c); OFS(gd, d)
PRINT g1.a; g1.b; g1.c; g1.d
PRINT g2.a; g2.b; g2.c; g2.d
PRINT g4.a; g4.b; g4.c; g4.d
PRINT g8.a; g8.b; g8.c; g8.d
PRINT gd.a; gd.b; gd.c; gd.d

PRINT SIZEOF(Mixed); OFFSETOF(Mixed, s); OFFSETOF(Mixed, n); OFFSETOF(Mixed, i); OFFSETOF(Mixed, f); _
  OFFSETOF(Mixed, inner); OFS(gm, v(1)); OFFSETOF(Mixed, k)
PRINT gm.a; " "; gm.s; gm.n; gm.i; gm.inner.x; gm.inner.y; gm.v(1); gm.v(2); gm.v(3); gm.k
PRINT SIZEOF(Packed); OFS(gp, inner); OFS(gp, arr(0)); OFS(gp, arr(1)); OFS(gp, z)
PRINT gp.a; gp.inner.x; gp.inner.y; gp.arr(0).x; gp.arr(0).y; gp.arr(1).x; gp.arr(1).y; gp.z
PRINT SIZEOF(ga); ga(0).b; ga(0).d; ga(1).a; ga(1).d; ga(2).a; ga(2).d

DIM b AS Bits
b.tag = 1
b.lo = 5
b.mid = 300
b.hi = 1000000
b.tail = -2
PRINT SIZEOF(Bits); OFFSETOF(Bits, tail); b.tag; b.lo; b.mid; b.hi; b.tail

SUB dump(BYVAL p AS UBYTE PTR, BYVAL n AS INTEGER)
  DIM i AS INTEGER
  FOR i = 0 TO n - 1
    PRINT HEX(p[i], 2);
  NEXT
  PRINT
END SUB

' The bytes a record leaves in a file, padding included
DIM m AS Mixed
m = gm
OPEN "layout.tmp" FOR BINARY AS #1
PUT #1, , g4
PUT #1, , m
PUT #1, , b
CLOSE #1
DIM raw AS STRING
OPEN "layout.tmp" FOR BINARY AS #1
raw = SPACE(LOF(1))
GET #1, , raw
CLOSE #1
KILL "layout.tmp"
PRINT LEN(raw)
dump(STRPTR(raw), LEN(raw))
