' Recursive functions, and procedures called before their definitions
' through DECLARE, mutual recursion included.
DECLARE FUNCTION Fib(BYVAL n AS INTEGER) AS LONGINT
DECLARE FUNCTION IsEven(BYVAL n AS INTEGER) AS BOOLEAN
DECLARE FUNCTION IsOdd(BYVAL n AS INTEGER) AS BOOLEAN
DECLARE SUB Hanoi(BYVAL n AS INTEGER, BYREF moves AS INTEGER)

FUNCTION Fact(BYVAL n AS INTEGER) AS LONGINT
	IF n <= 1 THEN
		Fact = 1
	ELSE
		Fact = n * Fact(n - 1)
	END IF
END FUNCTION

DIM moves AS INTEGER
PRINT Fact(1); Fact(5); Fact(20)
PRINT Fib(0); Fib(1); Fib(10); Fib(30)
PRINT IsEven(10); IsOdd(7); IsEven(3)
Hanoi 10, moves
PRINT "moves"; moves

FUNCTION Fib(BYVAL n AS INTEGER) AS LONGINT
	IF n < 2 THEN
		Fib = n
		EXIT FUNCTION
	END IF
	Fib = Fib(n - 1) + Fib(n - 2)
END FUNCTION

FUNCTION IsEven(BYVAL n AS INTEGER) AS BOOLEAN
	IF n = 0 THEN IsEven = TRUE ELSE IsEven = IsOdd(n - 1)
END FUNCTION

FUNCTION IsOdd(BYVAL n AS INTEGER) AS BOOLEAN
	IF n = 0 THEN IsOdd = FALSE ELSE IsOdd = IsEven(n - 1)
END FUNCTION

' A definition may name its parameters differently from the declaration.
SUB Hanoi(BYVAL disks AS INTEGER, BYREF count AS INTEGER)
	IF disks = 0 THEN EXIT SUB
	Hanoi disks - 1, count
	count += 1
	Hanoi disks - 1, count
END SUB

' A STRING function that calls itself inside its own result expression.
FUNCTION Letters(BYVAL n AS INTEGER) AS STRING
	IF n = 0 THEN RETURN ""
	Letters = Letters(n - 1) & CHR(64 + n)
END FUNCTION
PRINT Letters(5); LEN(Letters(26))
