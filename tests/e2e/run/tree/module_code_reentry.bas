' A jump back into a block scope that was written out several lines before:
' the scope's range is still known when the jump is checked, and the string
' declared between the label and the jump is destroyed before it.
DIM visits AS INTEGER = 0
SCOPE
reentry:
  visits += 1
  PRINT "visit"; visits
END SCOPE
DIM trail AS STRING = "trail" & STR(visits)
PRINT trail
DIM a AS INTEGER = 1
a += 1
a *= 3
a -= 2
a \= 2
a += 10
a *= 2
a -= 5
a += visits
PRINT "a ="; a
a = a MOD 7
a += 100
a = a XOR 3
a = a SHL 1
a = a SHR 1
a -= 1
PRINT "a ="; a
DIM j AS INTEGER, sum AS INTEGER = 0
FOR j = 1 TO 4
  sum += j * a
NEXT
FOR j = 4 TO 1 STEP -1
  IF j MOD 2 = 0 THEN sum -= j ELSE sum += j
NEXT
DO WHILE sum > 1000
  sum \= 2
LOOP
SELECT CASE sum
CASE IS < 100: PRINT "small sum"; sum
CASE ELSE: PRINT "sum"; sum
END SELECT
IF visits < 2 THEN GOTO reentry
PRINT "done after"; visits; " visits"
