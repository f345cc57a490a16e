#lang "deprecated"
#lang "qb"
#print printed once: the line after a dialect change waits for the restart
#if __ZQ_LANG__ = "deprecated"
#print the first dialect change wins
#endif

SUB s
  #lang "qb"
END SUB

IF 1 THEN
  #lang "qb"
END IF
SCOPE
  '$lang: "qb"
END SCOPE
DIM i AS INTEGER
FOR i = 1 TO 2
  #lang "deprecated"
  #lang "qb"
NEXT
#print __ZQ_LANG__
