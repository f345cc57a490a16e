FUNCTION depth(BYVAL n AS INTEGER) AS INTEGER
  IF n = 0 THEN RETURN 0
  RETURN 1 + depth(n - 1)
END FUNCTION
FUNCTION classify(BYREF s AS STRING) AS STRING
  SELECT CASE s
  CASE ""
    RETURN "empty"
  CASE "a" TO "m", "A" TO "M"
    RETURN "first half"
  CASE IS >= "n"
    RETURN "second half"
  CASE ELSE
    RETURN "other"
  END SELECT
END FUNCTION
FUNCTION code(BYVAL c AS INTEGER) AS STRING
  SELECT CASE AS CONST c
  CASE 0 TO 9: RETURN "digit"
  CASE 10, 13: RETURN "line"
  CASE 32: RETURN "blank"
  CASE 65 TO 90: RETURN "upper"
  CASE ELSE: RETURN "?"
  END SELECT
END FUNCTION
PRINT depth(5000)
FOR i AS INTEGER = 0 TO 5
  DIM w(0 TO 5) AS STRING = {"", "apple", "Zebra", "nut", "123", "M"}
  PRINT w(i); ":"; classify(w(i)); " ";
NEXT
PRINT
FOR c AS INTEGER = 0 TO 100 STEP 13
  PRINT code(c); " ";
NEXT
PRINT code(-1); code(32); code(90)
DIM x AS DOUBLE = 2.5
SELECT CASE x
CASE IS < 0: PRINT "neg"
CASE 0 TO 2.4999: PRINT "low"
CASE 2.5 TO 10: PRINT "mid"
END SELECT
TYPE Rec
  names(1 TO 3) AS STRING
  n AS INTEGER
END TYPE
REDIM recs(1 TO 2) AS Rec
recs(1).names(2) = "hello"
recs(2).names(3) = STRING(40, "x")
REDIM PRESERVE recs(1 TO 4)
recs(4).names(1) = recs(1).names(2) & "!"
PRINT recs(1).names(2); LEN(recs(2).names(3)); recs(4).names(1); UBOUND(recs)
ERASE recs
PRINT UBOUND(recs)
