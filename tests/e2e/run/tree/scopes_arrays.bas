' Array descriptors in use (ERASE, bounds) and strings of scopes left by jumps.
DIM a(1 TO 3) AS STRING
a(2) = "x"
ERASE a
PRINT "["; a(2); "]"
SUB Shapes()
  DIM b(-1 TO 1, 2) AS INTEGER
  b(0, 1) = 7
  PRINT LBOUND(b, 1); UBOUND(b, 1); UBOUND(b, 2); UBOUND(b, 0)
  ERASE b
  PRINT b(0, 1)
END SUB
Shapes()
SUB Repeat3()
  DIM i AS INTEGER = 0
again:
  DIM s AS STRING = "n" & i
  i += 1
  IF i < 3 THEN GOTO again
  PRINT s
  DO
    DIM t AS STRING = "t"
    IF i > 0 THEN
      DIM w AS STRING = t & i
      PRINT w
      EXIT DO
    END IF
  LOOP
END SUB
Repeat3()
