' The qb dialect: SCREEN with its active and visible pages, PCOPY, GET into an
' array in the classic layout, PUT from it, and WAIT on the retrace port. The
' shapes keep clear of the top left, where PRINT writes its text.
SCREEN 7, 0, 1, 0
LINE (200, 100)-(209, 104), 12, BF
PRINT POINT(205, 102)
SCREEN 7, 0, 0, 0
PRINT POINT(205, 102)
PCOPY 1, 0
PRINT POINT(205, 102)
DIM a(50) AS INTEGER
GET (200, 100)-(209, 104), a
PRINT a(0); a(1)
PUT (220, 120), a, PSET
PRINT POINT(229, 124); POINT(230, 124)
PUT (220, 120), a
PRINT POINT(225, 122)
WAIT &H3DA, 8
PRINT "retrace"
