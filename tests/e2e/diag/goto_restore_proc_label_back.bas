' A module-level jump back to a label of a procedure that RESTORE named
' first branches into that procedure, as a jump forward does
RESTORE spot
SUB s
spot:
  DATA 1
  PRINT 1
END SUB
GOTO spot
