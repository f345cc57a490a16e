' Checked programs: PRINT #, WRITE #, LINE INPUT # and INPUT # of a number
' that is not open are errors 1, raised once per statement.
ON ERROR GOTO Handler
a% = 1: b$ = "kept"
PRINT #9, "lost"; 1; 2
WRITE #9, 1, "two"
PRINT #9, USING "##"; 5; 6
PRINT #9, SPC(2); "x"
LINE INPUT #9, b$
INPUT #9, a%, b$
PRINT a%; b$; n%
ON ERROR GOTO 0
PRINT "stop next"
PRINT #9, "x"
PRINT "not reached"
END

Handler:
  n% = n% + 1
  e% = ERR
  PRINT "error"; e%
  RESUME NEXT
