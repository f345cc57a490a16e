' DATE, TIME and TIMER read the local clock; SETTIME and SETDATE refuse malformed texts with error 1
DIM d AS STRING = DATE
DIM t AS STRING = TIME
PRINT LEN(d); LEN(t)
PRINT MID(d, 3, 1); MID(d, 6, 1); MID(t, 3, 1); MID(t, 6, 1)
DIM x AS DOUBLE = TIMER
PRINT x >= 0 AND x < 86400
PRINT SETTIME("25:00"); SETDATE("13-01-2020")
PRINT DATE$ = d OR MID(TIME$, 1, 2) = "00"
