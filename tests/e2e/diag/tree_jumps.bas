' Jumps over declarations and out of their procedure.
top:
SUB Forward()
  GOTO over
  DIM s AS STRING = "x"
  DIM n AS INTEGER = 5
  DIM q AS INTEGER = ANY
over:
  PRINT "f"
END SUB
SUB Outward()
  GOTO top
END SUB
SUB IntoSibling()
  IF 1 THEN
    GOTO inner
  END IF
  IF 1 THEN
    DIM t AS STRING = "t"
  inner:
  END IF
END SUB
SUB Backward()
again:
  DIM u AS STRING = "u"
  IF LEN(u) = 0 THEN GOTO again
END SUB
