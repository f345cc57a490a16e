' Pointer arguments and assignments relate through what they point at.
SUB TakeIp(BYVAL p AS INTEGER PTR)
END SUB
DIM ip AS INTEGER PTR, dp AS DOUBLE PTR, lp AS LONGINT PTR, s AS STRING
TakeIp ip
TakeIp lp
TakeIp dp
ip = dp
ip = lp
TakeIp s
