' Object lifetimes: copy constructors and LET operators on assignment,
' NEW[]/DELETE[], REDIM of object arrays, virtual destructors through a
' base pointer, temporaries of results, objects inside objects.
DIM SHARED logText AS STRING
SUB note(BYREF s AS STRING)
  logText &= s & " "
END SUB

TYPE Res
  nm AS STRING
  DECLARE CONSTRUCTOR()
  DECLARE CONSTRUCTOR(BYREF n AS STRING)
  DECLARE CONSTRUCTOR(BYREF o AS Res)
  DECLARE DESTRUCTOR()
  DECLARE OPERATOR LET(BYREF o AS Res)
  DECLARE OPERATOR CAST() AS STRING
END TYPE
CONSTRUCTOR Res()
  nm = "anon": note("ctor()")
END CONSTRUCTOR
CONSTRUCTOR Res(BYREF n AS STRING)
  nm = n: note("ctor(" & n & ")")
END CONSTRUCTOR
CONSTRUCTOR Res(BYREF o AS Res)
  nm = o.nm & "'": note("copy(" & o.nm & ")")
END CONSTRUCTOR
DESTRUCTOR Res()
  note("dtor(" & nm & ")")
END DESTRUCTOR
OPERATOR Res.LET(BYREF o AS Res)
  note("let(" & nm & "<-" & o.nm & ")")
  nm = o.nm & "="
END OPERATOR
OPERATOR Res.CAST() AS STRING
  RETURN nm
END OPERATOR

FUNCTION make(BYREF n AS STRING) AS Res
  DIM r AS Res = Res(n)
  RETURN r
END FUNCTION
FUNCTION pass(BYVAL r AS Res) AS STRING
  RETURN "got " & r.nm
END FUNCTION

TYPE BaseObj EXTENDS OBJECT
  own AS Res = Res("b")
  DECLARE VIRTUAL DESTRUCTOR()
  DECLARE VIRTUAL FUNCTION kind() AS STRING
END TYPE
DESTRUCTOR BaseObj()
  note("~BaseObj")
END DESTRUCTOR
FUNCTION BaseObj.kind() AS STRING
  RETURN "base"
END FUNCTION
TYPE Derived EXTENDS BaseObj
  extra AS Res = Res("d")
  DECLARE DESTRUCTOR()
  DECLARE FUNCTION kind() AS STRING OVERRIDE
END TYPE
DESTRUCTOR Derived()
  note("~Derived")
END DESTRUCTOR
FUNCTION Derived.kind() AS STRING
  RETURN "derived"
END FUNCTION

SUB flush(BYREF title AS STRING)
  PRINT title; ": "; logText
  logText = ""
END SUB

SCOPE
  DIM a AS Res = Res("a")
  DIM b AS Res = a
  DIM c AS Res
  c = a
  flush("copies")
END SCOPE
flush("scope end")

SCOPE
  DIM x AS Res = make("m")
  flush("result init")
  x = make("n")
  flush("result let")
  PRINT pass(x)
  flush("byval pass")
  PRINT "cast "; CAST(STRING, x); " "; make("t")
  flush("temporaries")
END SCOPE
flush("scope end")

DIM arr AS Res PTR = NEW Res[3]
arr[1].nm = "mid"
flush("new[]")
DELETE[] arr
flush("delete[]")

DIM dyn() AS Res
REDIM dyn(1 TO 2)
dyn(2).nm = "two"
flush("redim")
REDIM PRESERVE dyn(1 TO 3)
flush("redim preserve")
ERASE dyn
flush("erase")

DIM bp AS BaseObj PTR = NEW Derived
PRINT bp->kind()
flush("new derived")
DELETE bp
flush("delete via base")
SCOPE
  DIM d AS Derived
  flush("derived local")
END SCOPE
flush("derived gone")
