' Teller: commands read from the console with LINE INPUT and INPUT,
' accounts kept in parallel arrays grown with REDIM PRESERVE, interest
' in CURRENCY-like integer cents, a statement printed with PRINT USING.
DECLARE SUB ShowAll ()
DECLARE FUNCTION FindAcct% (nm$)
DECLARE FUNCTION Cents& (amount$)
DECLARE FUNCTION Money$ (c&)
REDIM SHARED names$(1 TO 1), bal&(1 TO 1), hist%(1 TO 1)
DIM SHARED n%
n% = 0
PRINT "TELLER READY"
DO
  LINE INPUT "> ", cmd$
  cmd$ = LTRIM$(RTRIM$(cmd$))
  IF cmd$ = "" THEN GOTO NextCmd
  sp% = INSTR(cmd$, " ")
  IF sp% = 0 THEN verb$ = UCASE$(cmd$): rest$ = "" ELSE verb$ = UCASE$(LEFT$(cmd$, sp% - 1)): rest$ = LTRIM$(MID$(cmd$, sp% + 1))
  SELECT CASE verb$
    CASE "OPEN"
      IF FindAcct%(rest$) > 0 THEN
        PRINT "exists: "; rest$
      ELSE
        n% = n% + 1
        REDIM PRESERVE names$(1 TO n%), bal&(1 TO n%), hist%(1 TO n%)
        names$(n%) = rest$
        PRINT "opened"; n%; rest$
      END IF
    CASE "DEP", "WD"
      sp% = INSTR(rest$, " ")
      who$ = LEFT$(rest$, sp% - 1): amt& = Cents&(MID$(rest$, sp% + 1))
      a% = FindAcct%(who$)
      IF a% = 0 THEN
        PRINT "no account "; who$
      ELSEIF amt& <= 0 THEN
        PRINT "bad amount"
      ELSEIF verb$ = "WD" AND amt& > bal&(a%) THEN
        PRINT "insufficient: "; Money$(bal&(a%))
      ELSE
        IF verb$ = "WD" THEN amt& = -amt&
        bal&(a%) = bal&(a%) + amt&
        hist%(a%) = hist%(a%) + 1
        PRINT who$; " now "; Money$(bal&(a%))
      END IF
    CASE "XFER"
      ' XFER from to amount, read as three INPUT fields on the next line
      INPUT "from, to, amount"; f$, t$, amt$
      fa% = FindAcct%(f$): ta% = FindAcct%(t$): c& = Cents&(amt$)
      IF fa% = 0 OR ta% = 0 OR c& <= 0 OR c& > bal&(fa%) THEN
        PRINT "transfer refused"
      ELSE
        bal&(fa%) = bal&(fa%) - c&: bal&(ta%) = bal&(ta%) + c&
        hist%(fa%) = hist%(fa%) + 1: hist%(ta%) = hist%(ta%) + 1
        PRINT "moved "; Money$(c&)
      END IF
    CASE "INTEREST"
      rate! = VAL(rest$)
      FOR i% = 1 TO n%
        IF bal&(i%) > 0 THEN bal&(i%) = bal&(i%) + CLNG(bal&(i%) * rate! / 100!)
      NEXT i%
      PRINT "interest"; rate!; "%"
    CASE "LIST"
      ShowAll
    CASE "QUIT"
      EXIT DO
    CASE ELSE
      PRINT "? "; verb$
  END SELECT
NextCmd:
LOOP
PRINT "BYE"; n%; "accounts"
END

FUNCTION Cents& (amount$)
  ' "12.5" -> 1250, "3" -> 300, "0.07" -> 7, garbage -> 0
  d% = INSTR(amount$, ".")
  IF d% = 0 THEN Cents& = VAL(amount$) * 100: EXIT FUNCTION
  whole$ = LEFT$(amount$, d% - 1): frac$ = LEFT$(MID$(amount$, d% + 1) + "00", 2)
  Cents& = VAL(whole$) * 100 + VAL(frac$)
END FUNCTION

FUNCTION FindAcct% (nm$)
  FindAcct% = 0
  FOR i% = 1 TO n%
    IF UCASE$(names$(i%)) = UCASE$(nm$) THEN FindAcct% = i%: EXIT FUNCTION
  NEXT i%
END FUNCTION

FUNCTION Money$ (c&)
  s$ = "$" + LTRIM$(STR$(c& \ 100)) + "."
  r% = ABS(c& MOD 100)
  IF r% < 10 THEN s$ = s$ + "0"
  Money$ = s$ + LTRIM$(STR$(r%))
END FUNCTION

SUB ShowAll
  total& = 0
  PRINT "NAME       BALANCE  OPS"
  FOR i% = 1 TO n%
    PRINT USING "\        \ #####.## ###"; names$(i%); bal&(i%) / 100#; hist%(i%)
    total& = total& + bal&(i%)
  NEXT i%
  PRINT USING "TOTAL     ######.##"; total& / 100#
END SUB
