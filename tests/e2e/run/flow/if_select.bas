' IF blocks and single-line IF, SELECT CASE with every item form and
' strings, SELECT CASE AS CONST with dense, sparse and nested tables
DIM i AS INTEGER
DIM w(1 TO 4) AS STRING = {"pear", "apple", "kiwi", "zebra"}
FOR i = 1 TO 4
  IF i = 1 THEN
    PRINT "one";
  ELSEIF i = 2 THEN
    PRINT " two";
  ELSE
    PRINT " many";
  END IF
NEXT
PRINT
FOR i = 1 TO 3
  IF i = 2 THEN PRINT " even"; ELSE PRINT " odd";
NEXT
PRINT
IF i > 0 THEN PRINT "positive" : END IF
FOR i = 1 TO 12
  SELECT CASE i
  CASE 1, 3 TO 4
    PRINT " a";
  CASE IS > 10
    PRINT " b";
  CASE 6
    PRINT " c";
  CASE ELSE
    PRINT " -";
  END SELECT
NEXT
PRINT
FOR i = 1 TO 4
  SELECT CASE w(i)
  CASE "pear"
    PRINT " pear";
  CASE "apple" TO "lime"
    PRINT " range";
    IF i = 3 THEN EXIT SELECT
    PRINT " apple";
  CASE ELSE
    PRINT " other";
  END SELECT
NEXT
PRINT
FOR i = 0 TO 5
  SELECT CASE AS CONST i
  CASE 0
    PRINT " zero";
  CASE 1 TO 2
    PRINT " low";
  CASE 4
    PRINT " four";
  CASE ELSE
    PRINT " else";
  END SELECT
NEXT
PRINT
FOR i = -4 TO 100
  SELECT CASE AS CONST i
  CASE -3
    PRINT " minus3";
  CASE 3
    PRINT " three";
  CASE 100
    SELECT CASE AS CONST i - 99
    CASE 1
      PRINT " nested";
    END SELECT
    PRINT " hundred";
  END SELECT
NEXT
PRINT
DIM z AS STRING = "pe"
SELECT CASE z + "ar"
CASE "pe"
  PRINT "pe"
CASE "pear"
  PRINT "concatenated selector"
END SELECT
DIM f AS ZSTRING * 8 = "kiwi"
SELECT CASE f
CASE "apple"
  PRINT "apple"
CASE "kiwi"
  PRINT "zstring selector"
END SELECT
