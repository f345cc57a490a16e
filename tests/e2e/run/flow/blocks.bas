' FOR with STEP, EXIT and CONTINUE, ELSEIF, SELECT CASE over strings and ranges, DO forms, two-dimensional arrays
DIM i AS INTEGER, j AS INTEGER
FOR i = 10 TO 1 STEP -3
  PRINT i;
NEXT
PRINT
FOR i = 1 TO 10
  IF i = 2 THEN CONTINUE FOR
  IF i > 4 THEN EXIT FOR
  PRINT i;
NEXT i
PRINT
i = 7
IF i < 5 THEN
  PRINT "lt5"
ELSEIF i < 8 THEN
  PRINT "lt8"
ELSE
  PRINT "ge8"
END IF
DIM s AS STRING = "beta"
SELECT CASE s
CASE "alpha"
  PRINT "A"
CASE "beta", "gamma"
  PRINT "B or G"
END SELECT
FOR i = 0 TO 9 STEP 3
  SELECT CASE i
  CASE IS < 2: PRINT "small";
  CASE 3 TO 6: PRINT "mid";
  CASE ELSE: PRINT "big";
  END SELECT
  PRINT " ";
NEXT
PRINT
DIM m(1 TO 2, 1 TO 3) AS INTEGER
FOR i = 1 TO 2
  FOR j = 1 TO 3
    m(i, j) = i * 10 + j
  NEXT
NEXT
PRINT m(2, 3); m(1, 1)
CONST greeting = "hey"
PRINT greeting + "!"
DIM sg AS SINGLE = 0.1
PRINT sg
DIM b AS BOOLEAN = TRUE
PRINT b, NOT b
DIM u AS UINTEGER = 3
PRINT u - 4
j = 0
DO
  j += 2
LOOP WHILE j < 7
PRINT j
DO UNTIL j = 0
  j -= 4
  IF j < 0 THEN j = 0
LOOP
PRINT j
WHILE 0
WEND
