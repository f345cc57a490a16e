' Integer division and remainder in a loop: the digit sums of 1 .. n in
' base 10 and the greatest common divisors of n pairs; prints both totals.
DIM n AS LONG = VALINT(ENVIRON("BENCH_N"))
DIM digits AS LONG
FOR i AS LONG = 1 TO n
	DIM k AS LONG = i
	WHILE k > 0
		digits += k MOD 10
		k \= 10
	WEND
NEXT
DIM gcds AS LONG
FOR i AS LONG = 1 TO n
	DIM a AS LONG = i
	DIM b AS LONG = (i * 7 + 3) MOD 1000 + 1
	WHILE b <> 0
		DIM t AS LONG = a MOD b
		a = b
		b = t
	WEND
	gcds += a
NEXT
PRINT digits; gcds
