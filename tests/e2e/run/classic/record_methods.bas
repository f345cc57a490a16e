' Methods, virtual methods, operators and properties that take and return
' small records.
TYPE P2 : x AS LONG : y AS LONG : END TYPE
TYPE FD : d AS DOUBLE : END TYPE
TYPE FS : f AS SINGLE : END TYPE
TYPE T3 : a AS UBYTE : b AS UBYTE : c AS UBYTE : END TYPE

TYPE Shape EXTENDS OBJECT
  id AS INTEGER
  DECLARE VIRTUAL FUNCTION corner() AS P2
  DECLARE VIRTUAL FUNCTION area() AS FD
  DECLARE VIRTUAL FUNCTION scaled(BYVAL k AS FS) AS FS
  DECLARE FUNCTION tag() AS T3
  DECLARE STATIC FUNCTION origin() AS P2
  DECLARE PROPERTY pos() AS P2
  DECLARE PROPERTY pos(BYVAL p AS P2)
  px AS LONG
  py AS LONG
END TYPE
FUNCTION Shape.corner() AS P2
  RETURN TYPE<P2>(px, py)
END FUNCTION
FUNCTION Shape.area() AS FD
  RETURN TYPE<FD>(0)
END FUNCTION
FUNCTION Shape.scaled(BYVAL k AS FS) AS FS
  RETURN TYPE<FS>(k.f * id)
END FUNCTION
FUNCTION Shape.tag() AS T3
  RETURN TYPE<T3>(65 + id, 66 + id, 67 + id)
END FUNCTION
STATIC FUNCTION Shape.origin() AS P2
  RETURN TYPE<P2>(0, 0)
END FUNCTION
PROPERTY Shape.pos() AS P2
  RETURN TYPE<P2>(px, py)
END PROPERTY
PROPERTY Shape.pos(BYVAL p AS P2)
  px = p.x: py = p.y
END PROPERTY

TYPE Rect EXTENDS Shape
  w AS DOUBLE
  h AS DOUBLE
  DECLARE FUNCTION corner() AS P2 OVERRIDE
  DECLARE FUNCTION area() AS FD OVERRIDE
  DECLARE FUNCTION scaled(BYVAL k AS FS) AS FS OVERRIDE
END TYPE
FUNCTION Rect.corner() AS P2
  DIM b AS P2 = BASE.corner()
  RETURN TYPE<P2>(b.x + CLNG(w), b.y + CLNG(h))
END FUNCTION
FUNCTION Rect.area() AS FD
  RETURN TYPE<FD>(w * h)
END FUNCTION
FUNCTION Rect.scaled(BYVAL k AS FS) AS FS
  DIM b AS FS = BASE.scaled(k)
  RETURN TYPE<FS>(b.f + w)
END FUNCTION

TYPE Disc EXTENDS Shape
  r AS DOUBLE
  DECLARE FUNCTION area() AS FD OVERRIDE
END TYPE
FUNCTION Disc.area() AS FD
  RETURN TYPE<FD>(3 * r * r)
END FUNCTION

OPERATOR + (BYVAL a AS P2, BYVAL b AS P2) AS P2
  RETURN TYPE<P2>(a.x + b.x, a.y + b.y)
END OPERATOR
OPERATOR * (BYVAL a AS FD, BYVAL b AS FD) AS FD
  RETURN TYPE<FD>(a.d * b.d)
END OPERATOR

FUNCTION showP(BYVAL p AS P2) AS STRING
  RETURN "(" & p.x & "," & p.y & ")"
END FUNCTION

DIM r AS Rect
r.id = 2: r.px = 1: r.py = 2: r.w = 3: r.h = 4
DIM c AS Disc
c.id = 3: c.px = -1: c.py = -1: c.r = 2
DIM shapes(1) AS Shape PTR = {@r, @c}
FOR i AS INTEGER = 0 TO 1
  WITH *shapes(i)
    DIM t AS T3 = .tag()
    PRINT showP(.corner()); .area().d; .scaled(TYPE<FS>(1.5)).f; " "; CHR(t.a, t.b, t.c); " "; showP(.pos)
  END WITH
NEXT
PRINT showP(r.corner() + c.corner() + Shape.origin())
PRINT (r.area() * c.area()).d
r.pos = TYPE<P2>(10, 20)
PRINT showP(r.pos); showP(shapes(0)->corner())
c.pos = r.pos + r.corner()
PRINT showP(c.pos)
