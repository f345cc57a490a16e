' The qb dialect: SCREEN with its active and visible pages, PCOPY, GET into an
' array in the classic layout, PUT from it, and WAIT on the retrace port
SCREEN 7, 0, 1, 0
LINE (0, 0)-(9, 4), 12, BF
PRINT POINT(5, 2)
SCREEN 7, 0, 0, 0
PRINT POINT(5, 2)
PCOPY 1, 0
PRINT POINT(5, 2)
DIM a(50) AS INTEGER
GET (0, 0)-(9, 4), a
PRINT a(0) \ 8; a(0) AND 7; a(1)
PUT (20, 20), a, PSET
PRINT POINT(29, 24); POINT(30, 24)
PUT (20, 20), a
PRINT POINT(25, 22)
WAIT &H3DA, 8
PRINT "retrace"
