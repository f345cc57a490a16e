' Cellar: a two-word adventure in the old style. Rooms, exits and objects
' come from DATA; the parser splits the line into verb and noun, knows
' abbreviations and synonyms, and the game ends on a score.
DEFINT A-Z
CONST NROOMS = 6, NOBJ = 5
DIM rname$(1 TO NROOMS), rdesc$(1 TO NROOMS), ex(1 TO NROOMS, 1 TO 4)
DIM oname$(1 TO NOBJ), oloc(1 TO NOBJ), oworth(1 TO NOBJ)
DIM dirs$(1 TO 4)
dirs$(1) = "NORTH": dirs$(2) = "SOUTH": dirs$(3) = "EAST": dirs$(4) = "WEST"
FOR r = 1 TO NROOMS
  READ rname$(r), rdesc$(r)
  FOR d = 1 TO 4: READ ex(r, d): NEXT d
NEXT r
FOR o = 1 TO NOBJ
  READ oname$(o), oloc(o), oworth(o)
NEXT o
here = 1: moves = 0: score = 0: lampOn = 0: doorOpen = 0
GOSUB Describe
DO
  LINE INPUT cmd$
  PRINT "> "; cmd$
  moves = moves + 1
  GOSUB Parse
  IF verb$ = "" THEN
    PRINT "Say something."
  ELSE
    GOSUB Act
  END IF
LOOP UNTIL quit
PRINT "You scored"; score; "in"; moves; "moves."
END

Parse:
  c$ = UCASE$(LTRIM$(RTRIM$(cmd$)))
  ' squeeze runs of blanks and drop the little words
  w$ = ""
  FOR i = 1 TO LEN(c$)
    ch$ = MID$(c$, i, 1)
    IF ch$ <> " " OR RIGHT$(w$, 1) <> " " THEN w$ = w$ + ch$
  NEXT i
  verb$ = "": noun$ = ""
  sp = INSTR(w$, " ")
  IF sp = 0 THEN verb$ = w$ ELSE verb$ = LEFT$(w$, sp - 1): noun$ = MID$(w$, sp + 1)
  IF LEFT$(noun$, 4) = "THE " THEN noun$ = MID$(noun$, 5)
  IF LEFT$(noun$, 2) = "A " THEN noun$ = MID$(noun$, 3)
  SELECT CASE verb$
    CASE "N": verb$ = "GO": noun$ = "NORTH"
    CASE "S": verb$ = "GO": noun$ = "SOUTH"
    CASE "E": verb$ = "GO": noun$ = "EAST"
    CASE "W": verb$ = "GO": noun$ = "WEST"
    CASE "NORTH", "SOUTH", "EAST", "WEST": noun$ = verb$: verb$ = "GO"
    CASE "GET", "GRAB": verb$ = "TAKE"
    CASE "L": verb$ = "LOOK"
    CASE "I", "INV": verb$ = "INVENTORY"
    CASE "WALK", "RUN": verb$ = "GO"
  END SELECT
  RETURN

Act:
  SELECT CASE verb$
    CASE "LOOK"
      GOSUB Describe
    CASE "GO"
      d = 0
      FOR k = 1 TO 4
        IF dirs$(k) = noun$ THEN d = k
      NEXT k
      IF d = 0 THEN
        PRINT "Go where?"
      ELSEIF ex(here, d) = 0 THEN
        PRINT "You can't go that way."
      ELSEIF here = 3 AND d = 3 AND doorOpen = 0 THEN
        PRINT "The iron door is shut."
      ELSEIF ex(here, d) >= 5 AND lampOn = 0 THEN
        PRINT "It is too dark to go on without light."
      ELSE
        here = ex(here, d)
        GOSUB Describe
      END IF
    CASE "TAKE"
      GOSUB FindObj
      IF o = 0 THEN
        PRINT "I see no "; LCASE$(noun$); " here."
      ELSEIF oloc(o) <> here THEN
        PRINT "I see no "; LCASE$(noun$); " here."
      ELSE
        oloc(o) = -1
        PRINT "Taken: "; oname$(o)
      END IF
    CASE "DROP"
      GOSUB FindObj
      IF o = 0 THEN
        PRINT "You have no such thing."
      ELSEIF oloc(o) <> -1 THEN
        PRINT "You have no such thing."
      ELSE
        oloc(o) = here
        PRINT "Dropped."
        IF here = 1 THEN score = score + oworth(o): oworth(o) = 0
      END IF
    CASE "INVENTORY"
      n = 0
      FOR o = 1 TO NOBJ
        IF oloc(o) = -1 THEN PRINT "  "; oname$(o): n = n + 1
      NEXT o
      IF n = 0 THEN PRINT "You carry nothing."
    CASE "LIGHT"
      o = 1
      IF oloc(o) <> -1 THEN
        PRINT "You have no lamp."
      ELSE
        lampOn = -1: PRINT "The lamp is now on."
      END IF
    CASE "OPEN", "UNLOCK"
      IF here <> 3 OR INSTR(noun$, "DOOR") = 0 THEN
        PRINT "Nothing to open."
      ELSEIF oloc(2) <> -1 THEN
        PRINT "It is locked."
      ELSE
        doorOpen = -1: PRINT "The key turns; the door swings open."
      END IF
    CASE "SCORE"
      PRINT "Score:"; score
    CASE "QUIT", "Q"
      quit = -1
    CASE ELSE
      PRINT "I don't know how to "; LCASE$(verb$); "."
  END SELECT
  RETURN

FindObj:
  o = 0
  FOR k = 1 TO NOBJ
    IF INSTR(UCASE$(oname$(k)), noun$) > 0 AND noun$ <> "" THEN o = k: EXIT FOR
  NEXT k
  RETURN

Describe:
  PRINT rname$(here)
  PRINT "  "; rdesc$(here)
  e$ = ""
  FOR k = 1 TO 4
    IF ex(here, k) THEN e$ = e$ + " " + LCASE$(dirs$(k))
  NEXT k
  PRINT "  Exits:"; e$
  FOR k = 1 TO NOBJ
    IF oloc(k) = here THEN PRINT "  There is a "; oname$(k); " here."
  NEXT k
  RETURN

' name, description, exits north south east west
DATA "Kitchen", "A cold kitchen; stairs lead down.", 0, 2, 0, 0
DATA "Stairs", "Worn stone steps.", 1, 3, 0, 0
DATA "Cellar", "Barrels line the walls. An iron door is east.", 2, 0, 4, 0
DATA "Vault", "A small vault, dusty and dim.", 0, 5, 0, 3
DATA "Crypt", "Pitch dark and damp.", 4, 0, 6, 0
DATA "Treasury", "Gold glints in the lamplight.", 0, 0, 0, 5
' name, room, worth
DATA "brass lamp", 1, 0
DATA "iron key", 3, 0
DATA "silver cup", 4, 10
DATA "gold crown", 6, 25
DATA "old boot", 2, 0
