' Prints the months of a year three abreast, as the old calendar programs
' did: Zeller's congruence for the first weekday, leap years by the
' Gregorian rule, day numbers laid into a text grid with MID$.
DEFINT A-Z
DECLARE FUNCTION DayOfWeek% (y%, m%, d%)
DECLARE FUNCTION DaysIn% (y%, m%)
DIM names$(12), grid$(12, 7)

FOR m = 1 TO 12: READ names$(m): NEXT m
DATA January,February,March,April,May,June
DATA July,August,September,October,November,December

FOR yr = 2024 TO 2025
  PRINT SPACE$(30); yr
  FOR m = 1 TO 12
    FOR r = 1 TO 7: grid$(m, r) = SPACE$(21): NEXT r
    col = DayOfWeek%(yr, m, 1)
    r = 1
    FOR d = 1 TO DaysIn%(yr, m)
      MID$(grid$(m, r), col * 3 + 1, 3) = RIGHT$("  " + LTRIM$(STR$(d)), 3)
      col = col + 1
      IF col = 7 THEN col = 0: r = r + 1
    NEXT d
  NEXT m
  FOR q = 0 TO 3
    line1$ = "": line2$ = ""
    FOR k = 1 TO 3
      m = q * 3 + k
      t$ = names$(m)
      pad = (21 - LEN(t$)) \ 2
      line1$ = line1$ + LEFT$(SPACE$(pad) + t$ + SPACE$(21), 21) + "  "
      line2$ = line2$ + " Su Mo Tu We Th Fr Sa  "
    NEXT k
    PRINT RTRIM$(line1$)
    PRINT RTRIM$(line2$)
    FOR r = 1 TO 6
      row$ = ""
      FOR k = 1 TO 3
        row$ = row$ + grid$(q * 3 + k, r) + "  "
      NEXT k
      IF LEN(RTRIM$(row$)) THEN PRINT RTRIM$(row$)
    NEXT r
    PRINT
  NEXT q
NEXT yr

' Some weekdays people ask for.
DATA 1969,7,20, 2000,1,1, 2000,2,29, 1900,3,1, 2038,1,19
DIM wd$(6)
FOR i = 0 TO 6: wd$(i) = MID$("SunMonTueWedThuFriSat", i * 3 + 1, 3): NEXT i
FOR i = 1 TO 5
  READ y, m, d
  PRINT USING "####_-##_-##"; y; m; d;
  PRINT " is a "; wd$(DayOfWeek%(y, m, d))
NEXT i
END

FUNCTION DayOfWeek% (y%, m%, d%)
  ' Zeller: March is month 3 of the year, January and February 13 and 14
  ' of the year before; h = 0 is Saturday.
  yy& = y%: mm& = m%
  IF mm& < 3 THEN mm& = mm& + 12: yy& = yy& - 1
  k& = yy& MOD 100: j& = yy& \ 100
  h& = (d% + (13 * (mm& + 1)) \ 5 + k& + k& \ 4 + j& \ 4 + 5 * j&) MOD 7
  DayOfWeek% = (h& + 6) MOD 7
END FUNCTION

FUNCTION DaysIn% (y%, m%)
  SELECT CASE m%
    CASE 4, 6, 9, 11: DaysIn% = 30
    CASE 2
      IF (y% MOD 4 = 0 AND y% MOD 100 <> 0) OR y% MOD 400 = 0 THEN DaysIn% = 29 ELSE DaysIn% = 28
    CASE ELSE: DaysIn% = 31
  END SELECT
END FUNCTION
