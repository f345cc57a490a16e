' Every jump out of a procedure is reported, and the checks go on after it
top:
PRINT 1
SUB s
  GOTO top
  PRINT 2
  GOTO top
  GOTO over
  DIM t AS STRING = "t"
over:
END SUB
FUNCTION f() AS INTEGER
  IF 1 THEN GOTO top
  GOTO top
  RETURN 1
END FUNCTION
