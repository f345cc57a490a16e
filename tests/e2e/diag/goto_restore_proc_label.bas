' A label that RESTORE names first is still the procedure's that defines it:
' a module-level jump to it, and one from another procedure, branch into
' that procedure
RESTORE spot
GOTO spot
SUB s
spot:
  DATA 1
  PRINT 1
END SUB
SUB t
  GOTO spot
END SUB
