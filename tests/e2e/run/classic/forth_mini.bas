' A tiny Forth-like stack language: integer stack, user words, IF/ELSE/THEN,
' DO/LOOP with I, BEGIN/UNTIL, variables, and a return stack.
CONST STACK_MAX = 256
DIM SHARED stk(STACK_MAX - 1) AS LONGINT
DIM SHARED sptr AS INTEGER
DIM SHARED rstk(63) AS LONGINT
DIM SHARED rptr AS INTEGER
DIM SHARED memory(0 TO 99) AS LONGINT
DIM SHARED here AS INTEGER

TYPE WordDef
  nm AS STRING
  body(ANY) AS STRING
  isVar AS BOOLEAN
  addr AS INTEGER
END TYPE
DIM SHARED dict() AS WordDef
DIM SHARED nWords AS INTEGER
DIM SHARED outText AS STRING
DIM SHARED failed AS STRING

SUB push(BYVAL v AS LONGINT)
  IF sptr >= STACK_MAX THEN failed = "stack overflow": EXIT SUB
  stk(sptr) = v: sptr += 1
END SUB
FUNCTION pop() AS LONGINT
  IF sptr = 0 THEN failed = "stack underflow": RETURN 0
  sptr -= 1
  RETURN stk(sptr)
END FUNCTION

FUNCTION findWord(BYREF w AS STRING) AS INTEGER
  FOR i AS INTEGER = nWords - 1 TO 0 STEP -1
    IF dict(i).nm = w THEN RETURN i
  NEXT
  RETURN -1
END FUNCTION

SUB tokenize(BYREF src AS STRING, toks() AS STRING)
  DIM n AS INTEGER = 0
  DIM i AS INTEGER = 1
  ERASE toks
  WHILE i <= LEN(src)
    WHILE i <= LEN(src) ANDALSO (MID(src, i, 1) = " " ORELSE MID(src, i, 1) = !"\t")
      i += 1
    WEND
    IF i > LEN(src) THEN EXIT WHILE
    DIM j AS INTEGER = i
    IF MID(src, i, 2) = ". " ANDALSO MID(src, i + 2, 1) = CHR(34) THEN
    END IF
    IF MID(src, i, 3) = "." & CHR(34) & " " THEN
      ' string literal ." text"
      j = INSTR(i + 3, src, CHR(34))
      IF j = 0 THEN j = LEN(src) + 1
      REDIM PRESERVE toks(n)
      toks(n) = "." & CHR(34) & MID(src, i + 3, j - i - 3)
      n += 1
      i = j + 1
      CONTINUE WHILE
    END IF
    WHILE j <= LEN(src) ANDALSO MID(src, j, 1) <> " "
      j += 1
    WEND
    REDIM PRESERVE toks(n)
    toks(n) = UCASE(MID(src, i, j - i))
    n += 1
    i = j
  WEND
END SUB

FUNCTION isNumber(BYREF t AS STRING) AS BOOLEAN
  IF LEN(t) = 0 THEN RETURN FALSE
  DIM start AS INTEGER = IIF(LEFT(t, 1) = "-" ANDALSO LEN(t) > 1, 2, 1)
  FOR k AS INTEGER = start TO LEN(t)
    IF INSTR("0123456789", MID(t, k, 1)) = 0 THEN RETURN FALSE
  NEXT
  RETURN TRUE
END FUNCTION

' find the matching ELSE/THEN or LOOP/UNTIL at the same nesting depth
FUNCTION findMatch(toks() AS STRING, BYVAL from AS INTEGER, BYVAL upto AS INTEGER, BYREF opener AS STRING, BYREF closer AS STRING, BYREF alt AS STRING) AS INTEGER
  DIM depth AS INTEGER = 0
  FOR k AS INTEGER = from TO upto
    IF toks(k) = opener THEN
      depth += 1
    ELSEIF toks(k) = closer THEN
      IF depth = 0 THEN RETURN k
      depth -= 1
    ELSEIF toks(k) = alt ANDALSO depth = 0 THEN
      RETURN k
    END IF
  NEXT
  RETURN -1
