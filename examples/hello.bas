' The first program: greets, counts and joins strings.
DIM greeting AS STRING = "Hello"
DIM i AS INTEGER

PRINT greeting + ", world!"
FOR i = 1 TO 3
  PRINT "line"; i
NEXT
