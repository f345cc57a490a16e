' With bound checking, indexes in range reach the elements they name
DIM a(1 TO 3) AS INTEGER
DIM z(0 TO 2) AS INTEGER
DIM m(1 TO 2, 0 TO 1) AS INTEGER
DIM i AS INTEGER
FOR i = 1 TO 3
	a(i) = i * 10
	z(i - 1) = i
NEXT
m(2, 1) = 21
i = 2
PRINT a(1); a(i); a(3); z(0); z(i)
PRINT m(i, 1); m(1, 0)
