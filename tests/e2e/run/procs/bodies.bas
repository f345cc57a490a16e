' Procedure bodies: EXIT SUB and EXIT FUNCTION from inside blocks, the
' result assigned by name or as FUNCTION (the last assignment counts), STATIC locals and
' STATIC procedures keeping their values across calls, and locals that are
' fresh on every call.
SUB FirstNegative(BYVAL a AS INTEGER, BYVAL b AS INTEGER, BYVAL c AS INTEGER)
	DIM i AS INTEGER
	FOR i = 1 TO 3
		SELECT CASE i
		CASE 1: IF a < 0 THEN PRINT "a": EXIT SUB
		CASE 2: IF b < 0 THEN PRINT "b": EXIT SUB
		CASE 3: IF c < 0 THEN PRINT "c": EXIT SUB
		END SELECT
	NEXT
	PRINT "none"
END SUB
FirstNegative 1, -2, -3
FirstNegative 1, 2, -3
FirstNegative 1, 2, 3

FUNCTION Clamp(BYVAL v AS INTEGER, BYVAL top AS INTEGER) AS INTEGER
	Clamp = v
	DO
		IF v > top THEN
			Clamp = top
			EXIT FUNCTION
		END IF
		EXIT DO
	LOOP
	Clamp = v * 10
END FUNCTION
PRINT Clamp(5, 100); Clamp(500, 100)

FUNCTION SumTo(BYVAL n AS INTEGER) AS INTEGER
	DIM total AS INTEGER
	FUNCTION = -1
	WHILE n > 0
		total += n
		n -= 1
		SumTo = total
	WEND
END FUNCTION
PRINT SumTo(10); SumTo(0)

FUNCTION Counter() AS INTEGER
	STATIC calls AS INTEGER
	DIM fresh AS INTEGER
	calls += 1
	fresh += 1
	Counter = calls * 100 + fresh
END FUNCTION
PRINT Counter(); Counter(); Counter()

SUB Tally(BYVAL n AS INTEGER) STATIC
	DIM total AS INTEGER
	DIM names AS STRING
	total += n
	names = names & "+" & n
	PRINT total; " "; names
END SUB
Tally 1
Tally 2
Tally 3

' A local of the same name as a module variable hides it inside the body only.
DIM shared_ AS INTEGER = 5
SUB Shadow()
	DIM shared_ AS INTEGER = 99
	PRINT "inside"; shared_
END SUB
Shadow
PRINT "outside"; shared_
