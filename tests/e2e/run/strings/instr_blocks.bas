' INSTR and INSTRREV of patterns of 2 to 17 bytes in texts long enough to be
' scanned sixteen window starts at a time: matches at every place in a block
' and at both ends, windows whose first and last bytes match but not the
' middle, bytes of 128 and above, every start; each result is checked
' against a search by slices.
FUNCTION bySlices(BYVAL start AS LONG, BYREF t AS STRING, BYREF p AS STRING) AS LONG
	FOR i AS LONG = start TO LEN(t) - LEN(p) + 1
		IF MID(t, i, LEN(p)) = p THEN RETURN i
	NEXT
	RETURN 0
END FUNCTION

' INSTRREV finds nothing from a start past the end.
FUNCTION bySlicesBack(BYVAL start AS LONG, BYREF t AS STRING, BYREF p AS STRING) AS LONG
	IF start > LEN(t) THEN RETURN 0
	DIM i AS LONG = LEN(t) - LEN(p) + 1
	IF start < i THEN i = start
	FOR i = i TO 1 STEP -1
		IF MID(t, i, LEN(p)) = p THEN RETURN i
	NEXT
	RETURN 0
END FUNCTION

DIM SHARED seed AS ULONG = 12345
FUNCTION pick() AS STRING
	seed = seed * 1103515245 + 12345
	SELECT CASE (seed SHR 16) MOD 3
	CASE 0 : RETURN "a"
	CASE 1 : RETURN "b"
	CASE ELSE : RETURN CHR(200)
	END SELECT
END FUNCTION

FOR m AS LONG = 2 TO 17
	DIM total AS LONG = 0, bad AS LONG = 0, hits AS LONG = 0, back AS LONG = 0
	FOR k AS LONG = 1 TO 12
		DIM p AS STRING = "", t AS STRING = ""
		FOR i AS LONG = 1 TO m
			p &= pick()
		NEXT
		IF k MOD 4 = 0 THEN p = "a" & STRING(m - 2, CHR(200)) & "b"
		DIM n AS LONG = m + 15 + k * 5
		FOR i AS LONG = 1 TO n
			t &= pick()
		NEXT
		' plant the pattern at a place that moves through the blocks
		IF k MOD 2 = 1 THEN MID(t, 1 + (k * 7) MOD (n - m + 1)) = p
		IF k = 12 THEN MID(t, n - m + 1) = p
		IF k = 8 THEN MID(t, 1) = p
		FOR start AS LONG = 1 TO n + 1
			DIM r AS LONG = INSTR(start, t, p)
			IF r <> bySlices(start, t, p) THEN bad += 1
			IF r > 0 THEN hits += 1
			total += r
			r = INSTRREV(t, p, start)
			IF r <> bySlicesBack(start, t, p) THEN bad += 1
			back += r
		NEXT
	NEXT
	PRINT m; hits; total; back; bad
NEXT
