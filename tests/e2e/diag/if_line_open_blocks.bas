' A block begun in a single-line IF must close on that line: what is left
' open is reported there and goes, and no later statement finds it.
DIM x AS LONG, c AS LONG
IF x THEN DO
IF c
ELSE
EXIT DO
END IF
LOOP
IF x THEN PRINT ELSE FOR i AS LONG = 1 TO 2
NEXT
IF x THEN SCOPE : DIM y AS LONG
END SCOPE
IF x THEN DO : x += 1 : LOOP UNTIL x > 2
