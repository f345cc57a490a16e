' Global objects are built before the program runs and static ones on
' their first use; both keep their state from call to call.
TYPE Item
  count AS INTEGER = 3
  label AS STRING = "item"
END TYPE
DIM SHARED one AS Item
DIM SHARED few(1 TO 2) AS Item
SUB Bump()
  STATIC kept AS Item
  kept.count += 1
  kept.label = kept.label & "+"
  PRINT kept.count; " "; kept.label
END SUB
PRINT one.count; " "; one.label; few(2).count; " "; few(2).label
Bump()
Bump()
one.label = "changed"
PRINT one.label
