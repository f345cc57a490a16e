' ERROR 0 with no handler aborts, and an abort never exits with status 0.
print "before"
error 0
print "not reached"
