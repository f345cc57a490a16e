' Object-like and function-like macros, conditional compilation and an include file
#define LIMIT 3
#define SQUARE(a) ((a) * (a))
#include "macros_inc.bi"
DIM i AS INTEGER
FOR i = 1 TO LIMIT
	PRINT SQUARE(i);
NEXT
PRINT
#ifdef LIMIT
PRINT "limit is"; LIMIT
#else
PRINT "no limit"
#endif
#if LIMIT > 5
PRINT "big"
#elseif LIMIT > 2
PRINT "medium"
#endif
PRINT GREETING
