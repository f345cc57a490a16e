' A mixed bag the way utility programs grow: error handlers, SELECT CASE on
' every kind of key, REDIM PRESERVE, static locals, variadic procedures,
' UDT results, GOSUB inside procedures, and string/array helpers.
TYPE Stats
  n AS INTEGER
  total AS DOUBLE
  lo AS DOUBLE
  hi AS DOUBLE
  label AS STRING
END TYPE

FUNCTION summarize(a() AS DOUBLE, BYREF label AS STRING) AS Stats
  DIM s AS Stats
  s.label = label
  s.lo = 1e308: s.hi = -1e308
  FOR i AS INTEGER = LBOUND(a) TO UBOUND(a)
    s.n += 1
    s.total += a(i)
    IF a(i) < s.lo THEN s.lo = a(i)
    IF a(i) > s.hi THEN s.hi = a(i)
  NEXT
  RETURN s
END FUNCTION

FUNCTION sumInts CDECL(BYVAL count AS INTEGER, ...) AS LONGINT
  DIM args AS CVA_LIST
  CVA_START(args, count)
  DIM t AS LONGINT
  FOR i AS INTEGER = 1 TO count
    t += CVA_ARG(args, LONG)
  NEXT
  CVA_END(args)
  RETURN t
END FUNCTION

FUNCTION fmtAll CDECL(BYREF fmt AS STRING, ...) AS STRING
  ' a tiny printf: %d long, %f double, %s zstring ptr, %% percent
  DIM args AS CVA_LIST
  CVA_START(args, fmt)
  DIM r AS STRING
  DIM i AS INTEGER = 1
  WHILE i <= LEN(fmt)
    DIM c AS STRING = MID(fmt, i, 1)
    IF c = "%" ANDALSO i < LEN(fmt) THEN
      i += 1
      SELECT CASE MID(fmt, i, 1)
      CASE "d": r &= STR(CVA_ARG(args, LONG))
      CASE "f": r &= STR(CVA_ARG(args, DOUBLE))
      CASE "s": r &= *CVA_ARG(args, ZSTRING PTR)
      CASE "%": r &= "%"
      CASE ELSE: r &= "?"
      END SELECT
    ELSE
      r &= c
    END IF
    i += 1
  WEND
  CVA_END(args)
  RETURN r
END FUNCTION

FUNCTION classify(BYVAL v AS DOUBLE) AS STRING
  SELECT CASE v
  CASE IS < 0: RETURN "negative"
  CASE 0: RETURN "zero"
  CASE 0.000001 TO 0.999999: RETURN "fraction"
  CASE 1, 2, 3: RETURN "small"
  CASE 4 TO 9, 10: RETURN "digit-ish"
  CASE IS >= 1e6: RETURN "huge"
  CASE ELSE: RETURN "other"
  END SELECT
END FUNCTION

FUNCTION kind(BYREF w AS STRING) AS STRING
  SELECT CASE LCASE(w)
  CASE "if", "then", "else": RETURN "keyword"
  CASE "a" TO "m": RETURN "early"
  CASE IS > "x": RETURN "late"
  CASE "": RETURN "empty"
  CASE ELSE: RETURN "middle"
  END SELECT
END FUNCTION

FUNCTION nextId() AS INTEGER
  STATIC counter AS INTEGER = 100
  STATIC history(1 TO 3) AS INTEGER
  counter += 7
  history((counter \ 7) MOD 3 + 1) = counter
  RETURN counter + history(1) * 0
END FUNCTION

FUNCTION safeDiv(BYVAL a AS INTEGER, BYVAL b AS INTEGER) AS STRING
  ON ERROR GOTO handler
  DIM v AS INTEGER
  IF b = 0 THEN ERROR 11
  v = a \ b
  RETURN "ok " & v
handler:
  RETURN "error " & ERR
END FUNCTION

' ---- dynamic arrays grow while reading DATA
DIM values() AS DOUBLE
DIM cnt AS INTEGER
DATA 3.5, -2, 10, 0.25, 7, 1e6, 42, -0.5, 8, 0, "end"
DO
  DIM t AS STRING
  READ t
  IF t = "end" THEN EXIT DO
  cnt += 1
  REDIM PRESERVE values(1 TO cnt)
  values(cnt) = VAL(t)
LOOP
PRINT "read"; cnt; " bounds"; LBOUND(values); UBOUND(values)
DIM st AS Stats = summarize(values(), "readings")
PRINT st.label; st.n; st.total; st.lo; st.hi; " mean"; st.total / st.n
PRINT summarize(values(), "again").hi
FOR i AS INTEGER = 1 TO cnt
  PRINT values(i); " "; classify(values(i))
NEXT

' 2-D REDIM PRESERVE keeps the rows that survive
DIM grid() AS INTEGER
REDIM grid(1 TO 3, 1 TO 4)
FOR r AS INTEGER = 1 TO 3
  FOR c AS INTEGER = 1 TO 4
    grid(r, c) = r * 10 + c
  NEXT
NEXT
REDIM PRESERVE grid(1 TO 5, 1 TO 4)
PRINT "grid"; UBOUND(grid, 1); UBOUND(grid, 2); grid(1, 1); grid(3, 4); grid(5, 4)
ERASE grid
PRINT "erased"; UBOUND(grid, 1)

' ---- variadic
PRINT sumInts(5, 1, 2, 3, 4, 5); sumInts(0); sumInts(3, -1, -2, 2147483647)
PRINT fmtAll("n=%d x=%f s=%s 100%% %q", 42, 2.5, "text")

' ---- SELECT on strings
DIM ws(0 TO 6) AS STRING = {"IF", "banana", "zebra", "", "pear", "Then", "m"}
FOR i AS INTEGER = 0 TO 6
  PRINT "["; ws(i); "]="; kind(ws(i)); " ";
NEXT
PRINT

' ---- SELECT on integers with a jump table
FOR i AS INTEGER = -1 TO 12
  SELECT CASE AS CONST i
  CASE 0: PRINT "z";
  CASE 1 TO 3: PRINT "s";
  CASE 5, 7, 9: PRINT "o";
  CASE 10: PRINT "T";
  CASE ELSE: PRINT ".";
  END SELECT
NEXT
PRINT

' ---- static locals, errors, gosub
PRINT nextId(); nextId(); nextId()
PRINT safeDiv(10, 3); " "; safeDiv(1, 0); " "; safeDiv(-9, 2)

' ---- the module's last label is a procedure's, gone with its locals
DATA 5, 6
DIM AS INTEGER q1, q2
READ q1, q2
PRINT "tail data"; q1 * q2
