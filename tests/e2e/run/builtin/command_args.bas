' The program's arguments reach COMMAND under every back end.
DIM self AS STRING = COMMAND(0)
PRINT "[" & MID(self, INSTRREV(self, "/") + 1) & "]"
FOR i AS INTEGER = 1 TO 4
  PRINT i; " [" & COMMAND(i) & "]"
NEXT
PRINT "[" & COMMAND() & "]"
