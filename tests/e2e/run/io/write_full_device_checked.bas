' With -e a write that fails at CLOSE stops the program with error 3.
dim f as integer = freefile
open "/dev/full" for output as #f
print #f, "lost"
print "before close"
close #f
print "not reached"
