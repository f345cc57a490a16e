' Sieve of Eratosthenes over odd numbers, one bit each, packed 16 to an
' INTEGER word as it was done when memory was short. Counts and lists the
' primes, then checks the twin primes and the largest gap below the limit.
DEFINT A-Z
CONST LIMIT& = 50000
CONST WORDS = (LIMIT& \ 2) \ 16 + 1
DIM SHARED sieve(WORDS) AS INTEGER
DECLARE FUNCTION IsComposite% (n&)
DECLARE SUB Mark (n&)

' Bit k of the table stands for the odd number 2k+1.
FOR i& = 3 TO SQR(LIMIT&) STEP 2
  IF NOT IsComposite%(i&) THEN
    FOR j& = i& * i& TO LIMIT& STEP 2 * i&
      Mark j&
    NEXT j&
  END IF
NEXT i&

count& = 1: twins = 0: last& = 2: gap& = 0: gapAt& = 0
PRINT "First primes:"
PRINT USING "#####"; 2;
shown = 1
FOR n& = 3 TO LIMIT& STEP 2
  IF NOT IsComposite%(n&) THEN
    count& = count& + 1
    IF n& - last& = 2 THEN twins = twins + 1
    IF n& - last& > gap& THEN gap& = n& - last&: gapAt& = last&
    last& = n&
    IF shown < 40 THEN
      PRINT USING "#####"; n&;
      shown = shown + 1
      IF shown MOD 10 = 0 THEN PRINT
    END IF
  END IF
NEXT n&
PRINT "Primes below"; LIMIT&; ":"; count&
PRINT "Twin pairs:"; twins
PRINT "Largest gap:"; gap&; "after"; gapAt&
PRINT "Last prime:"; last&
' The bits set in the first words, in hexadecimal.
FOR w = 0 TO 3
  PRINT HEX$(sieve(w)); " ";
NEXT w
PRINT
END

FUNCTION IsComposite% (n&)
  k& = n& \ 2
  IsComposite% = (sieve(k& \ 16) AND (2 ^ (k& MOD 16))) <> 0
END FUNCTION

SUB Mark (n&)
  k& = n& \ 2
  b = k& MOD 16
  IF b = 15 THEN
    sieve(k& \ 16) = sieve(k& \ 16) OR &H8000
  ELSE
    sieve(k& \ 16) = sieve(k& \ 16) OR (2 ^ b)
  END IF
END SUB