END FUNCTION

DECLARE SUB execRange(toks() AS STRING, BYVAL a AS INTEGER, BYVAL b AS INTEGER)

SUB execToken(BYREF t AS STRING)
  DIM AS LONGINT x, y
  SELECT CASE t
  CASE "+": y = pop(): x = pop(): push(x + y)
  CASE "-": y = pop(): x = pop(): push(x - y)
  CASE "*": y = pop(): x = pop(): push(x * y)
  CASE "/": y = pop(): x = pop(): IF y = 0 THEN failed = "division by zero" ELSE push(x \ y)
  CASE "MOD": y = pop(): x = pop(): IF y = 0 THEN failed = "division by zero" ELSE push(x MOD y)
  CASE "DUP": x = pop(): push(x): push(x)
  CASE "DROP": pop()
  CASE "SWAP": y = pop(): x = pop(): push(y): push(x)
  CASE "OVER": y = pop(): x = pop(): push(x): push(y): push(x)
  CASE "ROT"
    DIM z AS LONGINT = pop(): y = pop(): x = pop()
    push(y): push(z): push(x)
  CASE "=": y = pop(): x = pop(): push(IIF(x = y, -1, 0))
  CASE "<": y = pop(): x = pop(): push(IIF(x < y, -1, 0))
  CASE ">": y = pop(): x = pop(): push(IIF(x > y, -1, 0))
  CASE "AND": y = pop(): x = pop(): push(x AND y)
  CASE "OR": y = pop(): x = pop(): push(x OR y)
  CASE "NOT": push(NOT pop())
  CASE ".": outText &= STR(pop()) & " "
  CASE "EMIT": outText &= CHR(pop())
  CASE "CR": outText &= "/"
  CASE "I": push(rstk(rptr - 1))
  CASE "J": push(rstk(rptr - 3))
  CASE "@": push(memory(pop()))
  CASE "!": x = pop(): y = pop(): memory(x) = y
  CASE "+!": x = pop(): y = pop(): memory(x) += y
  CASE ".S"
    outText &= "<" & sptr & ">"
    FOR k AS INTEGER = 0 TO sptr - 1
      outText &= " " & stk(k)
    NEXT
    outText &= " "
  CASE ELSE
    IF LEFT(t, 2) = "." & CHR(34) THEN
      outText &= MID(t, 3)
    ELSEIF isNumber(t) THEN
      push(VALLNG(t))
    ELSE
      DIM w AS INTEGER = findWord(t)
      IF w < 0 THEN
        failed = "unknown word " & t
      ELSEIF dict(w).isVar THEN
        push(dict(w).addr)
      ELSE
        execRange(dict(w).body(), LBOUND(dict(w).body), UBOUND(dict(w).body))
      END IF
    END IF
  END SELECT
END SUB

