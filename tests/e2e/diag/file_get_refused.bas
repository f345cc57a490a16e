' A refused file GET ends at its own line: the next line is read as it
' stands, its declarations made and its errors reported.
DIM s AS STRING
DIM sh AS SHORT
GET #1, , s, , sh
DIM y AS LONG = 1
GET #1, , s, , sh
PRINT y +
PUT #1, , 3
y = 2
