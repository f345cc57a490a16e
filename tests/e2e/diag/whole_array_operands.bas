' An array named without an index where one element is wanted
DIM t(9) AS INTEGER
PRINT LEN(STR(t + 1))
PRINT LEN(-t)
PRINT LEN(STR(CSNG(t)))
SUB q(lo AS INTEGER)
END SUB
SUB qv(BYVAL lo AS INTEGER)
END SUB
DIM v(1 TO 10) AS INTEGER
q(v)
qv(v)
PRINT LEN(t)
