#inclib "m"
#libpath "lib dir"
#lang "zq"
#pragma push(constness, -1)
#pragma msbitfields = -1
#pragma pop(constness)
PRINT "included once"
#pragma reserve spare
#pragma reserve (asm, extern) spare2
DIM n AS INTEGER = 3 + 3
DIM unused AS INTEGER
#undef unused
PRINT "taken"
 PRINT n
PRINT n + 1
