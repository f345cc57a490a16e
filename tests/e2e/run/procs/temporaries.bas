' Arguments that are not variables reach a BYREF parameter through a
' temporary: the callee may change it, the caller's values stay as they were.
SUB AddTen(BYREF n AS INTEGER)
	n += 10
	PRINT "callee sees"; n
END SUB

SUB Twice(BYREF t AS STRING)
	t = t & t
	PRINT "callee sees "; t
END SUB

FUNCTION Seven() AS INTEGER
	Seven = 7
END FUNCTION

DIM k AS INTEGER = 1
DIM a(1 TO 3) AS INTEGER
a(2) = 20
AddTen k + 1
AddTen 5
AddTen Seven()
AddTen a(2)
AddTen k
PRINT k; a(1); a(2); a(3)

' A SINGLE variable passed to an INTEGER BYVAL parameter is converted.
SUB ShowInt(BYVAL n AS INTEGER)
	PRINT "int"; n
END SUB
DIM f AS SINGLE = 2.75
ShowInt f
ShowInt 3.25

DIM s AS STRING = "ab"
Twice s & "c"
Twice "lit"
Twice s
PRINT s
