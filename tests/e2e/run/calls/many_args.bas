' Calls with more arguments than the usual handful: twenty integers and
' doubles mixed (registers of both kinds run out and the rest go on the
' stack), records by value among them, a call as an argument of such a
' call, and module variables whose names make long instruction lines.
TYPE Pair
	a AS INTEGER
	b AS DOUBLE
END TYPE

FUNCTION Sum20(BYVAL a1 AS INTEGER, BYVAL d1 AS DOUBLE, BYVAL a2 AS INTEGER, BYVAL d2 AS DOUBLE, _
		BYVAL a3 AS INTEGER, BYVAL d3 AS DOUBLE, BYVAL a4 AS INTEGER, BYVAL d4 AS DOUBLE, _
		BYVAL a5 AS INTEGER, BYVAL d5 AS DOUBLE, BYVAL a6 AS INTEGER, BYVAL d6 AS DOUBLE, _
		BYVAL a7 AS INTEGER, BYVAL d7 AS DOUBLE, BYVAL a8 AS INTEGER, BYVAL d8 AS DOUBLE, _
		BYVAL a9 AS INTEGER, BYVAL d9 AS DOUBLE, BYVAL a10 AS INTEGER, BYVAL d10 AS DOUBLE) AS DOUBLE
	' Weighted by position, so an argument in the wrong place shows.
	RETURN a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10 _
		+ d1 / 2 + d2 / 4 + d3 / 8 + d4 / 16 + d5 / 32 + d6 / 64 + d7 / 128 + d8 / 256 + d9 / 512 + d10 / 1024
END FUNCTION

SUB Show18(BYVAL p AS Pair, BYVAL a2 AS INTEGER, BYVAL a3 AS INTEGER, BYVAL a4 AS INTEGER, _
		BYVAL a5 AS INTEGER, BYVAL a6 AS INTEGER, BYVAL a7 AS INTEGER, BYVAL a8 AS INTEGER, _
		BYVAL q AS Pair, BYVAL a10 AS INTEGER, BYVAL a11 AS INTEGER, BYVAL a12 AS INTEGER, _
		BYVAL a13 AS INTEGER, BYVAL a14 AS INTEGER, BYVAL a15 AS INTEGER, BYVAL a16 AS INTEGER, _
		BYVAL a17 AS INTEGER, BYREF r AS Pair)
	PRINT p.a; p.b; a2; a3; a4; a5; a6; a7; a8; q.a; q.b
	PRINT a10; a11; a12; a13; a14; a15; a16; a17; r.a; r.b
	r.a += a17
END SUB

DIM aModuleCounterWithAVeryLongNameSoThatItsLinesRunPastTheUsualWidth AS INTEGER = 7
DIM anotherModuleValueWhoseNameIsAlsoFarLongerThanMostNamesInPrograms AS DOUBLE = 0.5
DIM i AS INTEGER
DIM x AS Pair, y AS Pair, z AS Pair
x.a = 1 : x.b = 1.5
y.a = 9 : y.b = -2.25
z.a = 100 : z.b = 0.125

PRINT Sum20(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)
PRINT Sum20(10, 1024, 9, 512, 8, 256, 7, 128, 6, 64, 5, 32, 4, 16, 3, 8, 2, 4, 1, 2)
FOR i = 1 TO 3
	aModuleCounterWithAVeryLongNameSoThatItsLinesRunPastTheUsualWidth += i
	anotherModuleValueWhoseNameIsAlsoFarLongerThanMostNamesInPrograms *= 2
	PRINT Sum20(i, i, i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, _
		aModuleCounterWithAVeryLongNameSoThatItsLinesRunPastTheUsualWidth, _
		Sum20(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, _
			anotherModuleValueWhoseNameIsAlsoFarLongerThanMostNamesInPrograms))
NEXT
Show18(x, 2, 3, 4, 5, 6, 7, 8, y, 10, 11, 12, 13, 14, 15, 16, 17, z)
Show18(y, -2, -3, -4, -5, -6, -7, -8, x, -10, -11, -12, -13, -14, -15, -16, -17, z)
PRINT z.a; z.b
