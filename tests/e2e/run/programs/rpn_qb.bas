' QB style: suffixed variables, helpers reached by GOSUB, ON ERROR with
' RESUME NEXT, and a stack-based RPN calculator
DIM stk#(1 TO 16)
DIM sp%, i%, tok$, expr$, p%
ON ERROR GOTO Handler

FOR t% = 1 TO 4
  READ expr$
  sp% = 0
  p% = 1
  DO WHILE p% <= LEN(expr$)
    q% = INSTR(p%, expr$, " ")
    IF q% = 0 THEN q% = LEN(expr$) + 1
    tok$ = MID$(expr$, p%, q% - p%)
    p% = q% + 1
    GOSUB Apply
  LOOP
  PRINT expr$; " ="; stk#(1)
NEXT t%
PRINT "errors:"; nerr%
END

Apply:
  SELECT CASE tok$
  CASE "+", "-", "*", "/"
    b# = stk#(sp%): sp% = sp% - 1
    a# = stk#(sp%)
    SELECT CASE tok$
    CASE "+": a# = a# + b#
    CASE "-": a# = a# - b#
    CASE "*": a# = a# * b#
    CASE "/": a# = a# / b#
    END SELECT
    stk#(sp%) = a#
  CASE "sq"
    stk#(sp%) = SQR(stk#(sp%))
  CASE "big"
    ERROR 6
    PRINT "  skipped "; tok$
  CASE ELSE
    sp% = sp% + 1
    stk#(sp%) = VAL(tok$)
  END SELECT
  RETURN

Handler:
  code% = ERR
  nerr% = nerr% + 1
  PRINT "error"; code%; "on "; tok$
  RESUME NEXT

DATA "3 4 + 2 *", "10 4 - 3 /", "9 sq 16 sq +", "5 big 2 +"
