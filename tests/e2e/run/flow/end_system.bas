' SYSTEM inside a block ends the program; so does one at the end
DIM n AS LONG = 3
PRINT "start"
IF n > 2 THEN
  PRINT "leaving"
  SYSTEM
END IF
PRINT "not reached"
SYSTEM
