' A string built from 1,000,000 appended pieces (MID, LEFT, CHR and STR of a
' local): it finishes in time only when each append costs the piece, not the
' whole string built so far.
SUB build()
	DIM s AS STRING = "abcdef"
	DIM t AS STRING
	FOR i AS LONG = 0 TO 249999
		t &= MID(s, (i MOD 6) + 1, 1)
		t &= LEFT(s, 2)
		t &= CHR(65 + (i MOD 26))
		t &= STR(i MOD 10)
	NEXT
	PRINT LEN(t)
	PRINT LEFT(t, 15)
	PRINT MID(t, 600001, 10)
	PRINT RIGHT(t, 5)
END SUB
build()
