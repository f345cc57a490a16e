' Containers with objects: a doubly linked list, a binary search tree and a
' chained hash table, all built with NEW/DELETE and tracked by destructors.
DIM SHARED liveNodes AS INTEGER

TYPE ListNode
  value AS STRING
  prev AS ListNode PTR
  nxt AS ListNode PTR
  DECLARE CONSTRUCTOR(BYREF v AS CONST STRING)
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR ListNode(BYREF v AS CONST STRING)
  value = v
  liveNodes += 1
END CONSTRUCTOR
DESTRUCTOR ListNode()
  liveNodes -= 1
END DESTRUCTOR

TYPE StrList
  head AS ListNode PTR
  tail AS ListNode PTR
  count AS INTEGER
  DECLARE DESTRUCTOR()
  DECLARE SUB pushBack(BYREF v AS CONST STRING)
  DECLARE SUB pushFront(BYREF v AS CONST STRING)
  DECLARE FUNCTION popFront() AS STRING
  DECLARE FUNCTION remove(BYREF v AS CONST STRING) AS BOOLEAN
  DECLARE SUB reverse()
  DECLARE FUNCTION join(BYREF sep AS CONST STRING = ",") AS STRING
  DECLARE PROPERTY item(BYVAL i AS INTEGER) AS STRING
  DECLARE PROPERTY item(BYVAL i AS INTEGER, BYREF v AS STRING)
END TYPE
DESTRUCTOR StrList()
  DIM p AS ListNode PTR = head
  WHILE p
    DIM n AS ListNode PTR = p->nxt
    DELETE p
    p = n
  WEND
END DESTRUCTOR
SUB StrList.pushBack(BYREF v AS CONST STRING)
  DIM n AS ListNode PTR = NEW ListNode(v)
  n->prev = tail
  IF tail THEN tail->nxt = n ELSE head = n
  tail = n
  count += 1
END SUB
SUB StrList.pushFront(BYREF v AS CONST STRING)
  DIM n AS ListNode PTR = NEW ListNode(v)
  n->nxt = head
  IF head THEN head->prev = n ELSE tail = n
  head = n
  count += 1
END SUB
FUNCTION StrList.popFront() AS STRING
  IF head = 0 THEN RETURN ""
  DIM n AS ListNode PTR = head
  FUNCTION = n->value
  head = n->nxt
  IF head THEN head->prev = 0 ELSE tail = 0
  DELETE n
  count -= 1
END FUNCTION
FUNCTION StrList.remove(BYREF v AS CONST STRING) AS BOOLEAN
  DIM p AS ListNode PTR = head
  WHILE p
    IF p->value = v THEN
      IF p->prev THEN p->prev->nxt = p->nxt ELSE head = p->nxt
      IF p->nxt THEN p->nxt->prev = p->prev ELSE tail = p->prev
      DELETE p
      count -= 1
      RETURN TRUE
    END IF
    p = p->nxt
  WEND
  RETURN FALSE
END FUNCTION
SUB StrList.reverse()
  DIM p AS ListNode PTR = head
  SWAP head, tail
  WHILE p
    SWAP p->prev, p->nxt
    p = p->prev
  WEND
END SUB
FUNCTION StrList.join(BYREF sep AS CONST STRING) AS STRING
  DIM r AS STRING
  DIM p AS ListNode PTR = head
  WHILE p
    r &= p->value
    IF p->nxt THEN r &= sep
    p = p->nxt
  WEND
  RETURN r
END FUNCTION
PROPERTY StrList.item(BYVAL i AS INTEGER) AS STRING
  DIM p AS ListNode PTR = head
  FOR k AS INTEGER = 1 TO i
    IF p = 0 THEN EXIT FOR
    p = p->nxt
  NEXT
  IF p THEN RETURN p->value
  RETURN "<none>"
END PROPERTY
PROPERTY StrList.item(BYVAL i AS INTEGER, BYREF v AS STRING)
  DIM p AS ListNode PTR = head
  FOR k AS INTEGER = 1 TO i
    p = p->nxt
  NEXT
  p->value = v
