' OVERLOAD picks the procedure by its arguments' types and count; optional
' parameters take their defaults when left out.
FUNCTION Describe OVERLOAD (BYVAL x AS INTEGER) AS STRING
	FUNCTION = "integer " & x
END FUNCTION
FUNCTION Describe OVERLOAD (BYVAL x AS DOUBLE) AS STRING
	FUNCTION = "double " & x
END FUNCTION
FUNCTION Describe OVERLOAD (BYREF x AS STRING) AS STRING
	FUNCTION = "string " & x
END FUNCTION
FUNCTION Describe OVERLOAD (BYVAL x AS INTEGER, BYVAL y AS INTEGER) AS STRING
	FUNCTION = "pair " & x & "," & y
END FUNCTION

DIM n AS INTEGER = 4, d AS DOUBLE = 0.5, s AS STRING = "txt"
PRINT Describe(3)
PRINT Describe(n)
PRINT Describe(2.5)
PRINT Describe(d * 2)
PRINT Describe("abc")
PRINT Describe(s & "!")
PRINT Describe(n, 9)

SUB Show OVERLOAD (BYVAL b AS BYTE)
	PRINT "byte"; b
END SUB
SUB Show OVERLOAD (BYVAL l AS LONGINT)
	PRINT "longint"; l
END SUB
DIM small AS BYTE = -3, big AS LONGINT = 123456789012
Show small
Show big

SUB Report(BYREF label AS STRING, BYVAL value AS INTEGER = 7, BYVAL scale AS DOUBLE = 1.5)
	PRINT label; " ="; value * scale
END SUB
Report "all", 2, 3
Report "two", 4
Report "one"
Report "skip", , 2

DECLARE FUNCTION Area(BYVAL w AS INTEGER, BYVAL h AS INTEGER = 10) AS INTEGER
PRINT Area(3); Area(3, 3)
FUNCTION Area(BYVAL w AS INTEGER, BYVAL h AS INTEGER = 10) AS INTEGER
	Area = w * h
END FUNCTION
