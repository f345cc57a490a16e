' Roman numerals both ways: the greedy table for writing, a strict reader
' that refuses malformed numerals (VV, IIII, IC, MMMM), and a check that
' every number from 1 to 3999 reads back as itself.
DIM SHARED values(12) AS INTEGER = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1}
DIM SHARED symbols(12) AS STRING
FOR i AS INTEGER = 0 TO 12
  READ symbols(i)
NEXT
DATA "M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"

FUNCTION ToRoman(BYVAL n AS INTEGER) AS STRING
  IF n < 1 OR n > 3999 THEN RETURN "?"
  DIM r AS STRING
  FOR i AS INTEGER = 0 TO 12
    WHILE n >= values(i)
      r &= symbols(i)
      n -= values(i)
    WEND
  NEXT
  RETURN r
END FUNCTION

FUNCTION Digit(c AS STRING) AS INTEGER
  SELECT CASE c
  CASE "I": RETURN 1
  CASE "V": RETURN 5
  CASE "X": RETURN 10
  CASE "L": RETURN 50
  CASE "C": RETURN 100
  CASE "D": RETURN 500
  CASE "M": RETURN 1000
  END SELECT
  RETURN 0
END FUNCTION

' The value of a numeral, or -1 when it is not one that ToRoman writes.
FUNCTION FromRoman(text AS STRING) AS INTEGER
  DIM s AS STRING = UCASE(TRIM(text))
  IF LEN(s) = 0 THEN RETURN -1
  DIM total AS INTEGER, i AS INTEGER = 1
  WHILE i <= LEN(s)
    DIM v AS INTEGER = Digit(MID(s, i, 1))
    IF v = 0 THEN RETURN -1
    DIM nxt AS INTEGER = IIF(i < LEN(s), Digit(MID(s, i + 1, 1)), 0)
    IF nxt > v THEN
      total += nxt - v
      i += 2
    ELSE
      total += v
      i += 1
    END IF
  WEND
  ' Only the canonical spelling counts.
  IF ToRoman(total) <> s THEN RETURN -1
  RETURN total
END FUNCTION

FOR k AS INTEGER = 0 TO 9
  DIM n AS INTEGER
  READ n
  PRINT USING "#####  &"; n; ToRoman(n)
NEXT
DATA 1, 4, 9, 14, 40, 90, 400, 1994, 2024, 3999

DIM tests(8) AS STRING = {"XIV", "mcmxciv", " MMXXIV ", "IIII", "VV", "IC", "MMMM", "XLII", "ABC"}
FOR i AS INTEGER = 0 TO 8
  DIM v AS INTEGER = FromRoman(tests(i))
  IF v < 0 THEN
    PRINT "["; tests(i); "] is not a numeral"
  ELSE
    PRINT "["; tests(i); "] ="; v
  END IF
NEXT

DIM bad AS INTEGER, longest AS INTEGER, longestAt AS INTEGER, letters AS LONG
FOR n AS INTEGER = 1 TO 3999
  DIM r AS STRING = ToRoman(n)
  IF FromRoman(r) <> n THEN bad += 1
  letters += LEN(r)
  IF LEN(r) > longest THEN longest = LEN(r) : longestAt = n
NEXT
PRINT "round trip failures:"; bad
PRINT "longest:"; longest; " at"; longestAt; " "; ToRoman(longestAt)
PRINT "letters in 1..3999:"; letters
PRINT ToRoman(0); ToRoman(4000)