END PROPERTY

' ---- binary search tree of integers with counts
TYPE TreeNode
  key AS LONG
  hits AS INTEGER
  l AS TreeNode PTR
  r AS TreeNode PTR
  DECLARE CONSTRUCTOR(BYVAL k AS LONG)
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR TreeNode(BYVAL k AS LONG)
  key = k: hits = 1
  liveNodes += 1
END CONSTRUCTOR
DESTRUCTOR TreeNode()
  ' children go with their parent
  IF l THEN DELETE l
  IF r THEN DELETE r
  liveNodes -= 1
END DESTRUCTOR

SUB treeInsert(BYREF root AS TreeNode PTR, BYVAL k AS LONG)
  IF root = 0 THEN root = NEW TreeNode(k): EXIT SUB
  IF k < root->key THEN
    treeInsert(root->l, k)
  ELSEIF k > root->key THEN
    treeInsert(root->r, k)
  ELSE
    root->hits += 1
  END IF
END SUB
SUB treeWalk(BYVAL t AS TreeNode PTR, BYREF acc AS STRING)
  IF t = 0 THEN EXIT SUB
  treeWalk(t->l, acc)
  acc &= " " & t->key & IIF(t->hits > 1, "x" & t->hits, "")
  treeWalk(t->r, acc)
END SUB
FUNCTION treeHeight(BYVAL t AS TreeNode PTR) AS INTEGER
  IF t = 0 THEN RETURN 0
  DIM AS INTEGER a = treeHeight(t->l), b = treeHeight(t->r)
  RETURN 1 + IIF(a > b, a, b)
END FUNCTION
FUNCTION treeDeleteMin(BYREF t AS TreeNode PTR) AS LONG
  IF t->l THEN RETURN treeDeleteMin(t->l)
  DIM k AS LONG = t->key
  DIM old AS TreeNode PTR = t
  t = t->r
  old->r = 0
  DELETE old
  RETURN k
END FUNCTION

' ---- hash table: string keys to doubles, separate chaining, grows
TYPE Entry
  k AS STRING
  v AS DOUBLE
  nxt AS Entry PTR
END TYPE
TYPE HashMap
  buckets AS Entry PTR PTR
  nb AS INTEGER
  size AS INTEGER
  DECLARE CONSTRUCTOR(BYVAL n AS INTEGER = 4)
  DECLARE DESTRUCTOR()
  DECLARE SUB put(BYREF k AS CONST STRING, BYVAL v AS DOUBLE)
  DECLARE FUNCTION find(BYREF k AS CONST STRING) AS Entry PTR
  DECLARE SUB grow()
  DECLARE OPERATOR [](BYREF k AS CONST STRING) BYREF AS DOUBLE
END TYPE
FUNCTION hashStr(BYREF s AS CONST STRING) AS ULONG
  DIM h AS ULONG = 2166136261
  FOR i AS INTEGER = 0 TO LEN(s) - 1
    h = (h XOR s[i]) * 16777619
  NEXT
  RETURN h
END FUNCTION
CONSTRUCTOR HashMap(BYVAL n AS INTEGER)
  nb = n
  buckets = CALLOCATE(nb, SIZEOF(Entry PTR))
END CONSTRUCTOR
DESTRUCTOR HashMap()
  FOR i AS INTEGER = 0 TO nb - 1
    DIM e AS Entry PTR = buckets[i]
    WHILE e
      DIM n AS Entry PTR = e->nxt
      DELETE e
      e = n
    WEND
  NEXT
  DEALLOCATE(buckets)
END DESTRUCTOR
FUNCTION HashMap.find(BYREF k AS CONST STRING) AS Entry PTR
  DIM e AS Entry PTR = buckets[hashStr(k) MOD nb]
  WHILE e
    IF e->k = k THEN RETURN e
    e = e->nxt
  WEND
  RETURN 0
