' Dynamic arrays: REDIM clears, REDIM PRESERVE keeps; nested initialisers fill
' rows in order
DIM a() AS INTEGER
REDIM a(1 TO 3)
DIM i AS INTEGER
FOR i = 1 TO 3
	a(i) = i * 11
NEXT
REDIM PRESERVE a(1 TO 5)
a(5) = 55
PRINT a(1); a(3); a(4); a(5)
REDIM a(2)
PRINT a(0); a(2)
DIM names() AS STRING
REDIM names(1)
names(0) = "x": names(1) = names(0) + "y"
REDIM PRESERVE names(2)
names(2) = names(1) + "z"
PRINT names(0); names(1); names(2)
DIM g(1 TO 2, 1 TO 2) AS DOUBLE
g(2, 2) = 0.5: g(1, 2) = -g(2, 2) * 3
PRINT g(1, 1); g(1, 2); g(2, 2)
DIM m(1, 1) AS INTEGER = {{1, 2}, {3, 4}}
PRINT m(0, 0); m(0, 1); m(1, 0); m(1, 1)
DIM f(1 TO 3) AS SINGLE = {1.5, 2.5, 3.25}
PRINT f(1) + f(3), f(2)
