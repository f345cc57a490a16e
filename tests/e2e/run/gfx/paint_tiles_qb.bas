' The qb dialect reads PAINT tiles in the classic layout: each row is one byte
' per bit plane on the 16-colour screens and one byte on the 2- and 4-colour
' ones, the leftmost pixel in the high bits; the rows repeat downwards.
' The results are printed after SCREEN 0: PRINT would draw them onto the page that is checked.
SCREEN 12
LINE (0, 0)-(30, 10), 15, B
PAINT (5, 5), CHR$(&H81) + CHR$(&H42) + CHR$(&H24) + CHR$(&H18) + CHR$(&HF0) + CHR$(0) + CHR$(&HF) + CHR$(0), 15
FOR y = 4 TO 5
  FOR x = 8 TO 15: r$ = r$ + STR$(POINT(x, y)): NEXT
  r$ = r$ + CHR$(10)
NEXT
r$ = r$ + STR$(POINT(16, 5)) + STR$(POINT(24, 4)) + STR$(POINT(30, 5)) + CHR$(10)
SCREEN 2
LINE (0, 0)-(30, 10), 1, B
PAINT (5, 5), CHR$(&HA5), 1
FOR x = 8 TO 15: r$ = r$ + STR$(POINT(x, 5)): NEXT
r$ = r$ + CHR$(10)
SCREEN 1
LINE (0, 0)-(30, 10), 3, B
PAINT (5, 5), CHR$(&H1B), 3
FOR x = 8 TO 15: r$ = r$ + STR$(POINT(x, 5)): NEXT
SCREEN 0
PRINT r$
