' Module-level jumps to a label of a procedure, one before it and one after:
' the module's label stays undefined, and is reported once
GOTO inner
SUB s
inner:
  PRINT 1
END SUB
GOTO inner
