' Conway's life on a small torus, deprecated dialect
CONST W = 12, H = 8
DIM SHARED grid(W - 1, H - 1) AS INTEGER, nxt(W - 1, H - 1) AS INTEGER
DIM x, y, gen
READ n
FOR i = 1 TO n
  READ x, y
  grid(x, y) = 1
NEXT
DATA 5, 1,0, 2,1, 0,2, 1,2, 2,2

FUNCTION neighbours(BYVAL cx AS INTEGER, BYVAL cy AS INTEGER) AS INTEGER
  DIM AS INTEGER s, dx, dy
  FOR dy = -1 TO 1
    FOR dx = -1 TO 1
      IF dx <> 0 OR dy <> 0 THEN
        s += grid((cx + dx + W) MOD W, (cy + dy + H) MOD H)
      END IF
    NEXT
  NEXT
  RETURN s
END FUNCTION

SUB show(BYVAL g AS INTEGER)
  DIM AS INTEGER x, y, alive
  PRINT "gen"; g
  FOR y = 0 TO H - 1
    DIM row AS STRING
    FOR x = 0 TO W - 1
      IF grid(x, y) THEN row += "#": alive += 1 ELSE row += "."
    NEXT
    PRINT row
  NEXT
  PRINT "alive"; alive
END SUB

FOR gen = 0 TO 8
  IF gen MOD 4 = 0 THEN show gen
  FOR y = 0 TO H - 1
    FOR x = 0 TO W - 1
      n = neighbours(x, y)
      SELECT CASE n
        CASE 3: nxt(x, y) = 1
        CASE 2: nxt(x, y) = grid(x, y)
        CASE ELSE: nxt(x, y) = 0
      END SELECT
    NEXT
  NEXT
  FOR y = 0 TO H - 1: FOR x = 0 TO W - 1: grid(x, y) = nxt(x, y): NEXT: NEXT
NEXT
