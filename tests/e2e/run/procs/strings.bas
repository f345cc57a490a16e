' Strings as parameters and results: a BYREF string is the caller's, a BYVAL
' string a copy; a fixed-length string passed BYREF gets the callee's text
' back, cut or padded to its length; STRING results join expressions.
SUB Greet(BYVAL who AS STRING, BYREF dst AS STRING)
	dst = "hi " & who
	who = "changed"
END SUB

SUB Extend(BYREF z AS STRING, BYVAL tail AS STRING)
	z = z & tail
END SUB

FUNCTION Shout(BYREF t AS STRING) AS STRING
	Shout = t & "!"
END FUNCTION

FUNCTION Repeat(BYVAL t AS STRING, BYVAL n AS INTEGER) AS STRING
	DIM r AS STRING
	DIM i AS INTEGER
	FOR i = 1 TO n
		r = r & t
	NEXT
	FUNCTION = r
END FUNCTION

FUNCTION Bracket(BYREF t AS STRING) AS STRING
	Bracket = "[" & t & "]"
END FUNCTION

DIM nm AS STRING = "bob", res AS STRING
Greet nm, res
PRINT nm; "|"; res

DIM grow AS STRING = "ab"
Extend grow, "cd"
Extend grow, ""
PRINT grow

DIM fx AS STRING * 6 = "ab", seen AS STRING
Extend fx, "xyz"
seen = fx
PRINT "["; seen; "]"
Extend fx, "0123456789"
seen = fx
PRINT "["; seen; "]"

PRINT Shout("hey"); " "; Shout(nm & nm)
PRINT Repeat("ab", 3); "|"; Repeat("x", 0); "|"
PRINT Bracket(Repeat("-", 2) & Shout("a"))
