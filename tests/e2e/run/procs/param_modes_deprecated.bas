' In the deprecated dialect parameters default to BYREF; OPTION BYVAL
' makes later ones BYVAL. Explicit modes always win.
SUB AddOne(n AS INTEGER)
	n = n + 1
END SUB
OPTION BYVAL
SUB AddTwo(n AS INTEGER)
	n = n + 2
END SUB
SUB AddThree(BYREF n AS INTEGER)
	n = n + 3
END SUB
DIM k AS INTEGER = 10
AddOne k
PRINT k
AddTwo k
PRINT k
AddThree k
PRINT k
