' With -e a string or a wide string that cannot be allocated goes to the
' ON ERROR handler, and the failed assignment keeps the old value; without
' a handler the program stops with error 4.
DIM huge AS INTEGER = &h7FFFFFFF
#ifdef __ZQ_64BIT__
huge = CLNGINT(1) SHL 50
#endif
DIM s AS STRING = "kept"
DIM AS INTEGER e, n
ON ERROR GOTO onString
s = SPACE(huge)
PRINT "not reached"
onString:
e = ERR
PRINT "space"; e; " "; s
ON ERROR GOTO onWide
n = LEN(WSPACE(huge))
PRINT "not reached"; n
onWide:
e = ERR
PRINT "wspace"; e
ON ERROR GOTO 0
n = LEN(WSTRING(huge, 65))
PRINT "not reached"; n
