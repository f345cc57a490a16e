' Knight's tour by Warnsdorff's rule on boards of 5 to 8 squares a side
DIM SHARED board(0 TO 7, 0 TO 7) AS INTEGER
DIM SHARED dx(7) AS INTEGER = {1, 2, 2, 1, -1, -2, -2, -1}
DIM SHARED dy(7) AS INTEGER = {2, 1, -1, -2, -2, -1, 1, 2}
DIM SHARED size AS INTEGER

FUNCTION Free(x AS INTEGER, y AS INTEGER) AS BOOLEAN
  RETURN x >= 0 ANDALSO x < size ANDALSO y >= 0 ANDALSO y < size ANDALSO board(x, y) = 0
END FUNCTION

FUNCTION Degree(x AS INTEGER, y AS INTEGER) AS INTEGER
  DIM n AS INTEGER
  FOR k AS INTEGER = 0 TO 7
    IF Free(x + dx(k), y + dy(k)) THEN n += 1
  NEXT
  RETURN n
END FUNCTION

FUNCTION Tour(sx AS INTEGER, sy AS INTEGER) AS INTEGER
  DIM AS INTEGER x = sx, y = sy, stepNo = 1
  board(x, y) = 1
  DO WHILE stepNo < size * size
    DIM AS INTEGER best = -1, bestDeg = 9
    FOR k AS INTEGER = 0 TO 7
      DIM AS INTEGER nx = x + dx(k), ny = y + dy(k)
      IF Free(nx, ny) THEN
        DIM d AS INTEGER = Degree(nx, ny)
        IF d < bestDeg THEN bestDeg = d : best = k
      END IF
    NEXT
    IF best < 0 THEN EXIT DO
    x += dx(best) : y += dy(best)
    stepNo += 1
    board(x, y) = stepNo
  LOOP
  RETURN stepNo
END FUNCTION

FOR size = 5 TO 8
  ERASE board
  DIM reached AS INTEGER = Tour(0, 0)
  PRINT size; "x"; size; ": reached"; reached; " of"; size * size
  IF size = 5 OR size = 8 THEN
    FOR y AS INTEGER = 0 TO size - 1
      FOR x AS INTEGER = 0 TO size - 1
        PRINT USING "###"; board(x, y);
      NEXT
      PRINT
    NEXT
  END IF
NEXT
