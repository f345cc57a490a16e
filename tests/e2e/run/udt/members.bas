' Members other than fields: methods reached through the object (fields
' named bare or through THIS inside them), a constructor and a destructor,
' constants, an enum and a named nested type declared in the body
TYPE Counter
  n AS INTEGER
  label AS STRING
  DECLARE CONSTRUCTOR()
  DECLARE DESTRUCTOR()
  DECLARE SUB bump(BYVAL by AS INTEGER)
  DECLARE FUNCTION twice() AS INTEGER
END TYPE
CONSTRUCTOR Counter()
  n = 10
  label = "ctr"
END CONSTRUCTOR
DESTRUCTOR Counter()
  PRINT "bye "; label
END DESTRUCTOR
SUB Counter.bump(BYVAL by AS INTEGER)
  n = n + by
  THIS.label = THIS.label + "+"
END SUB
FUNCTION Counter.twice() AS INTEGER
  twice = n * 2
END FUNCTION

TYPE Shape
  CONST sides = 4
  ENUM Kind
    kSquare = 1, kRect
  END ENUM
  TYPE Corner
    x AS INTEGER
    y AS INTEGER
  END TYPE
  tl AS Corner
  br AS Corner
  form AS Kind
  DECLARE FUNCTION area() AS INTEGER
END TYPE
FUNCTION Shape.area() AS INTEGER
  area = (br.x - tl.x) * (br.y - tl.y)
END FUNCTION

DIM c AS Counter
c.bump(5)
c.bump 1
PRINT c.n; c.twice(); " "; c.label
DIM s AS Shape
s.tl.x = 1: s.tl.y = 2
s.br.x = 4: s.br.y = 6
s.form = Shape.kRect
PRINT s.area(); s.sides; Shape.sides; s.form; s.Kind.kSquare
