' EXIT SUB and RETURN from nested blocks destroy the objects of every scope
' they leave, the procedure's own included, innermost first.
DIM SHARED made AS INTEGER
TYPE T
  id AS INTEGER
  DECLARE CONSTRUCTOR()
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR T()
  made += 1
  id = made
END CONSTRUCTOR
DESTRUCTOR T()
  PRINT "dtor"; id
END DESTRUCTOR
SUB Leave()
  DIM a AS T
  IF 1 THEN
    DIM b AS T
    IF 1 THEN
      DIM c AS T
      EXIT SUB
    END IF
  END IF
  DIM late AS T
  PRINT "not here"
END SUB
Leave()
PRINT "end"
FUNCTION Early() AS INTEGER
  DIM s AS T
  IF made > 0 THEN
    DIM u AS T
    RETURN 5
  END IF
  RETURN 1
END FUNCTION
PRINT Early()
