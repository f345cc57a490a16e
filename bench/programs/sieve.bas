' Primes below n by the sieve of Eratosthenes, repeated; prints the count.
DIM n AS LONG = VALINT(ENVIRON("BENCH_N"))
DIM reps AS LONG = VALINT(ENVIRON("BENCH_M"))
IF n < 2 THEN n = 2
IF reps < 1 THEN reps = 1
REDIM flags(0 TO n) AS UBYTE
DIM count AS LONG
FOR r AS LONG = 1 TO reps
	FOR i AS LONG = 0 TO n
		flags(i) = 1
	NEXT
	count = 0
	FOR i AS LONG = 2 TO n
		IF flags(i) THEN
			count += 1
			FOR j AS LONG = i + i TO n STEP i
				flags(j) = 0
			NEXT
		END IF
	NEXT
NEXT
PRINT count
