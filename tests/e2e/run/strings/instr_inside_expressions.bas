' INSTR of a short literal and a variable, in the middle of larger
' expressions: the values computed before it must survive its tests.
DIM g1 AS LONG = -117
DIM s AS STRING
DIM x AS LONG
DIM words(2) AS STRING = {"", "b", "ub"}
FOR i AS LONG = 0 TO 2
	s = words(i)
	' bytes far apart and close together
	x = SGN(g1) - INSTR("cb  ", s)
	PRINT x;
	x = (g1 + 3) - INSTR("cb  ", s)
	PRINT x;
	x = (g1 + 3) * 2 + INSTR("aeiou", s) * (g1 - INSTR("xyzb", s))
	PRINT x;
	x = g1 * INSTR("abc", s) + INSTR("u~ b", s) - (g1 MOD 7)
	PRINT x;
	PRINT IIF(INSTR("aeiou", s) > 0, g1 + 1, g1 - 1) + INSTR("bub", s)
NEXT
