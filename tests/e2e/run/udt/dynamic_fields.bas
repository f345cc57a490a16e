' Dynamic array fields: sized by REDIM through the record, reached through
' the descriptor inside it, and copied with the record element by element;
' bounds that are not constant size the array of every new record; an
' element of a function result's array comes from one call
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
DIM SHARED n AS INTEGER = 3
TYPE Sized
  a(1 TO n) AS STRING
  k AS INTEGER
END TYPE
DIM v AS Sized
v.a(3) = "last"
DIM w AS Sized
w = v
w.a(1) = "first"
PRINT v.a(1); "|"; v.a(3); "|"; w.a(1); "|"; w.a(3); w.k
DIM SHARED calls AS INTEGER
FUNCTION makeBag(BYVAL v AS INTEGER) AS Bag
  DIM r AS Bag
  REDIM r.nums(3)
  r.nums(2) = v + 0.5
  r.count = v
  calls += 1
  makeBag = r
END FUNCTION
PRINT makeBag(4).nums(2); makeBag(6).count; calls
