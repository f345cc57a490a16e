' The library's interface; #inclib makes every program that includes it link it.
#inclib "mathlib"
DECLARE FUNCTION Gcd(BYVAL a AS LONGINT, BYVAL b AS LONGINT) AS LONGINT
DECLARE FUNCTION IsPrime(BYVAL n AS LONGINT) AS BOOLEAN
