' END with a code, and STOP and SYSTEM in the same module
PRINT "start"
DIM i AS LONG
FOR i = 1 TO 3
  PRINT i
  IF i = 2 THEN END 7
NEXT
PRINT "not reached"
STOP
SYSTEM
