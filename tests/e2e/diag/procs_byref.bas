' A BYREF argument must be a variable of the parameter's own type.
SUB SetInt(BYREF n AS INTEGER)
	n = 1
END SUB
SUB SetStr(BYREF s AS STRING)
	s = "x"
END SUB
DIM d AS DOUBLE, l AS LONG, s AS STRING, i AS INTEGER
SetInt i
SetInt d
SetInt l
SetInt s
SetStr i
SetStr s
