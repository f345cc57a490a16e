' CHR$ takes codes of every numeric type: SINGLE loop counters and array
' elements (the qb default type), DOUBLEs, rounded like any conversion.
FOR i = 65 TO 70: s$ = s$ + CHR$(i): NEXT
PRINT s$
DIM B(3)
B(1) = 2.2
L = 64
PRINT CHR$(L + B(1)); CHR$(L * 1.5#); CHR$(104.6!, 72.4#, 33)
d# = 72
PRINT CHR$(d#); LEN(CHR$(d#, i))
