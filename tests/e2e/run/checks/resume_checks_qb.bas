' A failed bound check goes to the handler: RESUME runs the statement
' again, RESUME NEXT goes on with the statement after it.
DIM a%(1 TO 3)
a%(2) = 42
ON ERROR GOTO Handler
i% = 5
x% = a%(i%): PRINT "retried"; x%
i% = 9
x% = a%(i%): PRINT "next on the line"; x%
i% = 0
IF a%(i%) > 0 THEN PRINT "not printed"
PRINT "after the IF"
FOR k% = 3 TO 4
  a%(k%) = k%
NEXT
PRINT "errors"; n%; a%(3)
END

Handler:
  e% = ERR
  n% = n% + 1
  PRINT "error"; e%
  IF n% = 1 THEN i% = 2: RESUME
  RESUME NEXT
