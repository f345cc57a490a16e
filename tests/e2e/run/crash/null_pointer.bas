' Killed by a null pointer: the lines printed before it are flushed first,
' and the program still dies of the signal.
dim p as integer ptr = cast(integer ptr, len(environ("ZQ_NO_SUCH_VARIABLE")))
print "one"
print "two"
print "three"
print *p
