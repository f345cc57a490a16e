' Killed by an integer division by zero: what was printed before is not lost,
' though standard output is not a terminal, and the signal stays the cause.
dim d as integer = len(environ("ZQ_NO_SUCH_VARIABLE"))
print "one"
print "two"
print "three"
print 100 \ d
print "not reached"
