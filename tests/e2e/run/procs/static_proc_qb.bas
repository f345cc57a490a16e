' Implicit variables of a SUB/FUNCTION ... STATIC keep their values between
' calls; those of an ordinary procedure start again at zero.
DECLARE SUB Tick ()
DECLARE SUB Fresh ()
DECLARE FUNCTION Count% ()
Tick
Tick
Tick
Fresh
Fresh
PRINT Count%; Count%; Count%
SUB Tick STATIC
  k = k + 10
  s$ = s$ + "x"
  PRINT k; s$
END SUB
SUB Fresh
  k = k + 10
  PRINT k
END SUB
FUNCTION Count% STATIC
  n% = n% + 1
  Count% = n%
END FUNCTION
