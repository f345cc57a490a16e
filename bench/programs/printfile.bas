' Formatted printing to a file: n lines of integers and floats written with
' PRINT #, then one line on the console.
DIM n AS LONG = VALINT(ENVIRON("BENCH_N"))
DIM f AS LONG = FREEFILE
OPEN ENVIRON("BENCH_OUT") FOR OUTPUT AS #f
FOR i AS LONG = 1 TO n
	PRINT #f, i; i * 3 - 7000; i * 0.25; -i / 8
NEXT
CLOSE #f
PRINT "lines:"; n
