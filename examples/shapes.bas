' TYPEs with methods, constructors and inheritance: shapes that know their
' own area, called through a base pointer (virtual methods).
TYPE Shape EXTENDS OBJECT
  DECLARE VIRTUAL FUNCTION Area() AS DOUBLE
  DECLARE VIRTUAL FUNCTION Name() AS STRING
END TYPE

FUNCTION Shape.Area() AS DOUBLE
  RETURN 0
END FUNCTION

FUNCTION Shape.Name() AS STRING
  RETURN "shape"
END FUNCTION

TYPE Rectangle EXTENDS Shape
  w AS DOUBLE
  h AS DOUBLE
  DECLARE CONSTRUCTOR(BYVAL w AS DOUBLE, BYVAL h AS DOUBLE)
  DECLARE FUNCTION Area() AS DOUBLE OVERRIDE
  DECLARE FUNCTION Name() AS STRING OVERRIDE
END TYPE

CONSTRUCTOR Rectangle(BYVAL w AS DOUBLE, BYVAL h AS DOUBLE)
  THIS.w = w
  THIS.h = h
END CONSTRUCTOR

FUNCTION Rectangle.Area() AS DOUBLE
  RETURN w * h
END FUNCTION

FUNCTION Rectangle.Name() AS STRING
  RETURN "rectangle " & w & "x" & h
END FUNCTION

TYPE Disc EXTENDS Shape
  r AS DOUBLE
  DECLARE CONSTRUCTOR(BYVAL r AS DOUBLE)
  DECLARE FUNCTION Area() AS DOUBLE OVERRIDE
  DECLARE FUNCTION Name() AS STRING OVERRIDE
END TYPE

CONSTRUCTOR Disc(BYVAL r AS DOUBLE)
  THIS.r = r
END CONSTRUCTOR

FUNCTION Disc.Area() AS DOUBLE
  RETURN 3.14159265358979 * r * r
END FUNCTION

FUNCTION Disc.Name() AS STRING
  RETURN "disc of radius " & r
END FUNCTION

DIM shapes(1 TO 3) AS Shape PTR
shapes(1) = NEW Rectangle(3, 4)
shapes(2) = NEW Disc(1)
shapes(3) = NEW Rectangle(2.5, 2)

DIM total AS DOUBLE
FOR i AS INTEGER = 1 TO 3
  PRINT USING "&: area ##.##"; shapes(i)->Name(); shapes(i)->Area()
  total += shapes(i)->Area()
  DELETE shapes(i)
NEXT
PRINT USING "Total area: ##.##"; total
