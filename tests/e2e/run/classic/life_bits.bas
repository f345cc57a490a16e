' Life on a 32 x 16 torus, one ULONG per row: the neighbours of a whole row
' are counted at once with bitwise adders, the way tight old programs did
' it. A glider, a blinker and an R-pentomino run for 40 generations.
CONST W = 32, H = 16
DIM SHARED board(H - 1) AS ULONG, nxt(H - 1) AS ULONG

FUNCTION RotL(BYVAL x AS ULONG) AS ULONG
  RETURN (x SHL 1) OR (x SHR (W - 1))
END FUNCTION

FUNCTION RotR(BYVAL x AS ULONG) AS ULONG
  RETURN (x SHR 1) OR (x SHL (W - 1))
END FUNCTION

SUB Place(pattern AS STRING, BYVAL row AS INTEGER, BYVAL col AS INTEGER)
  DIM r AS INTEGER = row, c AS INTEGER = col
  FOR i AS INTEGER = 1 TO LEN(pattern)
    SELECT CASE MID(pattern, i, 1)
    CASE "/" : r += 1 : c = col
    CASE "#" : board(r MOD H) OR= CULNG(1) SHL (c MOD W) : c += 1
    CASE ELSE : c += 1
    END SELECT
  NEXT
END SUB

SUB Generation()
  FOR y AS INTEGER = 0 TO H - 1
    DIM up AS ULONG = board((y + H - 1) MOD H), here AS ULONG = board(y), dn AS ULONG = board((y + 1) MOD H)
    ' eight neighbour rows, summed bit-wise into a 3-bit count (s2 s1 s0)
    DIM n(7) AS ULONG = {RotL(up), up, RotR(up), RotL(here), RotR(here), RotL(dn), dn, RotR(dn)}
    DIM s0 AS ULONG, s1 AS ULONG, s2 AS ULONG
    FOR k AS INTEGER = 0 TO 7
      DIM c0 AS ULONG = s0 AND n(k)
      s0 XOR= n(k)
      DIM c1 AS ULONG = s1 AND c0
      s1 XOR= c0
      s2 OR= c1
    NEXT
    ' alive next: count 3, or count 2 and alive now (counts of 4+ set s2)
    nxt(y) = (NOT s2) AND s1 AND (s0 OR here)
  NEXT
  FOR y AS INTEGER = 0 TO H - 1 : board(y) = nxt(y) : NEXT
END SUB

FUNCTION Population() AS INTEGER
  DIM total AS INTEGER
  FOR y AS INTEGER = 0 TO H - 1
    DIM x AS ULONG = board(y)
    WHILE x
      x AND= x - 1
      total += 1
    WEND
  NEXT
  RETURN total
END FUNCTION

SUB Show()
  FOR y AS INTEGER = 0 TO H - 1
    DIM line_ AS STRING = ""
    FOR x AS INTEGER = 0 TO W - 1
      line_ &= IIF((board(y) SHR x) AND 1, "#", ".")
    NEXT
    PRINT line_
  NEXT
END SUB

Place(".#/..#/###", 1, 1)
Place("###", 12, 4)
Place(".##/##/.#", 6, 18)
Show()
DIM sig AS ULONG = 0
FOR g AS INTEGER = 1 TO 40
  Generation()
  IF g MOD 10 = 0 THEN
    sig = 0
    FOR y AS INTEGER = 0 TO H - 1 : sig = (sig * 31 + board(y)) AND &HFFFFFFFF : NEXT
    PRINT "gen"; g; " population"; Population(); " signature "; HEX(sig, 8)
  END IF
NEXT
Show()
