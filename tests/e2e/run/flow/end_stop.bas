' STOP ends the program where it stands, with the code given
SUB finish(BYVAL code AS LONG)
  PRINT "stopping with"; code
  STOP code
  PRINT "not reached"
END SUB
PRINT "start"
finish 4
PRINT "not reached"
