' In the qb dialect parameters take their types from suffixes and pass BYREF,
' so the SUB changes its caller's variable.
#lang "qb"
DECLARE SUB show (a%, b$, c#)
DIM n%
n% = 3
CALL show(n%, "x", 1.5)
show 4, "y", 2
PRINT n%
SUB show (a%, b$, c#)
  PRINT a%; b$; c#
  a% = a% + 1
END SUB
