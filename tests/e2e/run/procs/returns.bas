' RETURN leaves the procedure, with the result in a FUNCTION; user-defined
' types pass BYREF (changed in place) and BYVAL (a copy) and come back as
' results.
FUNCTION Fib(BYVAL n AS INTEGER) AS INTEGER
	IF n < 2 THEN RETURN n
	RETURN Fib(n - 1) + Fib(n - 2)
END FUNCTION

FUNCTION Loud(BYREF s AS STRING) AS STRING
	IF LEN(s) = 0 THEN RETURN "(empty)"
	RETURN UCASE(s) & CHR(33)
END FUNCTION

SUB Early(BYVAL n AS INTEGER)
	IF n > 2 THEN RETURN
	PRINT "small"; n
END SUB

PRINT Fib(15); " "; Loud("abc"); " "; Loud("")
Early 1
Early 5

TYPE Point2
	x AS INTEGER
	y AS INTEGER
	tag AS STRING
END TYPE

SUB MovePt(BYREF p AS Point2, BYVAL dx AS INTEGER)
	p.x += dx
	p.tag = p.tag & "+"
END SUB

FUNCTION MakePt(BYVAL x AS INTEGER, BYVAL y AS INTEGER) AS Point2
	DIM r AS Point2
	r.x = x: r.y = y: r.tag = "made"
	RETURN r
END FUNCTION

FUNCTION SumPt(BYVAL p AS Point2) AS INTEGER
	p.x = 0
	p.tag = "copy"
	SumPt = p.x + p.y
END FUNCTION

DIM q AS Point2
q.x = 1: q.y = 2: q.tag = "q"
MovePt q, 10
MovePt q, 1
PRINT q.x; q.y; " "; q.tag
PRINT SumPt(q); q.x; " "; q.tag
DIM z AS Point2 = MakePt(7, 8)
PRINT z.x; z.y; " "; z.tag
z = MakePt(3, 4)
PRINT z.x; z.y; " "; z.tag
' Fields read straight from results, the first one included.
PRINT MakePt(5, 6).x; MakePt(5, 6).y; " "; MakePt(1, 2).tag

TYPE Plain
	a AS INTEGER
	b AS DOUBLE
END TYPE
FUNCTION MakePlain(BYVAL a AS INTEGER) AS Plain
	DIM r AS Plain
	r.a = a: r.b = a / 4
	MakePlain = r
END FUNCTION
DIM pl AS Plain = MakePlain(6)
PRINT pl.a; pl.b; MakePlain(9).a; MakePlain(9).b
