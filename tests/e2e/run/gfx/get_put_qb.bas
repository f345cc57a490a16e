' The qb dialect's GET writes the classic buffer on SCREEN 1-13: the width in
' bits (pixels times the bits of a pixel in one plane), the height, then each
' row's bytes plane by plane; arrays sized by those numbers hold it, and PUT
' reads it back.
' The results are printed after SCREEN 0: PRINT would draw them onto the page that is checked.
SCREEN 13
FOR x = 0 TO 9: PSET (x, x), x + 1: NEXT
DIM a(51) AS INTEGER
GET (0, 0)-(9, 9), a
r$ = STR$(a(0)) + STR$(a(1)) + STR$(a(2)) + STR$(a(7)) + CHR$(10)
PUT (100, 100), a, PSET
r$ = r$ + STR$(POINT(100, 100)) + STR$(POINT(109, 109)) + STR$(POINT(101, 100)) + CHR$(10)

SCREEN 12
FOR x = 0 TO 9: PSET (x, 0), x + 6: NEXT
DIM b(41) AS INTEGER
GET (0, 0)-(9, 9), b
r$ = r$ + STR$(b(0)) + STR$(b(1))
FOR i = 2 TO 5: r$ = r$ + " " + HEX$(b(i) AND &HFFFF): NEXT
r$ = r$ + CHR$(10)
PUT (100, 100), b, PSET
FOR x = 100 TO 109: r$ = r$ + STR$(POINT(x, 100)): NEXT
r$ = r$ + STR$(POINT(100, 101)) + CHR$(10)

SCREEN 1
FOR x = 0 TO 9: PSET (x, 0), x MOD 4: NEXT
DIM c(10) AS INTEGER
GET (0, 0)-(9, 1), c
r$ = r$ + STR$(c(0)) + STR$(c(1)) + " " + HEX$(c(2) AND &HFFFF) + " " + HEX$(c(3) AND &HFFFF) + CHR$(10)
PUT (100, 100), c, PSET
FOR x = 100 TO 109: r$ = r$ + STR$(POINT(x, 100)): NEXT
SCREEN 0
PRINT r$