SUB execRange(toks() AS STRING, BYVAL a AS INTEGER, BYVAL b AS INTEGER)
  DIM k AS INTEGER = a
  WHILE k <= b ANDALSO failed = ""
    SELECT CASE toks(k)
    CASE "IF"
      DIM e AS INTEGER = findMatch(toks(), k + 1, b, "IF", "THEN", "ELSE")
      DIM th AS INTEGER = e
      IF e >= 0 ANDALSO toks(e) = "ELSE" THEN th = findMatch(toks(), e + 1, b, "IF", "THEN", "")
      IF e < 0 ORELSE th < 0 THEN failed = "unbalanced IF": EXIT SUB
      IF pop() THEN
        execRange(toks(), k + 1, e - 1)
      ELSEIF e <> th THEN
        execRange(toks(), e + 1, th - 1)
      END IF
      k = th + 1
    CASE "DO"
      DIM lp AS INTEGER = findMatch(toks(), k + 1, b, "DO", "LOOP", "")
      IF lp < 0 THEN failed = "unbalanced DO": EXIT SUB
      DIM AS LONGINT start = pop(), limit = pop()
      rstk(rptr) = limit: rstk(rptr + 1) = start: rptr += 2
      DO WHILE rstk(rptr - 1) < rstk(rptr - 2) ANDALSO failed = ""
        execRange(toks(), k + 1, lp - 1)
        rstk(rptr - 1) += 1
      LOOP
      rptr -= 2
      k = lp + 1
    CASE "BEGIN"
      DIM u AS INTEGER = findMatch(toks(), k + 1, b, "BEGIN", "UNTIL", "")
      IF u < 0 THEN failed = "unbalanced BEGIN": EXIT SUB
      DIM guard AS INTEGER
      DO
        execRange(toks(), k + 1, u - 1)
        guard += 1
      LOOP UNTIL pop() <> 0 ORELSE failed <> "" ORELSE guard > 10000
      k = u + 1
    CASE ":"
      DIM semi AS INTEGER = k + 1
      WHILE semi <= b ANDALSO toks(semi) <> ";"
        semi += 1
      WEND
      REDIM PRESERVE dict(nWords)
      dict(nWords).nm = toks(k + 1)
      IF semi - 1 >= k + 2 THEN
        REDIM (dict(nWords).body)(0 TO semi - k - 3)
        FOR q AS INTEGER = k + 2 TO semi - 1
          dict(nWords).body(q - k - 2) = toks(q)
        NEXT
      END IF
      nWords += 1
      k = semi + 1
    CASE "VARIABLE"
      REDIM PRESERVE dict(nWords)
      dict(nWords).nm = toks(k + 1)
      dict(nWords).isVar = TRUE
      dict(nWords).addr = here
      here += 1
      nWords += 1
      k += 2
    CASE ELSE
      execToken(toks(k))
      k += 1
    END SELECT
  WEND
END SUB

SUB runLine(BYREF src AS STRING)
  DIM toks() AS STRING
  tokenize(src, toks())
  outText = "": failed = ""
  IF UBOUND(toks) >= 0 THEN execRange(toks(), 0, UBOUND(toks))
  PRINT "> "; src
  IF failed <> "" THEN
    PRINT "  error: "; failed; "  (stack reset)"
    sptr = 0: rptr = 0
  ELSE
    PRINT "  "; outText; "ok"
  END IF
END SUB

runLine("2 3 + 4 * .")
runLine("10 3 MOD . 10 3 / . -7 2 / .")
runLine("1 2 3 ROT .S DROP DROP DROP")
runLine(": SQUARE DUP * ; : CUBE DUP SQUARE * ; 5 SQUARE . 3 CUBE .")
runLine(": FACT DUP 1 > IF DUP 1 - FACT * THEN ; 10 FACT . 20 FACT .")
runLine(": FIB DUP 2 < IF ELSE DUP 1 - FIB SWAP 2 - FIB + THEN ; 20 FIB .")
runLine("10 0 DO I . LOOP")
runLine("3 0 DO 3 0 DO I J * . LOOP CR LOOP")
runLine("VARIABLE COUNTER 0 COUNTER ! 5 0 DO I COUNTER +! LOOP COUNTER @ .")
runLine(": COUNTDOWN BEGIN DUP . 1 - DUP 0 = UNTIL DROP ; 5 COUNTDOWN")
runLine("."" hello world"" 33 EMIT")
runLine(": SIGN DUP 0 < IF DROP -1 ELSE 0 > IF 1 ELSE 0 THEN THEN ; -5 SIGN . 0 SIGN . 9 SIGN .")
runLine("1 0 /")
runLine("DROP")
runLine("FOO")
runLine(": GCD BEGIN SWAP OVER MOD DUP 0 = UNTIL DROP ; 1071 462 GCD . 17 5 GCD .")
runLine(": PRIMES 30 2 DO I 1 I 2 DO OVER I MOD 0 = IF DROP 0 THEN LOOP IF . ELSE DROP THEN LOOP ; PRIMES")
PRINT "words defined:"; nWords
FOR i AS INTEGER = 0 TO nWords - 1
  PRINT " "; dict(i).nm; "("; UBOUND(dict(i).body) - LBOUND(dict(i).body) + 1; ")";
NEXT
PRINT
