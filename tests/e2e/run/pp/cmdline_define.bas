' A symbol defined on the command line
PRINT N * 2
#ifdef N
PRINT "defined"
#endif
