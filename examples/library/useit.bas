' Uses the static library: build libmathlib.a first (see mathlib.bas), then
'   zqc useit.bas -p .
#include "mathlib.bi"

PRINT "gcd(84, 36) ="; Gcd(84, 36)
PRINT "Primes below 30:";
FOR n AS INTEGER = 1 TO 29
  IF IsPrime(n) THEN PRINT n;
NEXT
PRINT
