' FOR with positive, negative, fractional, zero and variable steps, the
' counter after the loop, counters declared with AS, nested EXIT and CONTINUE
DIM i AS INTEGER, j AS INTEGER, n AS INTEGER, s AS INTEGER
DIM d AS DOUBLE
FOR i = 1 TO 4
  PRINT i;
NEXT
PRINT " after"; i
FOR i = 9 TO 1 STEP -4
  PRINT i;
NEXT i
PRINT " after"; i
FOR d = 0 TO 1 STEP 0.25
  PRINT d;
NEXT
PRINT
FOR i = 5 TO 5 STEP 0
  n = n + 1
  IF n = 3 THEN EXIT FOR
NEXT
PRINT "zero step"; n
s = -2
FOR i = 4 TO 0 STEP s
  PRINT i;
NEXT
s = 3
FOR i = 0 TO 7 STEP s
  PRINT i;
NEXT
PRINT
FOR i = 10 TO 1
  PRINT "never"
NEXT
n = 0
FOR b AS UBYTE = 250 TO 254
  n = n + 1
NEXT
PRINT "ubyte"; n
FOR u AS UINTEGER = 3 TO 1 STEP -1
  PRINT u;
NEXT
PRINT
FOR i = 1 TO 3
  FOR j = 1 TO 3
    IF j = 2 THEN CONTINUE FOR
    IF i = 3 THEN EXIT FOR, FOR
    PRINT i * 10 + j;
  NEXT j, i
PRINT " at"; i; j
FOR i = 1 TO 3
  FOR j = 1 TO 3
    IF j = 2 THEN CONTINUE FOR, FOR
    PRINT i * 10 + j;
  NEXT
NEXT
PRINT
