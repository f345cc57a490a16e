' WRITE, SPC and TAB, and END stopping the program
WRITE 1, "two", 3.5
WRITE
PRINT "a"; SPC(3); "b"
PRINT "x"; TAB(6); "y"
PRINT "end"
END
PRINT "not reached"
