' Objects are destroyed last-declared first when their scope ends, when a
' jump leaves their scope, and before a jump back over their declaration.
TYPE T
  id AS INTEGER
  DECLARE CONSTRUCTOR()
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR T()
  PRINT "ctor"
END CONSTRUCTOR
DESTRUCTOR T()
  PRINT "dtor"; id
END DESTRUCTOR
SUB Nest()
  DIM a AS T
  a.id = 1
  IF 1 THEN
    DIM b AS T
    b.id = 2
    DO
      DIM c AS T
      c.id = 3
      EXIT DO
    LOOP
    PRINT "after loop"
  END IF
  DIM i AS INTEGER = 0
again:
  DIM d AS T
  d.id = 10 + i
  i += 1
  IF i < 2 THEN GOTO again
  PRINT "out"
END SUB
Nest()
PRINT "end"
