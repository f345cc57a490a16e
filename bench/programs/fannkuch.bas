' Pancake flips over every permutation of n items; prints the checksum and
' the most flips.
DIM n AS LONG = VALINT(ENVIRON("BENCH_N"))
IF n < 1 THEN n = 1
REDIM perm(0 TO n - 1) AS LONG
REDIM perm1(0 TO n - 1) AS LONG
REDIM count(0 TO n - 1) AS LONG
DIM maxFlips AS LONG, checksum AS LONG, permCount AS LONG
FOR i AS LONG = 0 TO n - 1
	perm1(i) = i
NEXT
DIM r AS LONG = n
DO
	DO WHILE r <> 1
		count(r - 1) = r
		r -= 1
	LOOP
	FOR i AS LONG = 0 TO n - 1
		perm(i) = perm1(i)
	NEXT
	DIM flips AS LONG = 0
	DIM k AS LONG = perm(0)
	DO WHILE k <> 0
		DIM lo AS LONG = 0, hi AS LONG = k
		DO WHILE lo < hi
			DIM t AS LONG = perm(lo)
			perm(lo) = perm(hi)
			perm(hi) = t
			lo += 1
			hi -= 1
		LOOP
		flips += 1
		k = perm(0)
	LOOP
	IF flips > maxFlips THEN maxFlips = flips
	IF (permCount AND 1) = 0 THEN checksum += flips ELSE checksum -= flips
	DO
		IF r = n THEN
			PRINT checksum
			PRINT "Pfannkuchen("; n; ") ="; maxFlips
			END
		END IF
		DIM p0 AS LONG = perm1(0)
		FOR i AS LONG = 0 TO r - 1
			perm1(i) = perm1(i + 1)
		NEXT
		perm1(r) = p0
		count(r) -= 1
		IF count(r) > 0 THEN EXIT DO
		r += 1
	LOOP
	permCount += 1
LOOP
