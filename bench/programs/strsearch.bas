' Searches a text of about n bytes m times: every match of a word found
' with INSTR is checked by the characters around it (MID, ASC and LEFT);
' prints the counts.
SUB searchAll(BYVAL n AS LONG, BYVAL m AS LONG)
	DIM words(0 TO 4) AS STRING = {"alpha", "beta", "gamma", "delta", "omega"}
	DIM text AS STRING
	DIM i AS LONG = 0
	DO WHILE LEN(text) < n
		text &= words(i MOD 5) & CHR(32 + (i * 7) MOD 3) & STR(i MOD 97)
		i += 1
	LOOP
	DIM found AS LONG = 0, spaced AS LONG = 0, vowels AS LONG = 0
	FOR k AS LONG = 1 TO m
		FOR w AS LONG = 0 TO 4
			DIM at AS LONG = INSTR(text, words(w))
			DO WHILE at > 0
				found += 1
				IF MID(text, at + LEN(words(w)), 1) = " " THEN spaced += 1
				IF INSTR("aeiou", CHR(ASC(MID(text, at + 1, 1)))) > 0 THEN vowels += 1
				IF LEFT(words(w), 1) <> MID(text, at, 1) THEN found -= 1000000
				at = INSTR(at + 1, text, words(w))
			LOOP
		NEXT
	NEXT
	PRINT LEN(text); found; spaced; vowels
END SUB

searchAll(VALINT(ENVIRON("BENCH_N")), VALINT(ENVIRON("BENCH_M")))
