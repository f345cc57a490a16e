' Whole arrays pass by descriptor: the callee reads and writes the caller's
' elements, static and dynamic arrays alike, and REDIM through the
' parameter resizes the caller's array.
SUB Fill(a() AS INTEGER, BYVAL first AS INTEGER, BYVAL last AS INTEGER, BYVAL v AS INTEGER)
	DIM i AS INTEGER
	FOR i = first TO last
		a(i) = v * i
	NEXT
END SUB

FUNCTION Total(a() AS INTEGER, BYVAL first AS INTEGER, BYVAL last AS INTEGER) AS INTEGER
	DIM i AS INTEGER, t AS INTEGER
	FOR i = first TO last
		t += a(i)
	NEXT
	Total = t
END FUNCTION

SUB Grow(words() AS STRING)
	REDIM PRESERVE words(1 TO 4)
	words(4) = "four"
END SUB

SUB SetCell(grid() AS DOUBLE, BYVAL r AS INTEGER, BYVAL c AS INTEGER, BYVAL v AS DOUBLE)
	grid(r, c) = v
END SUB

DIM fixed(1 TO 3) AS INTEGER
Fill fixed(), 1, 3, 5
PRINT fixed(1); fixed(2); fixed(3); Total(fixed(), 1, 3)

DIM dyn() AS INTEGER
REDIM dyn(0 TO 4)
Fill dyn(), 0, 4, 2
PRINT dyn(0); dyn(4); Total(dyn(), 0, 4)

DIM words() AS STRING
REDIM words(1 TO 2)
words(1) = "one"
Grow words()
PRINT words(1); " "; words(2); "|"; words(4)

DIM grid(1 TO 2, 1 TO 3) AS DOUBLE
SetCell grid(), 2, 3, 1.5
SetCell grid(), 1, 1, -2
PRINT grid(1, 1); grid(2, 3); grid(1, 3)

' An element of an array is a variable: it passes BYREF like one.
SUB Double_(BYREF n AS INTEGER)
	n *= 2
END SUB
Double_ fixed(2)
Double_ dyn(4)
PRINT fixed(2); dyn(4)
