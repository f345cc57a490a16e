' Array fields indexed with constants and variables, arrays of records,
' and whole records copied by assignment
TYPE Grid
  cells(1 TO 3, 0 TO 2) AS SHORT
  total AS LONG
END TYPE
TYPE Item
  code AS INTEGER
  price AS DOUBLE
  label AS STRING * 6
END TYPE
DIM g AS Grid
DIM r AS INTEGER, c AS INTEGER
FOR r = 1 TO 3
  FOR c = 0 TO 2
    g.cells(r, c) = r * 10 + c
    g.total += g.cells(r, c)
  NEXT
NEXT
PRINT g.cells(1, 0); g.cells(2, 1); g.cells(3, 2); g.total
DIM items(1 TO 3) AS Item
DIM i AS INTEGER
FOR i = 1 TO 3
  items(i).code = 100 + i
  items(i).price = i * 1.25
NEXT
items(2).label = "second"
PRINT items(1).code; items(2).code; items(3).price; " "; items(2).label
DIM copy AS Item
copy = items(2)
copy.code = 7
PRINT copy.code; items(2).code; copy.price; " "; copy.label
items(3) = copy
PRINT items(3).code; items(3).label
DIM h AS Grid
h = g
h.cells(2, 1) = -1
PRINT h.cells(2, 1); g.cells(2, 1); h.total
