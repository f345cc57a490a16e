' DECLARE with ALIAS names a C library procedure under a name of our own,
' LIB adds its library to the link; a definition with ALIAS is called by
' its Zorquil name.
DECLARE FUNCTION AbsOf CDECL ALIAS "abs" (BYVAL n AS LONG) AS LONG
DECLARE FUNCTION ToNumber CDECL ALIAS "atoi" (BYVAL s AS ZSTRING PTR) AS LONG
DECLARE FUNCTION CubeRoot CDECL LIB "m" ALIAS "cbrt" (BYVAL x AS DOUBLE) AS DOUBLE
DECLARE FUNCTION Triple ALIAS "triple_it" (BYVAL n AS INTEGER) AS INTEGER

PRINT AbsOf(-42); AbsOf(7); ToNumber("123") + 1; Triple(5); CubeRoot(27)

FUNCTION Triple ALIAS "triple_it" (BYVAL n AS INTEGER) AS INTEGER
	Triple = n * 3
END FUNCTION
