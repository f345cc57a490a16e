10 REM Grade book in the old style: line numbers, suffixes, GOSUB, error
20 REM trapping with RESUME, console input, and record strings.
30 DEFINT I-N
40 DEFDBL A-H
45 DECLARE SUB Histogram (s(), n)
46 DECLARE FUNCTION Lookup% (who$, list$(), n)
50 '$DYNAMIC
60 DIM names$(1 TO 2), scores(1 TO 2, 1 TO 3)
70 ON ERROR GOTO 9000
80 INPUT "How many students"; nStu
90 IF nStu < 1 THEN PRINT "none": END
100 REDIM names$(1 TO nStu), scores(1 TO nStu, 1 TO 3)
110 FOR i = 1 TO nStu
120   LINE INPUT "Name: "; names$(i)
130   INPUT "Scores: ", scores(i, 1), scores(i, 2), scores(i, 3)
140 NEXT i
150 GOSUB 1000
160 GOSUB 2000
170 CALL Histogram(scores(), nStu)
180 PRINT "Lookup:"; : x = Lookup%("Bea", names$(), nStu): PRINT x
200 PRINT "e% ="; e%; " ERL ="; lastErl
210 k$ = MKI$(12345) + MKL$(-7) + MKD$(2.5)
220 PRINT LEN(k$); CVI(LEFT$(k$, 2)); CVL(MID$(k$, 3, 4)); CVD(RIGHT$(k$, 8))
230 SWAP names$(1), names$(nStu)
240 PRINT "Swapped: "; names$(1); " "; names$(nStu)
250 ERROR 200
260 PRINT "user error handled"
270 END
1000 REM ---- averages
1010 PRINT USING "\        \ ###.# ###.# ###.#  avg ###.##"; "Name"; 1; 2; 3; 0
1020 FOR i = 1 TO nStu
1030   total = 0
1040   FOR j = 1 TO 3: total = total + scores(i, j): NEXT j
1050   PRINT USING "\        \ ###.# ###.# ###.#  avg ###.##"; names$(i); scores(i, 1); scores(i, 2); scores(i, 3); total / 3
1060 NEXT i
1070 RETURN
2000 REM ---- best per test
2010 FOR j = 1 TO 3
2020   best = -1: who = 0
2030   FOR i = 1 TO nStu
2040     IF scores(i, j) > best THEN best = scores(i, j): who = i
2050   NEXT i
2060   PRINT "Test"; j; "best"; best; "by "; names$(who)
2070 NEXT j
2080 RETURN
9000 REM ---- error handler
9010 e% = ERR: lastErl = ERL
9020 IF e% = 200 THEN PRINT "caught user error"; e%: RESUME NEXT
9030 IF e% = 9 THEN PRINT "caught subscript error at"; ERL: RESUME NEXT
9040 PRINT "unexpected error"; e%: END

SUB Histogram (s(), n)
  STATIC calls
  calls = calls + 1
  FOR b = 9 TO 5 STEP -1
    PRINT USING "##x: "; b * 10;
    c = 0
    FOR i = 1 TO n
      FOR j = 1 TO 3
        IF INT(s(i, j) / 10) = b OR (b = 9 AND s(i, j) >= 100) THEN c = c + 1
      NEXT j
    NEXT i
    PRINT STRING$(c, "#"); " ("; LTRIM$(STR$(c)); ")"
  NEXT b
  PRINT "histogram calls:"; calls
END SUB

FUNCTION Lookup% (who$, list$(), n)
  Lookup% = 0
  FOR i = 1 TO n
    IF UCASE$(list$(i)) = UCASE$(who$) THEN Lookup% = i: EXIT FUNCTION
  NEXT i
END FUNCTION
