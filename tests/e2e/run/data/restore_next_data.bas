' RESTORE to a label that no DATA follows directly starts at the next DATA
' after the label; after the last one there is nothing left to read
DIM a AS INTEGER
RESTORE spot
READ a
PRINT a
RESTORE back
READ a
PRINT a
spot:
PRINT "between"
other:
DATA 7, 8
back:
RESTORE back
READ a
PRINT a
RESTORE other
READ a, a
PRINT a
DATA 9
a = 5
RESTORE tail
READ a
PRINT a
tail:
