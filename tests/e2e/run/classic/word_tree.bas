' A binary search tree of words with NEW and DELETE: insert, in-order walk,
' height, a search, deletion of nodes with two children, and a free of all
TYPE TNode
  key AS STRING
  count AS INTEGER
  lft AS TNode PTR
  rgt AS TNode PTR
END TYPE

FUNCTION Insert(t AS TNode PTR, k AS STRING) AS TNode PTR
  IF t = 0 THEN
    DIM n AS TNode PTR = NEW TNode
    n->key = k
    n->count = 1
    RETURN n
  END IF
  IF k < t->key THEN
    t->lft = Insert(t->lft, k)
  ELSEIF k > t->key THEN
    t->rgt = Insert(t->rgt, k)
  ELSE
    t->count += 1
  END IF
  RETURN t
END FUNCTION

SUB Walk(t AS TNode PTR, BYREF acc AS STRING)
  IF t = 0 THEN EXIT SUB
  Walk(t->lft, acc)
  acc &= t->key & IIF(t->count > 1, "x" & t->count, "") & " "
  Walk(t->rgt, acc)
END SUB

FUNCTION Height(t AS TNode PTR) AS INTEGER
  IF t = 0 THEN RETURN 0
  DIM a AS INTEGER = Height(t->lft), b AS INTEGER = Height(t->rgt)
  RETURN 1 + IIF(a > b, a, b)
END FUNCTION

FUNCTION Remove(t AS TNode PTR, k AS STRING) AS TNode PTR
  IF t = 0 THEN RETURN 0
  IF k < t->key THEN
    t->lft = Remove(t->lft, k)
  ELSEIF k > t->key THEN
    t->rgt = Remove(t->rgt, k)
  ELSEIF t->lft = 0 ORELSE t->rgt = 0 THEN
    DIM child AS TNode PTR = IIF(t->lft, t->lft, t->rgt)
    DELETE t
    RETURN child
  ELSE
    DIM s AS TNode PTR = t->rgt
    WHILE s->lft
      s = s->lft
    WEND
    t->key = s->key
    t->count = s->count
    t->rgt = Remove(t->rgt, s->key)
  END IF
  RETURN t
END FUNCTION

SUB FreeAll(t AS TNode PTR)
  IF t = 0 THEN EXIT SUB
  FreeAll(t->lft)
  FreeAll(t->rgt)
  DELETE t
END SUB

DIM root AS TNode PTR
DIM w AS STRING
DO
  READ w
  IF w = "." THEN EXIT DO
  root = Insert(root, w)
LOOP
DIM acc AS STRING
Walk(root, acc)
PRINT acc
PRINT "height:"; Height(root)
FOR i AS INTEGER = 1 TO 3
  READ w
  root = Remove(root, w)
  acc = ""
  Walk(root, acc)
  PRINT "without "; w; ": "; acc
NEXT
FreeAll(root)
PRINT "done"
DATA "mango", "apple", "pear", "kiwi", "banana", "zucchini", "cherry", "apple", "lime", "pear"
DATA "fig", "apple", "date", "olive", "."
DATA "mango", "apple", "nothing"
