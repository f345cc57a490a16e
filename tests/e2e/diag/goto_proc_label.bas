' Module-level jumps to a label of a procedure, forward and back: the
' label is the procedure's own, so the module's stays undefined either way
GOTO ahead
SUB s
ahead:
  PRINT 1
END SUB
SUB t
behind:
  PRINT 2
END SUB
GOTO behind