END FUNCTION
SUB HashMap.grow()
  DIM nn AS INTEGER = nb * 2
  DIM nbk AS Entry PTR PTR = CALLOCATE(nn, SIZEOF(Entry PTR))
  FOR i AS INTEGER = 0 TO nb - 1
    DIM e AS Entry PTR = buckets[i]
    WHILE e
      DIM n AS Entry PTR = e->nxt
      DIM h AS ULONG = hashStr(e->k) MOD nn
      e->nxt = nbk[h]
      nbk[h] = e
      e = n
    WEND
  NEXT
  DEALLOCATE(buckets)
  buckets = nbk: nb = nn
END SUB
SUB HashMap.put(BYREF k AS CONST STRING, BYVAL v AS DOUBLE)
  DIM e AS Entry PTR = find(k)
  IF e THEN e->v = v: EXIT SUB
  IF size >= nb * 2 THEN grow()
  e = NEW Entry
  e->k = k: e->v = v
  DIM h AS ULONG = hashStr(k) MOD nb
  e->nxt = buckets[h]
  buckets[h] = e
  size += 1
END SUB
OPERATOR HashMap.[](BYREF k AS CONST STRING) BYREF AS DOUBLE
  DIM e AS Entry PTR = find(k)
  IF e = 0 THEN put(k, 0): e = find(k)
  RETURN e->v
END OPERATOR

' ==== main
SCOPE
  DIM lst AS StrList
  FOR i AS INTEGER = 1 TO 5
    lst.pushBack("n" & i)
  NEXT
  lst.pushFront("first")
  PRINT lst.join(); " count"; lst.count; " live"; liveNodes
  PRINT lst.remove("n3"); lst.remove("zz"); lst.remove("first"); lst.remove("n5")
  PRINT lst.join(" <-> ")
  lst.reverse()
  PRINT lst.join(" "); " | item(1)="; lst.item(1); " item(9)="; lst.item(9)
  lst.item(0) = "changed"
  PRINT lst.popFront(); " "; lst.popFront(); " left"; lst.count; " live"; liveNodes
END SCOPE
PRINT "after list scope live"; liveNodes

DIM root AS TreeNode PTR
DIM seed AS ULONG = 12345
FOR i AS INTEGER = 1 TO 40
  seed = (seed * 1103515245 + 12345) AND &h7FFFFFFF
  treeInsert(root, (seed SHR 8) MOD 50)
NEXT
DIM walk AS STRING
treeWalk(root, walk)
PRINT "tree:"; walk
PRINT "height"; treeHeight(root); " live"; liveNodes
PRINT "mins:"; treeDeleteMin(root); treeDeleteMin(root); treeDeleteMin(root); " live"; liveNodes
DELETE root
PRINT "after tree live"; liveNodes

DIM hm AS HashMap PTR = NEW HashMap(2)
DIM words AS STRING = "apple banana cherry apple date elder fig banana apple grape kiwi lemon mango fig"
DIM p AS INTEGER = 1
DO WHILE p <= LEN(words)
  DIM q AS INTEGER = INSTR(p, words, " ")
  IF q = 0 THEN q = LEN(words) + 1
  (*hm)[MID(words, p, q - p)] += 1
  p = q + 1
LOOP
PRINT "buckets"; hm->nb; " size"; hm->size
DIM keys(0 TO 10) AS STRING = {"apple", "banana", "cherry", "date", "elder", "fig", "grape", "kiwi", "lemon", "mango", "none"}
FOR i AS INTEGER = 0 TO 10
  DIM e AS Entry PTR = hm->find(keys(i))
  IF e THEN PRINT keys(i); "="; e->v; " "; ELSE PRINT keys(i); " missing"
NEXT
hm->put("apple", 2.5)
(*hm)["kiwi"] *= 10
PRINT (*hm)["apple"]; (*hm)["kiwi"]; hm->size
DELETE hm
PRINT "done live"; liveNodes
