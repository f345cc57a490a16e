' A function's result on every way out: RETURN, the function's name, EXIT
' FUNCTION before or after a store, a result set twice,
' recursion.
FUNCTION early(BYVAL n AS LONG) AS LONG
	IF n < 0 THEN EXIT FUNCTION
	IF n = 0 THEN RETURN 100
	early = n * 2
END FUNCTION

FUNCTION twice(BYVAL n AS LONG) AS LONG
	twice = n
	IF n > 5 THEN RETURN n * 10
	twice = n + 1
END FUNCTION

FUNCTION lastwins(BYVAL n AS LONG) AS LONG
	lastwins = 1
	IF n THEN
		lastwins = 2
		EXIT FUNCTION
	END IF
	FUNCTION = 3
END FUNCTION

FUNCTION pick(BYVAL n AS LONG) AS LONG
	SELECT CASE n
	CASE 1: RETURN 11
	CASE 2: RETURN 22
	END SELECT
	RETURN pick(n - 2) + 1
END FUNCTION

PRINT early(-1); early(0); early(7)
PRINT twice(2); twice(6)
PRINT lastwins(0); lastwins(1)
PRINT pick(1); pick(2); pick(6)
