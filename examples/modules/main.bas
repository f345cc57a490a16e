' A program of two modules. Build both at once:
'   zqc main.bas stats.bas -x stats_demo
' or each on its own, then link the objects:
'   zqc -c stats.bas && zqc main.bas stats.o -x stats_demo
#include "stats.bi"

DIM temperatures(1 TO 7) AS DOUBLE = {12.5, 14.0, 13.2, 16.8, 18.1, 17.4, 15.0}
DIM rainfall() AS DOUBLE
REDIM rainfall(0 TO 3)
rainfall(0) = 40 : rainfall(1) = 52 : rainfall(2) = 31 : rainfall(3) = 47

Describe "Temperature", temperatures()
Describe "Rainfall", rainfall()
