' Arguments and results: a fixed-length STRING passed BYREF is copied
' back, string results serve as values, as arguments and as conditions,
' records travel BYVAL as copies (a record with a STRING through its copy
' constructor) and come back from functions small and large, and an array
' field is passed whole.
TYPE Pair
	a AS INTEGER
	b AS DOUBLE
END TYPE

TYPE Big
	x(1 TO 5) AS LONGINT
END TYPE

TYPE Named
	nm AS STRING
	n AS INTEGER
END TYPE

FUNCTION Shout(BYVAL s AS STRING) AS STRING
	PRINT "shout "; s
	RETURN UCASE(s)
END FUNCTION

SUB AddTail(BYREF s AS STRING, BYVAL tail AS STRING)
	s = s + tail
END SUB

FUNCTION MakePair(BYVAL n AS INTEGER) AS Pair
	DIM p AS Pair
	p.a = n
	p.b = n / 4
	FUNCTION = p
END FUNCTION

FUNCTION MakeBig(BYVAL n AS INTEGER) AS Big
	DIM r AS Big
	FOR i AS INTEGER = 1 TO 5
		r.x(i) = n * i
	NEXT
	FUNCTION = r
END FUNCTION

SUB ShowPair(BYVAL p AS Pair)
	PRINT p.a; p.b
	p.a = -1
END SUB

' The copy owns its own string: changing it leaves the caller's alone.
SUB ShowNamed(BYVAL r AS Named)
	PRINT r.nm; r.n
	r.nm = "changed"
END SUB

SUB Sum(a() AS LONGINT)
	DIM t AS LONGINT
	FOR i AS INTEGER = LBOUND(a) TO UBOUND(a)
		t += a(i)
	NEXT
	PRINT "sum"; t; LBOUND(a); UBOUND(a)
END SUB

DIM f AS STRING * 8 = "ab"
AddTail f, "cd"
PRINT "["; RTRIM(f); "]"
Shout "quiet"
PRINT Shout("x" + "y")
PRINT LEN(Shout("abc"))
DIM z AS ZSTRING * 10 = "zz"
PRINT Shout(z + "!")
IF Shout("a") = "A" THEN PRINT "same"

DIM q AS Pair = MakePair(6)
ShowPair q
PRINT q.a
ShowPair MakePair(2)
DIM g AS Big = MakeBig(3)
PRINT g.x(1); g.x(5); MakeBig(2).x(3)
Sum g.x()

DIM nm AS Named
nm.nm = "kept"
nm.n = 3
ShowNamed nm
ShowNamed nm
PRINT nm.nm; nm.n
