' A virtual method that a derived type does not override, called on a
' variable, an array element and a field of the derived type.
TYPE Shape EXTENDS OBJECT
  id AS INTEGER
  DECLARE VIRTUAL FUNCTION describe() AS STRING
  DECLARE VIRTUAL FUNCTION weight() AS DOUBLE
END TYPE
FUNCTION Shape.describe() AS STRING
  RETURN "shape" & id & " weighs " & weight()
END FUNCTION
FUNCTION Shape.weight() AS DOUBLE
  RETURN id / 2
END FUNCTION

TYPE Disc EXTENDS Shape
  r AS DOUBLE
END TYPE

TYPE Ring EXTENDS Disc
  DECLARE FUNCTION weight() AS DOUBLE OVERRIDE
END TYPE
FUNCTION Ring.weight() AS DOUBLE
  RETURN r * 10
END FUNCTION

TYPE Holder
  d AS Disc
  k AS INTEGER
END TYPE

DIM c AS Disc
c.id = 3
PRINT c.describe(); c.weight()
DIM ds(1) AS Disc
ds(1).id = 8
PRINT ds(1).describe()
DIM h AS Holder
h.d.id = 5
PRINT h.d.describe()
DIM g AS Ring
g.id = 1: g.r = 0.25
PRINT g.describe(); g.weight()
WITH g
  PRINT .describe()
END WITH
