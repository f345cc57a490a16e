' A QBasic program after the changes that the classic dialect asks for:
' FUNCTION for DEF FN, DIM SHARED for SHARED in a SUB, DIM for an implicit
' array, ";" after TAB and SPC and between PRINT items; "/" divides in DOUBLE.
DECLARE FUNCTION Square# (x#)
DECLARE SUB Bump ()
DIM SHARED total
DIM a(10)

FUNCTION Square# (x#)
  Square# = x# * x#
END FUNCTION

SUB Bump
  total = total + 1
END SUB

a(3) = 5
Bump
Bump
PRINT Square#(3); a(3); total
PRINT TAB(5); "x"; SPC(2); "y"
PRINT "a"; 1; "b"
PRINT 10 / 3
PRINT CSNG(10 / 3)
