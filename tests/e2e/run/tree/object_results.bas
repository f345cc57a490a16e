' An object result set by assignment is default-constructed first; one set
' by RETURN is built by the RETURN, from a copy of the named object.
TYPE T
  id AS INTEGER
  tag AS STRING
  DECLARE CONSTRUCTOR()
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR T()
  id = 7
  tag = "new"
  PRINT "ctor"
END CONSTRUCTOR
DESTRUCTOR T()
  PRINT "dtor "; tag
END DESTRUCTOR
FUNCTION ByName() AS T
  DIM q AS T
  q.tag = "byname"
  FUNCTION = q
END FUNCTION
FUNCTION ByReturn() AS T
  DIM r AS T
  r.tag = "returned"
  RETURN r
END FUNCTION
SUB Show()
  DIM a AS T = ByName()
  PRINT a.id; " "; a.tag
  DIM b AS T = ByReturn()
  PRINT b.id; " "; b.tag
END SUB
Show()
