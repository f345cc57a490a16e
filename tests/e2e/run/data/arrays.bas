' Static arrays: default and explicit bounds, two dimensions, element types
' of their own, an initialiser
CONST N = 4
DIM vals(N) AS INTEGER
DIM grid(1 TO 2, 1 TO 3) AS LONG
DIM names(0 TO 2) AS STRING
DIM ds(-2 TO 2) AS DOUBLE
DIM i AS INTEGER, j AS INTEGER
FOR i = 0 TO N
	vals(i) = i * 10
NEXT
FOR i = 1 TO 2
	FOR j = 1 TO 3
		grid(i, j) = i * 100 + j
	NEXT
NEXT
names(0) = "a": names(1) = "bb": names(2) = names(0) + names(1)
FOR i = -2 TO 2
	ds(i) = i / 4
NEXT
PRINT vals(0); vals(N); vals(2) + vals(3)
PRINT grid(1, 3); grid(2, 1); grid(2, 3)
PRINT names(2); names(1)
PRINT ds(-2); ds(1); ds(2)
DIM inits(2) AS INTEGER = {7, 8, 9}
PRINT inits(0) + inits(2); inits(1)
