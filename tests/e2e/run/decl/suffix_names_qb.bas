' Variables that only their suffix, their type or a period tells apart, as
' scalars, arrays and parameters, each kept apart from the others.
DECLARE SUB Show (a$, a%, d$(), d)
DECLARE FUNCTION Twice# (a#)
a = 1.5
a% = 2
a! = 3.25
a# = 4.125
a& = 5
a$ = "six"
DIM d$(2)
d$(1) = "arr"
d = 7
PRINT a; a%; a!; a#; a&; a$; d$(1); d
a.b = 8
a.b$ = "dot"
w. = 9
PRINT a.b; a.b$; w.; a
Show "p", 10, d$(), 11
PRINT Twice#(2.5); a#
SUB Show (a$, a%, d$(), d)
  PRINT a$; a%; d$(1); d; a
  a = 100
END SUB
FUNCTION Twice# (a#)
  Twice# = a# * 2
END FUNCTION
