' Arrays of objects are built first to last and destroyed last to first;
' a dynamic-array field is released with its object.
DIM SHARED made AS INTEGER
TYPE T
  id AS INTEGER
  DECLARE CONSTRUCTOR()
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR T()
  made += 1
  id = made
  PRINT "ctor"; id
END CONSTRUCTOR
DESTRUCTOR T()
  PRINT "dtor"; id
END DESTRUCTOR
TYPE H
  v(ANY) AS STRING
  n AS INTEGER = 2
END TYPE
DIM SHARED g(1 TO 2) AS T
SUB Use()
  DIM x AS H
  REDIM x.v(1 TO x.n)
  x.v(2) = "two"
  PRINT LBOUND(x.v); UBOUND(x.v); " "; x.v(2)
  DIM local3(2) AS T
  PRINT "use"
END SUB
Use()
PRINT "end"
