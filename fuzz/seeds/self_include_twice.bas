#include "fuzz.bas"
#include "fuzz.bas"
PRINT 1
