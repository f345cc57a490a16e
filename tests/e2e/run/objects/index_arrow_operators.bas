' An object indexed through its [] operator and reached through global
' -> and * operators, in expressions and as assignment targets.
TYPE Point2
  x AS INTEGER
  y AS INTEGER
END TYPE

TYPE Grid
  cells(0 TO 3) AS Point2
  hits AS INTEGER
  DECLARE OPERATOR [](BYVAL i AS INTEGER) BYREF AS Point2
END TYPE
OPERATOR Grid.[](BYVAL i AS INTEGER) BYREF AS Point2
  hits += 1
  RETURN cells(i)
END OPERATOR

TYPE Bytes
  b(0 TO 7) AS UBYTE
  DECLARE OPERATOR [](BYVAL i AS INTEGER) BYREF AS UBYTE
END TYPE
OPERATOR Bytes.[](BYVAL i AS INTEGER) BYREF AS UBYTE
  RETURN b(i AND 7)
END OPERATOR

TYPE Handle
  target AS Point2 PTR
END TYPE
OPERATOR -> (BYREF h AS Handle) BYREF AS Point2
  RETURN *h.target
END OPERATOR
OPERATOR * (BYREF h AS Handle) BYREF AS Point2
  RETURN *h.target
END OPERATOR

DIM g AS Grid
g[1].x = 10
g[1].y = g[1].x * 2
g[2] = g[1]
g[2].x += 1
PRINT g[1].x; g[1].y; g[2].x; g[2].y; " hits"; g.hits

DIM bs AS Bytes
FOR i AS INTEGER = 0 TO 9
  bs[i] += i
NEXT
FOR i AS INTEGER = 0 TO 7
  PRINT bs[i];
NEXT
PRINT

DIM pt AS Point2
DIM h AS Handle
h.target = @pt
h->x = 3
h->y = h->x + 4
(*h).x *= 5
PRINT pt.x; pt.y; h->x + h->y
DIM hp AS Handle PTR = @h
PRINT (*hp)->y
