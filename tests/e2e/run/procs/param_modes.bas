' Without BYVAL or BYREF, numbers pass BYVAL and strings and records BYREF.
TYPE Box
	v AS INTEGER
END TYPE
SUB Touch(n AS INTEGER, d AS DOUBLE, s AS STRING, b AS Box)
	n = n + 1
	d = d * 2
	s = s & "!"
	b.v = b.v + 1
END SUB
DIM n AS INTEGER = 1, d AS DOUBLE = 1.5, s AS STRING = "hi", b AS Box
b.v = 7
Touch n, d, s, b
PRINT n; d; " "; s; b.v
