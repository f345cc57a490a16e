' Builds strings one character at a time from a parameter: reverses a text
' of n characters, then rebuilds it with every vowel doubled, m times;
' prints the lengths and a checksum of the last result.
FUNCTION reversed(s AS STRING) AS STRING
	DIM t AS STRING
	FOR p AS LONG = LEN(s) TO 1 STEP -1
		t &= MID(s, p, 1)
	NEXT
	RETURN t
END FUNCTION

FUNCTION doubledVowels(BYVAL s AS STRING) AS STRING
	DIM t AS STRING
	FOR p AS LONG = 1 TO LEN(s)
		DIM c AS STRING = MID(s, p, 1)
		t &= c
		IF INSTR("aeiou", c) > 0 THEN t &= c
	NEXT
	RETURN t
END FUNCTION

SUB buildAll(BYVAL n AS LONG, BYVAL m AS LONG)
	DIM s AS STRING
	FOR i AS LONG = 0 TO n - 1
		s &= CHR(97 + (i * 7) MOD 26)
	NEXT
	DIM r AS STRING, d AS STRING
	FOR k AS LONG = 1 TO m
		r = reversed(s)
		d = doubledVowels(r)
	NEXT
	DIM sum AS LONG = 0
	FOR p AS LONG = 1 TO LEN(d)
		sum = (sum * 31 + ASC(d, p)) MOD 1000003
	NEXT
	PRINT LEN(r); LEN(d); sum
END SUB

buildAll(VALINT(ENVIRON("BENCH_N")), VALINT(ENVIRON("BENCH_M")))
