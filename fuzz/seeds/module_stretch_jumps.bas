' Module-level code long enough to go out in stretches, with jumps in and
' out of blocks across them, string temporaries in conditions and SELECT
DIM SHARED total AS LONG
DIM s AS STRING = "ab"
DIM n AS INTEGER
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
n += 0
n += 1
n += 2
n += 3
n += 4
n += 5
n += 6
back:
IF LEN(s & "x") < 6 THEN
  s &= "c"
  SCOPE
    DIM t AS STRING = s & s
  inner:
    total += LEN(t)
  END SCOPE
  GOTO back
END IF
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
total += 0
total += 1
total += 2
total += 3
total += 4
SELECT CASE s & "!"
  CASE "abccc!": PRINT "three"
  CASE ELSE: PRINT "other"
END SELECT
FOR i AS INTEGER = 1 TO 3
  IF i = 2 THEN GOTO skip
  PRINT i; MID(s, i, 1)
skip:
NEXT
GOTO done
PRINT "never"
done:
PRINT n; total; s
