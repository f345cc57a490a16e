' Directives reach the -pp output only as the texts they echo
#define GREETING "hello"
#define TWICE(x) x + x
#inclib "m"
#libpath "lib dir"
#LANG "ZQ"
#pragma push(constness)
#pragma msbitfields
#pragma pop(constness)
#include "directives_inc.bi"
#include "directives_inc.bi"
#pragma reserve   spare
#pragma reserve (asm, extern) spare2
DIM n AS INTEGER = TWICE(3)
DIM unused AS INTEGER
#undef unused
#undef GREETING
#if 0
PRINT "skipped"
#else
PRINT "taken"
#endif
#macro SHOW(a)
PRINT a
PRINT a + 1
#endmacro
SHOW(n)
