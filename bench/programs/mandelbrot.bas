' An n by n grid over the Mandelbrot set, at most 50 iterations a point;
' prints how many points stay bounded and a checksum of the iteration counts.
DIM n AS LONG = VALINT(ENVIRON("BENCH_N"))
DIM inside AS LONG, sum AS LONGINT
FOR py AS LONG = 0 TO n - 1
	DIM ci AS DOUBLE = 2.0 * py / n - 1.0
	FOR px AS LONG = 0 TO n - 1
		DIM cr AS DOUBLE = 2.0 * px / n - 1.5
		DIM zr AS DOUBLE = 0, zi AS DOUBLE = 0
		DIM k AS LONG = 0
		DO WHILE k < 50
			DIM tr AS DOUBLE = zr * zr - zi * zi + cr
			zi = 2.0 * zr * zi + ci
			zr = tr
			IF zr * zr + zi * zi > 4.0 THEN EXIT DO
			k += 1
		LOOP
		IF k = 50 THEN inside += 1
		sum += k
	NEXT
NEXT
PRINT inside; sum
