' Recursive calls: the n-th Fibonacci number the slow way.
FUNCTION fib(byval n AS LONG) AS LONG
	IF n < 2 THEN RETURN n
	RETURN fib(n - 1) + fib(n - 2)
END FUNCTION

PRINT fib(VALINT(ENVIRON("BENCH_N")))
