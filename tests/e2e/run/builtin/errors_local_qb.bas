DECLARE SUB Risky (n%)
DECLARE FUNCTION SafeDiv! (a!, b!)
DIM SHARED log$
DIM a%(1 TO 3)
ON ERROR GOTO Handler
PRINT "start"
ERROR 6
PRINT "after bounds"
ERROR 150
PRINT "after 150"
Risky 1
Risky 2
PRINT "div"; SafeDiv!(1, 4); SafeDiv!(1, 0)
x$ = MID$("abc", 0, 1)
PRINT "after mid"; LEN(x$)
OPEN "no_dir_errs_qb/x" FOR INPUT AS #1
PRINT "log: "; log$
ON ERROR GOTO 0
PRINT "end"
END

Handler:
  e% = ERR: l% = ERL
  log$ = log$ + STR$(e%)
  PRINT "caught"; e%
  RESUME NEXT

SUB Risky (n%)
  ON LOCAL ERROR GOTO LocalH
  PRINT "risky"; n%
  IF n% = 2 THEN ERROR 201
  PRINT "risky done"; n%
  EXIT SUB
LocalH:
  e% = ERR
  PRINT "local handler"; e%
  RESUME NEXT
END SUB

FUNCTION SafeDiv! (a!, b!)
  ON LOCAL ERROR GOTO DivH
  SafeDiv! = -1
  IF b! = 0 THEN ERROR 202: EXIT FUNCTION
  SafeDiv! = a! / b!
  EXIT FUNCTION
DivH:
  e% = ERR
  log$ = log$ + "/" + LTRIM$(STR$(e%))
  RESUME NEXT
END FUNCTION
