' A destructor of a type with an array of pointers to a type that has a
' destructor frees the pointees itself: the field's elements are pointers,
' not objects to destroy.
TYPE Node EXTENDS OBJECT
  id AS INTEGER
  DECLARE CONSTRUCTOR(BYVAL id AS INTEGER = 0)
  DECLARE VIRTUAL DESTRUCTOR()
END TYPE
CONSTRUCTOR Node(BYVAL id AS INTEGER)
  this.id = id
END CONSTRUCTOR
DESTRUCTOR Node()
  PRINT "~Node"; id
END DESTRUCTOR

TYPE Branch EXTENDS Node
  kids(0 TO 3) AS Node PTR
  count AS INTEGER
  label AS STRING
  DECLARE CONSTRUCTOR(BYVAL id AS INTEGER)
  DECLARE DESTRUCTOR()
END TYPE
CONSTRUCTOR Branch(BYVAL id AS INTEGER)
  BASE(id)
END CONSTRUCTOR
DESTRUCTOR Branch()
  PRINT "~Branch"; id; " with"; count
  FOR i AS INTEGER = count - 1 TO 0 STEP -1
    DELETE kids(i)
  NEXT
END DESTRUCTOR

' No destructor of its own: the implicit one leaves the pointers alone.
TYPE Shelf
  title AS STRING
  items(1 TO 2) AS Node PTR
END TYPE

DIM root AS Branch PTR = NEW Branch(1)
root->kids(0) = NEW Node(10)
DIM inner AS Branch PTR = NEW Branch(2)
inner->kids(0) = NEW Node(20)
inner->count = 1
root->kids(1) = inner
root->kids(2) = NEW Node(30)
root->count = 3
DIM top AS Node PTR = root
DELETE top

DIM n AS Node = Node(99)
SCOPE
  DIM s AS Shelf
  s.title = "shelf"
  s.items(1) = @n
  PRINT s.title; s.items(1)->id
END SCOPE
PRINT "end"
