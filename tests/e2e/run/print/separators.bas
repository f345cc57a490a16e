' PRINT separators: ';' joins, ',' moves to the next 14-column zone
PRINT "Hello, world!"
PRINT 1 + 2
PRINT "a"; 3, "b"
PRINT -4; 5; -6
PRINT "x",
PRINT "y"
PRINT "no newline";
PRINT " here"
PRINT
PRINT "12345678901234", "z"
PRINT "123456789012345", "z"
PRINT 1, -2, 3
PRINT , "second zone"
