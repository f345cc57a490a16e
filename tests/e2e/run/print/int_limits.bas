' Integers at the limits of every width through PRINT and WRITE, to the
' console and to a file read back: one blank before a non-negative number,
' none before a minus sign, the line end right after the last item.
DIM b AS BYTE = -128, ub AS UBYTE = 255
DIM sh AS SHORT = -32768, ush AS USHORT = 65535
DIM i AS LONG = -2147483648, ui AS ULONG = 4294967295
DIM li AS LONGINT = -9223372036854775807 - 1, uli AS ULONGINT = 18446744073709551615ULL
DIM z AS LONGINT = 0, nine AS LONGINT = 9, ten AS LONGINT = 10, big AS LONGINT = 9223372036854775807
PRINT b; ub; sh; ush
PRINT i; ui
PRINT li; uli
PRINT z; nine; ten; -nine; -ten; big
PRINT 99; 100; -99; -100; 123456789
WRITE b, ub, sh, ush, i, ui, li, uli, z
WRITE -1, 0, 1, "text", 2
DIM f AS LONG = FREEFILE
DIM path AS STRING = "int_limits.tmp"
OPEN path FOR OUTPUT AS #f
PRINT #f, li; uli; z
WRITE #f, li, uli, z
PRINT #f, "end"
CLOSE #f
OPEN path FOR INPUT AS #f
DIM l AS STRING
DO UNTIL EOF(f)
	LINE INPUT #f, l
	PRINT "["; l; "]"
LOOP
CLOSE #f
KILL path
