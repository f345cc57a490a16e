' Dynamic array fields: sized by REDIM through the record, reached through
' the descriptor inside it, and copied with the record element by element
TYPE Bag
  items(ANY) AS STRING
  nums(ANY) AS DOUBLE
  count AS INTEGER
END TYPE
DIM a AS Bag
REDIM a.items(1 TO 3)
REDIM a.nums(2)
a.items(1) = "one"
a.items(3) = "three"
a.nums(2) = 2.5
a.count = 3
DIM b AS Bag
b = a
b.items(1) = "uno"
b.nums(2) = -1
PRINT a.items(1); " "; a.items(3); a.nums(2); a.count
PRINT b.items(1); " "; b.items(3); b.nums(2); b.count
REDIM b.items(1 TO 1)
b.items(1) = "solo"
a = b
PRINT a.items(1); a.nums(2); a.count
