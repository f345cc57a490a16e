' Builds a text of 3n appended pieces (MID, CHR and STR of locals), then
' counts the matches of short and long patterns forwards with INSTR and
' backwards with INSTRREV; prints the length and the counts.
FUNCTION countFwd(byref t AS STRING, byref p AS STRING) AS LONG
	DIM c AS LONG = 0
	DIM at AS LONG = INSTR(t, p)
	DO WHILE at > 0
		c += 1
		at = INSTR(at + 1, t, p)
	LOOP
	RETURN c
END FUNCTION

FUNCTION countBack(byref t AS STRING, byref p AS STRING) AS LONG
	DIM c AS LONG = 0
	DIM at AS LONG = INSTRREV(t, p)
	DO WHILE at > 1
		c += 1
		at = INSTRREV(t, p, at - 1)
	LOOP
	IF at = 1 THEN c += 1
	RETURN c
END FUNCTION

SUB buildAndSearch(byval n AS LONG)
	DIM s AS STRING = "abcdefghij"
	DIM t AS STRING
	FOR i AS LONG = 0 TO n - 1
		t &= MID(s, (i MOD 10) + 1, 3)
		t &= CHR(97 + (i MOD 7))
		t &= STR(i MOD 100)
	NEXT
	DIM longPattern AS STRING = MID(t, LEN(t) \ 2, 24)
	PRINT LEN(t); countFwd(t, "cde"); countFwd(t, "j5"); countFwd(t, longPattern); _
	      countBack(t, "ef"); countBack(t, longPattern)
END SUB

buildAndSearch(VALINT(ENVIRON("BENCH_N")))
