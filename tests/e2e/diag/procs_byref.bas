' A BYREF argument must be a variable of the parameter's own type (or of
' one with the same size and class); anything else is a type mismatch.
TYPE Pair
	a AS INTEGER
	b AS INTEGER
END TYPE
TYPE Other
	c AS INTEGER
END TYPE
SUB SetInt(BYREF n AS INTEGER)
	n = 1
END SUB
SUB SetStr(BYREF s AS STRING)
	s = "x"
END SUB
SUB SetDbl(BYREF d AS DOUBLE)
	d = 1
END SUB
SUB SetPair(BYREF p AS Pair)
	p.a = 1
END SUB
DIM d AS DOUBLE, l AS LONG, s AS STRING, i AS INTEGER, u AS UINTEGER, f AS SINGLE
DIM p AS Pair, o AS Other
SetInt i
SetInt u
SetInt d
SetInt l
SetInt s
SetStr i
SetStr s
SetDbl f
SetDbl d
SetPair p
SetPair o
SetPair i
