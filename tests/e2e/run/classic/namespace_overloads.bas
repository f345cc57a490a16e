' Namespaces inside namespaces, USING, enums inside them, and overloads
' chosen by argument types, with defaults and pointers.
NAMESPACE Geo
  CONST PI_ = 3.14159265358979
  ENUM Unit
    Metre = 1
    Kilometre = 1000
  END ENUM
  NAMESPACE Shapes
    TYPE Circle_
      r AS DOUBLE
      DECLARE FUNCTION area() AS DOUBLE
    END TYPE
    FUNCTION Circle_.area() AS DOUBLE
      RETURN PI_ * r * r
    END FUNCTION
    FUNCTION describe(BYREF c AS Circle_, BYVAL u AS Unit = Unit.Metre) AS STRING
      RETURN "circle r=" & c.r * u & " area=" & FIX(c.area() * u * u)
    END FUNCTION
  END NAMESPACE
  FUNCTION scale(BYVAL v AS DOUBLE, BYVAL u AS Unit) AS DOUBLE
    RETURN v * u
  END FUNCTION
END NAMESPACE

NAMESPACE Fmt
  FUNCTION show OVERLOAD (BYVAL v AS INTEGER) AS STRING
    RETURN "int:" & v
  END FUNCTION
  FUNCTION show OVERLOAD (BYVAL v AS DOUBLE) AS STRING
    RETURN "dbl:" & v
  END FUNCTION
  FUNCTION show OVERLOAD (BYREF v AS STRING) AS STRING
    RETURN "str:" & v
  END FUNCTION
  FUNCTION show OVERLOAD (BYVAL v AS LONGINT, BYVAL w AS INTEGER = 2) AS STRING
    RETURN "long:" & v & "/" & w
  END FUNCTION
  FUNCTION show OVERLOAD (BYVAL p AS INTEGER PTR) AS STRING
    RETURN "ptr->" & *p
  END FUNCTION
  FUNCTION show OVERLOAD (BYVAL b AS BOOLEAN) AS STRING
    RETURN "bool:" & b
  END FUNCTION
  FUNCTION show OVERLOAD (BYVAL s AS SINGLE) AS STRING
    RETURN "sng:" & s
  END FUNCTION
  FUNCTION show OVERLOAD (BYVAL u AS UBYTE) AS STRING
    RETURN "ubyte:" & u
  END FUNCTION
END NAMESPACE

DIM c AS Geo.Shapes.Circle_
c.r = 2
PRINT Geo.Shapes.describe(c); " | "; Geo.Shapes.describe(c, Geo.Kilometre)
PRINT Geo.scale(2.5, Geo.Unit.Kilometre); Geo.PI_
SCOPE
  USING Geo
  USING Geo.Shapes
  DIM d AS Circle_
  d.r = 1
  PRINT describe(d); " "; scale(3, Metre); " "; Kilometre
END SCOPE

DIM i AS INTEGER = 7
DIM l AS LONGINT = 9
DIM s AS STRING = "hey"
DIM sg AS SINGLE = 1.5
DIM ub AS UBYTE = 200
DIM bo AS BOOLEAN = TRUE
PRINT Fmt.show(i); " "; Fmt.show(2.5); " "; Fmt.show(s); " "; Fmt.show("lit"); " "; Fmt.show(l); " "; Fmt.show(l, 5)
PRINT Fmt.show(@i); " "; Fmt.show(bo); " "; Fmt.show(sg); " "; Fmt.show(ub); " "; Fmt.show(i * 2); " "; Fmt.show(i / 2)
PRINT Fmt.show(CLNGINT(3)); " "; Fmt.show(CSNG(0.25)); " "; Fmt.show(1 = 1); " "; Fmt.show(CUBYTE(65))
