' IF, FOR, DO and SELECT CASE
DIM i AS INTEGER
DIM total AS INTEGER = 0
FOR i = 1 TO 10
	total += i
NEXT
PRINT total
i = 0
DO WHILE i < 3
	i += 1
LOOP
PRINT i
IF total > 50 THEN
	PRINT "big"
ELSE
	PRINT "small"
END IF
FOR i = 1 TO 4
	SELECT CASE i
	CASE 1
		PRINT "one"
	CASE 2, 3
		PRINT "two or three"
	CASE ELSE
		PRINT "other"
	END SELECT
NEXT
