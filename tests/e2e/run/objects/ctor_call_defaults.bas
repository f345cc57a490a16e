' Field initialisers and parameter defaults that call a constructor with a
' string argument, or NEW: each use builds its own value.
TYPE Res
  nm AS STRING
  DECLARE CONSTRUCTOR()
  DECLARE CONSTRUCTOR(BYREF n AS STRING)
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR Res()
  nm = "anon"
END CONSTRUCTOR
CONSTRUCTOR Res(BYREF n AS STRING)
  nm = n
END CONSTRUCTOR
DESTRUCTOR Res()
  PRINT "dtor "; nm
END DESTRUCTOR

TYPE Holder
  own AS Res = Res("b" & "c")
  cnt AS INTEGER PTR = NEW INTEGER(7)
  v AS INTEGER = 5
END TYPE

SUB show(BYREF r AS Res = Res("dflt"), BYREF s AS STRING = UCASE("x") & "y")
  PRINT r.nm; " "; s
END SUB

SUB inner(BYVAL k AS INTEGER)
  DIM h AS Holder
  *h.cnt += k
  PRINT "inner "; h.own.nm; h.v; *h.cnt
  DELETE h.cnt
  show()
END SUB

DIM h AS Holder
PRINT h.own.nm; h.v; *h.cnt
inner(1)
inner(2)
show(Res("given"))
show(, "z")
DELETE h.cnt
