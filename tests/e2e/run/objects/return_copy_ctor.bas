' RETURN of an object whose type has constructors copy-constructs the
' result (or constructs it in place), so constructions and destructions
' balance; a LET operator is never run on an unconstructed result.
TYPE Tracked
  v AS INTEGER
  DECLARE CONSTRUCTOR()
  DECLARE CONSTRUCTOR(BYVAL n AS INTEGER)
  DECLARE CONSTRUCTOR(BYREF m AS CONST Tracked)
  DECLARE DESTRUCTOR()
  DECLARE OPERATOR LET(BYREF m AS CONST Tracked)
  DECLARE FUNCTION twice() AS Tracked
END TYPE
DIM SHARED live AS INTEGER, lets AS INTEGER
CONSTRUCTOR Tracked()
  live += 1
END CONSTRUCTOR
CONSTRUCTOR Tracked(BYVAL n AS INTEGER)
  v = n: live += 1
END CONSTRUCTOR
CONSTRUCTOR Tracked(BYREF m AS CONST Tracked)
  v = m.v + 100: live += 1
END CONSTRUCTOR
DESTRUCTOR Tracked()
  live -= 1
END DESTRUCTOR
OPERATOR Tracked.LET(BYREF m AS CONST Tracked)
  v = m.v: lets += 1
END OPERATOR
FUNCTION Tracked.twice() AS Tracked
  DIM t AS Tracked = Tracked(v * 2)
  RETURN t
END FUNCTION
FUNCTION make(BYVAL n AS INTEGER) AS Tracked
  DIM t AS Tracked = Tracked(n)
  RETURN t
END FUNCTION
FUNCTION inPlace() AS Tracked
  RETURN Tracked(5)
END FUNCTION
FUNCTION fromNumber() AS Tracked
  RETURN 6
END FUNCTION
FUNCTION passOn(BYREF x AS Tracked) AS Tracked
  RETURN x
END FUNCTION
OPERATOR + (BYREF a AS Tracked, BYREF b AS Tracked) AS Tracked
  DIM p AS Tracked = a
  p.v += b.v
  RETURN p
END OPERATOR

' Each result the callers copy from is an object of its own: the copy
' constructor adds 100 every time an object is copied.
SCOPE
  DIM a AS Tracked = Tracked(1)
  DIM c AS Tracked = make(3)
  DIM d AS Tracked = a.twice()
  DIM e AS Tracked = a + a
  DIM f AS Tracked = a + a + c
  PRINT a.v; c.v; d.v; e.v; f.v; " live"; live
  f = a + c
  PRINT f.v; " live"; live; " lets"; lets
  PRINT inPlace().v; fromNumber().v; passOn(a).v; make(9).v; " live"; live
END SCOPE
PRINT "live"; live
