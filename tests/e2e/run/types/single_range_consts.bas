' SINGLE constants folded past the type's range are infinite or zero, in
' every back end's literal form.
PRINT CSNG(1E+38) * 10; -CSNG(3E+38) * 2
DIM s AS SINGLE = CSNG(2E+38) * 4
PRINT s; s > 3E+38
PRINT CSNG(1E-30) * CSNG(1E-30); CSNG(1.5) * CSNG(2.5)
