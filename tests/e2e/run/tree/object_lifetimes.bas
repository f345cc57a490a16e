' Global, static, local and temporary objects: constructors, field
' initialisers, IIF results and destruction at scope and program end.
TYPE T
  id AS INTEGER
  DECLARE CONSTRUCTOR()
  DECLARE CONSTRUCTOR(BYVAL n AS INTEGER)
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR T()
  id = 0
  PRINT "ctor"
END CONSTRUCTOR
CONSTRUCTOR T(BYVAL n AS INTEGER)
  id = n
  PRINT "ctor"; n
END CONSTRUCTOR
DESTRUCTOR T()
  PRINT "dtor"; id
END DESTRUCTOR
TYPE D EXTENDS T
  extra AS INTEGER = 7
  s AS STRING = "s"
  inner AS T
  DECLARE CONSTRUCTOR()
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR D()
  PRINT "D ctor"; extra; " "; s
END CONSTRUCTOR
DESTRUCTOR D()
  PRINT "D dtor"
END DESTRUCTOR
DIM SHARED g1 AS T = T(1)
DIM SHARED g2 AS T = T(2)
SUB Once()
  STATIC k AS T = T(9)
  PRINT "once"; k.id
END SUB
PRINT "main"
Once()
Once()
IF 1 THEN
  DIM x AS D
END IF
DIM flag AS INTEGER = 1
DIM r AS T
r = IIF(flag, T(42), g1)
PRINT r.id
r = IIF(flag = 0, T(43), g2)
PRINT r.id
PRINT "end"
