' Module-level code long enough to be written out in several stretches while
' procedures end between them: DATA read before it is declared, strings and
' objects that live across the stretches, a procedure used before and after
' its body, a jump table, and jumps out of blocks and back over declarations.
TYPE Tally
  count AS INTEGER
  DECLARE CONSTRUCTOR()
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR Tally()
  PRINT "tally up"
END CONSTRUCTOR
DESTRUCTOR Tally()
  PRINT "tally down"; count
END DESTRUCTOR

DECLARE SUB Report(BYREF label AS STRING, BYVAL value AS INTEGER)
DIM SHARED total AS INTEGER
DIM counted AS Tally
DIM words AS STRING
DIM i AS INTEGER, n AS INTEGER
DIM word AS STRING

READ n
FOR i = 1 TO n
  READ word
  IF LEN(words) > 0 THEN words &= ","
  words &= UCASE(word)
  counted.count += 1
NEXT
Report("words", counted.count)
PRINT words

DIM squares AS STRING
FOR i = 1 TO 6
  squares &= STR(i * i) & " "
NEXT
PRINT RTRIM(squares)

DIM kind AS STRING
FOR i = 0 TO 7
  SELECT CASE i
  CASE 0: kind = "zero"
  CASE 1: kind = "one"
  CASE 2: kind = "two"
  CASE 3: kind = "three"
  CASE 4, 5: kind = "four-five"
  CASE ELSE: kind = "many"
  END SELECT
  PRINT i; " "; kind
NEXT

SCOPE
  DIM inner AS STRING = "inner " & LEFT(words, 5)
  DIM held AS Tally
  held.count = 7
  PRINT inner
END SCOPE

SUB Report(BYREF label AS STRING, BYVAL value AS INTEGER)
  total += value
  PRINT label; " ="; value; " (total"; total; ")"
END SUB

PRIVATE FUNCTION Twice(BYVAL x AS INTEGER) AS INTEGER
  RETURN x * 2
END FUNCTION

Report("twice", Twice(21))
DIM acc AS LONGINT = 1
FOR i = 1 TO 15
  acc = acc * 3 MOD 1000003
NEXT
Report("acc", CINT(acc MOD 1000))

WHILE total < 100
  total += 17
WEND
PRINT "total"; total

DIM mixed AS STRING = MID(words, 3, 4) & "|" & RIGHT(squares, 4)
PRINT mixed

RESTORE
READ n
PRINT "first item again:"; n

' Jumps checked as soon as their labels are known: each destroys the
' strings it leaves or jumps back over.
FOR i = 1 TO 3
  DIM s AS STRING = "pass" & STR(i)
  IF i = 2 THEN EXIT FOR
  PRINT s
NEXT
DIM laps AS INTEGER = 0
again:
DIM lap AS STRING = "lap" & STR(laps)
laps += 1
IF laps < 3 THEN GOTO again
PRINT lap
SCOPE
  DIM u AS STRING = "unused"
  IF laps = 3 THEN GOTO done
  PRINT u
END SCOPE
done:
PRINT "jumped"; laps

DATA 4, "alpha", "beta", "gamma", "delta"
