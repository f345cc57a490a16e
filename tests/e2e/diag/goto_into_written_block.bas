' A jump back into a block written out long before still sees the
' variables whose initialisation it would skip.
DIM n AS INTEGER
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
FOR i AS INTEGER = 1 TO 2
  DIM s AS STRING = "x"
  DIM k AS INTEGER = 3
  IF k > 1 THEN
    DIM inner AS STRING = "y"
    PRINT inner
  END IF
inside:
  PRINT s; k
NEXT
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
n += 1 : n += 2 : n += 3 : n += 4 : n += 5 : n += 6 : n += 7 : n += 8 : n += 9 : n += 10
IF n < 0 THEN GOTO inside
