REM Tiny cave adventure reading commands from standard input
DEFINT A-Z
DIM RM$(5), EX(5, 4), ITM$(3), ILOC(3)
FOR I = 1 TO 5
  READ RM$(I)
  FOR J = 1 TO 4: READ EX(I, J): NEXT J
NEXT I
FOR I = 1 TO 3: READ ITM$(I), ILOC(I): NEXT I
DATA "Entrance",2,0,0,0
DATA "Dark hall",3,1,4,0
DATA "Crystal room",0,2,0,0
DATA "Narrow pass",0,0,5,2
DATA "Treasure vault",0,0,0,4
DATA "lamp",1,"rope",2,"gold",5
HERE = 1: SCORE = 0: MOVES = 0
GOSUB 500
100 REM next command
LINE INPUT C$
C$ = UCASE$(LTRIM$(RTRIM$(C$)))
IF C$ = "" THEN 100
MOVES = MOVES + 1
SP = INSTR(C$, " ")
IF SP THEN VERB$ = LEFT$(C$, SP - 1): NOUN$ = MID$(C$, SP + 1) ELSE VERB$ = C$: NOUN$ = ""
D = INSTR("NSEW", LEFT$(VERB$, 1))
IF LEN(VERB$) = 1 AND D > 0 THEN GOSUB 600: GOTO 100
SELECT CASE VERB$
  CASE "LOOK": GOSUB 500
  CASE "TAKE", "GET": GOSUB 700
  CASE "INV", "I": GOSUB 800
  CASE "QUIT": GOTO 900
  CASE ELSE: PRINT "I don't know how to "; VERB$; "."
END SELECT
GOTO 100
500 PRINT "You are in the "; RM$(HERE); "."
FOR K = 1 TO 3
  IF ILOC(K) = HERE THEN PRINT "There is a "; ITM$(K); " here."
NEXT K
RETURN
600 IF EX(HERE, D) = 0 THEN PRINT "You can't go that way.": RETURN
IF EX(HERE, D) = 3 AND ILOC(1) <> -1 THEN PRINT "It is too dark.": RETURN
HERE = EX(HERE, D)
GOSUB 500
RETURN
700 FOR K = 1 TO 3
  IF ITM$(K) = LCASE$(NOUN$) AND ILOC(K) = HERE THEN
    ILOC(K) = -1: PRINT "Taken."
    IF K = 3 THEN SCORE = SCORE + 50
    RETURN
  END IF
NEXT K
PRINT "You see no "; LCASE$(NOUN$); " here."
RETURN
800 PRINT "You carry:";
N = 0
FOR K = 1 TO 3
  IF ILOC(K) = -1 THEN PRINT " "; ITM$(K); : N = N + 1
NEXT K
IF N = 0 THEN PRINT " nothing" ELSE PRINT
RETURN
900 PRINT "Score:"; SCORE; "in"; MOVES; "moves."
END
