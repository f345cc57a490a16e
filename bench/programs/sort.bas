' Sorting: n pseudo-random numbers by quicksort (insertion sort for short
' runs); prints a checksum of the sorted order and whether it is sorted.
SUB quicksort(a() AS LONG, byval lo AS LONG, byval hi AS LONG)
	DO WHILE hi - lo > 16
		DIM pivot AS LONG = a((lo + hi) \ 2)
		DIM i AS LONG = lo, j AS LONG = hi
		DO WHILE i <= j
			DO WHILE a(i) < pivot : i += 1 : LOOP
			DO WHILE a(j) > pivot : j -= 1 : LOOP
			IF i <= j THEN
				DIM t AS LONG = a(i)
				a(i) = a(j)
				a(j) = t
				i += 1
				j -= 1
			END IF
		LOOP
		IF j - lo < hi - i THEN
			quicksort(a(), lo, j)
			lo = i
		ELSE
			quicksort(a(), i, hi)
			hi = j
		END IF
	LOOP
	FOR k AS LONG = lo + 1 TO hi
		DIM v AS LONG = a(k)
		DIM m AS LONG = k - 1
		DO WHILE m >= lo ANDALSO a(m) > v
			a(m + 1) = a(m)
			m -= 1
		LOOP
		a(m + 1) = v
	NEXT
END SUB

DIM n AS LONG = VALINT(ENVIRON("BENCH_N"))
IF n < 1 THEN n = 1
REDIM a(0 TO n - 1) AS LONG
DIM seed AS ULONG = 12345
FOR i AS LONG = 0 TO n - 1
	seed = seed * 1103515245 + 12345
	a(i) = (seed SHR 8) MOD 1000000
NEXT
quicksort(a(), 0, n - 1)
DIM sum AS LONGINT, ordered AS LONG = 1
FOR i AS LONG = 0 TO n - 1
	sum += CLNGINT(a(i)) * ((i MOD 7) + 1)
	IF i > 0 ANDALSO a(i - 1) > a(i) THEN ordered = 0
NEXT
PRINT sum; ordered
