' Members other than fields: methods and properties reached through the
' object (fields named bare or through THIS inside them), a constructor and
' a destructor, constants, an enum, a static member variable shared by all
' records, a named nested type declared in the body; a type local to a
' procedure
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
  STATIC made AS INTEGER
  DECLARE FUNCTION area() AS INTEGER
END TYPE
DIM Shape.made AS INTEGER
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
DIM s2 AS Shape
Shape.made = Shape.made + 1
s.made += 1
s2.made += 1
PRINT Shape.made; s.made; s2.made
SUB show(BYVAL k AS INTEGER)
  TYPE Rec
    a AS INTEGER
    s AS STRING * 2
  END TYPE
  DIM v AS Rec
  v.a = k * 2
  v.s = "ok"
  PRINT v.a; " "; v.s
END SUB
show 21
show 2
TYPE Box
  w AS INTEGER
  DECLARE PROPERTY width() AS INTEGER
  DECLARE PROPERTY width(BYVAL v AS INTEGER)
  DECLARE FUNCTION scaled(BYVAL k AS INTEGER) AS INTEGER
END TYPE
PROPERTY Box.width() AS INTEGER
  PROPERTY = w
END PROPERTY
PROPERTY Box.width(BYVAL v AS INTEGER)
  w = v
END PROPERTY
FUNCTION Box.scaled(BYVAL k AS INTEGER) AS INTEGER
  scaled = w * k
END FUNCTION
DIM bx AS Box
bx.width = 7
PRINT bx.width; bx.scaled(3)
