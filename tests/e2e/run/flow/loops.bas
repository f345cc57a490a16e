' DO with the test at the top, at the bottom or none, WHILE ... WEND, and
' EXIT and CONTINUE of each kind
DIM i AS INTEGER, n AS INTEGER
DO WHILE i < 3
  i = i + 1
  PRINT i;
LOOP
PRINT
DO UNTIL i = 0
  PRINT i;
  i = i - 1
LOOP
PRINT
DO
  PRINT "once";
LOOP WHILE 0
PRINT
DO
  i = i + 1
  IF i = 2 THEN CONTINUE DO
  PRINT i;
LOOP UNTIL i >= 4
PRINT
i = 0
DO WHILE i < 4
  i = i + 1
  IF i = 2 THEN CONTINUE DO
  PRINT i;
LOOP
PRINT
DO
  n = n + 1
  IF n = 3 THEN EXIT DO
LOOP
PRINT "left at"; n
i = 0
WHILE 1
  i = i + 1
  IF i = 2 THEN CONTINUE WHILE
  IF i = 5 THEN EXIT WHILE
  n = 0
  DO
    n = n + 1
    IF n = 2 THEN EXIT DO
  LOOP
  PRINT i * 10 + n;
WEND
PRINT
