' With -e a string result that cannot be allocated stops the program with
' error 4.
DIM huge AS INTEGER = &h7FFFFFFF
#ifdef __ZQ_64BIT__
huge = CLNGINT(1) SHL 50
#endif
PRINT "before"
DIM s AS STRING = SPACE(huge)
PRINT "not reached"; LEN(s)
