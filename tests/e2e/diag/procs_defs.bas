' Faulty definitions are reported and their bodies still parsed, so one
' fault does not hide the next.
DECLARE FUNCTION Half(BYVAL n AS INTEGER) AS INTEGER
DECLARE SUB Pair(BYVAL a AS INTEGER, BYVAL b AS INTEGER)

FUNCTION Half(BYVAL n AS DOUBLE) AS INTEGER
	Half = n / 2
END FUNCTION

SUB Pair(BYVAL a AS INTEGER)
END SUB

SUB Outer()
	SUB Inner()
	END SUB
	PRINT "outer"
END SUB

SUB Twice()
END SUB
SUB Twice()
	DIM x AS INTEGER
	x = undefinedName
END SUB

FUNCTION NoResult() AS INTEGER
	PRINT "no result"
END FUNCTION

SUB Closed()
END FUNCTION

FUNCTION Odd() AS INTEGER
	EXIT SUB
END FUNCTION
