' Members reached through pointers: ->, a chain of ->, indexing a record
' pointer, and dereferencing it first
TYPE Node
  value AS INTEGER
  label AS STRING * 4
  nxt AS Node PTR
END TYPE
DIM a AS Node PTR = CALLOCATE(2, SIZEOF(Node))
DIM b AS Node PTR = CALLOCATE(1, SIZEOF(Node))
a->value = 1
a->label = "head"
a->nxt = b
a->nxt->value = 2
a->nxt->label = "tail"
a[1].value = 3
PRINT a->value; a->nxt->value; b->value; a[0].value; (*a).value; a[1].value
PRINT a->label; " "; a->nxt->label; " "; (a + 1)->value
IF b->nxt = 0 THEN PRINT "end of list"
DEALLOCATE b
DEALLOCATE a
