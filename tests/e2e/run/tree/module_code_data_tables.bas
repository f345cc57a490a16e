' Module-level code written out in stretches names DATA tables before all
' their items are read: RESTORE to a label whose DATA grows in later
' stretches, and to one whose DATA comes only after a procedure; variables
' declared in later stretches live in the same frame.
DIM n AS INTEGER, s AS STRING
RESTORE growing
READ n, s
PRINT n; " "; s
DIM k AS INTEGER = 0
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
PRINT "k ="; k
growing:
DATA 1, "one"
DIM later AS STRING = "declared late"
RESTORE beyond
READ n, s
PRINT n; " "; s; " "; later
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1 : k += 1
DATA 2, "two", 3, "three"
DIM total AS INTEGER = 0
RESTORE growing
FOR i AS INTEGER = 1 TO 3
  READ n, s
  total += n
  PRINT s; " ";
NEXT
PRINT total; k
SUB Show(BYVAL v AS INTEGER)
  PRINT "show"; v
END SUB
Show(k)
beyond:
DATA 9, "nine"
