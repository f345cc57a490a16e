' a small adventure driven by scripted commands: ENUM states, GOSUB, DATA
ENUM Room
  Hall = 1
  Library
  Vault
  Outside
END ENUM

DIM SHARED here AS INTEGER
DIM hasKey AS INTEGER, steps AS INTEGER
DIM cmd AS STRING
here = Hall

DO
  READ cmd
  IF cmd = "end" THEN EXIT DO
  steps = steps + 1
  GOSUB Describe
  SELECT CASE here
  CASE Hall
    IF cmd = "north" THEN here = Library ELSE IF cmd = "east" THEN GOSUB TryVault
  CASE Library
    IF cmd = "take" THEN
      IF hasKey THEN PRINT "  nothing here" ELSE hasKey = -1: PRINT "  you take a key"
    ELSEIF cmd = "south" THEN
      here = Hall
    END IF
  CASE Vault
    IF cmd = "out" THEN here = Outside
  CASE ELSE
    PRINT "  stuck"
  END SELECT
LOOP
PRINT "finished in"; steps; "steps, room"; here
IF here = Outside THEN PRINT "you escaped" ELSE PRINT "still inside"
END

Describe:
  PRINT "["; steps; "] ";
  ON here GOSUB InHall, InLibrary, InVault, InOutside
  PRINT " > "; cmd
  RETURN

InHall: PRINT "hall";: RETURN
InLibrary: PRINT "library";: RETURN
InVault: PRINT "vault";: RETURN
InOutside: PRINT "outside";: RETURN

TryVault:
  IF hasKey THEN
    here = Vault
    PRINT "  the door opens"
  ELSE
    PRINT "  the door is locked"
  END IF
  RETURN

DATA "east", "north", "take", "take", "south", "east", "out", "look", "end"
