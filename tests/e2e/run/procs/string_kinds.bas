' Strings of every kind reach ZSTRING, WSTRING and STRING parameters:
' variables, literals, fixed-length strings and expressions; optional
' string parameters take their defaults; BOOLEAN parameters take conditions.
SUB ShowZ(BYREF z AS ZSTRING)
	PRINT "z:"; z; LEN(z)
END SUB

SUB ShowZp(BYVAL z AS ZSTRING PTR)
	PRINT "zp:"; *z
END SUB

SUB ShowW(BYREF t AS WSTRING)
	PRINT "w:"; t
END SUB

SUB ShowS(BYVAL s AS STRING)
	PRINT "s:"; s; LEN(s)
END SUB

SUB Greet(BYREF who AS STRING = "world", BYVAL times AS INTEGER = 2)
	DIM i AS INTEGER
	FOR i = 1 TO times
		PRINT "hello "; who
	NEXT
END SUB

FUNCTION Size(BYVAL big AS BOOLEAN) AS STRING
	IF big THEN Size = "big" ELSE Size = "small"
END FUNCTION

DIM s AS STRING = "zed"
DIM fx AS STRING * 8 = "fixed"
DIM zs AS ZSTRING * 8 = "zbuf"
DIM w AS WSTRING * 10 = "wide"
ShowZ s
ShowZ "lit"
ShowZ fx
ShowZ zs
ShowZ s & "!"
ShowZp "ptr"
ShowZp zs
ShowW w
ShowW "narrow"
ShowW s
ShowS zs
ShowS fx
ShowS w
ShowS s + s
Greet
Greet "you", 1
Greet , 1
PRINT Size(5 > 3); " "; Size(0); " "; Size(LEN(s) = 3)
