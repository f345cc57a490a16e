' Overrides two and more levels below the virtual method, past types that
' add only fields: every base is searched, and calls through a pointer to
' the first base reach the newest override.
TYPE Shape EXTENDS OBJECT
  DECLARE VIRTUAL FUNCTION Name() AS STRING
  DECLARE ABSTRACT FUNCTION Area() AS DOUBLE
  DECLARE VIRTUAL DESTRUCTOR()
END TYPE
TYPE Sized EXTENDS Shape
  side AS DOUBLE
END TYPE
TYPE Square EXTENDS Sized
  DECLARE FUNCTION Name() AS STRING OVERRIDE
  DECLARE FUNCTION Area() AS DOUBLE OVERRIDE
  DECLARE DESTRUCTOR()
END TYPE
TYPE Tagged EXTENDS Square
  tag AS INTEGER
END TYPE
TYPE Cube EXTENDS Tagged
  DECLARE FUNCTION Name() AS STRING
  DECLARE FUNCTION Area() AS DOUBLE OVERRIDE
END TYPE

FUNCTION Shape.Name() AS STRING
  RETURN "shape"
END FUNCTION
DESTRUCTOR Shape()
  PRINT "~shape"
END DESTRUCTOR
FUNCTION Square.Name() AS STRING
  RETURN "square"
END FUNCTION
FUNCTION Square.Area() AS DOUBLE
  RETURN side * side
END FUNCTION
DESTRUCTOR Square()
  PRINT "~square"
END DESTRUCTOR
FUNCTION Cube.Name() AS STRING
  RETURN "cube"
END FUNCTION
FUNCTION Cube.Area() AS DOUBLE
  RETURN 6 * side * side
END FUNCTION

DIM shapes(1 TO 2) AS Shape PTR
DIM sq AS Square PTR = NEW Square
sq->side = 3
DIM cu AS Cube PTR = NEW Cube
cu->side = 2
shapes(1) = sq
shapes(2) = cu
FOR i AS INTEGER = 1 TO 2
  PRINT shapes(i)->Name(); shapes(i)->Area()
NEXT
DIM t AS Tagged PTR = NEW Tagged
t->side = 5
PRINT t->Name(); t->Area()
DIM s AS Shape PTR = t
PRINT s->Name()
DIM q AS Square PTR = shapes(2)
PRINT q->Name(); q->Area()
FOR i AS INTEGER = 1 TO 2
  DELETE shapes(i)
NEXT
DELETE s
