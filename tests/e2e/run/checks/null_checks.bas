' With null-pointer checking, valid pointers reach what they point at:
' string characters, pointer indexes, members and procedure pointers; a
' null one goes to the error handler.
TYPE Node
  v AS INTEGER
  nxt AS Node PTR
END TYPE
FUNCTION twice(BYVAL x AS INTEGER) AS INTEGER
  RETURN x * 2
END FUNCTION
DIM s AS STRING = "hello"
PRINT s[1]; s[4]
s[0] = 72
SWAP s[1], s[4]
PRINT s
DIM a(3) AS LONG = {5, 6, 7, 8}
DIM p AS LONG PTR = @a(0)
PRINT p[2]; *(p + 3)
p[1] = 60
PRINT a(1)
DIM n AS Node PTR = NEW Node
n->v = 1
n->nxt = NEW Node
n->nxt->v = 2
PRINT n->v + n->nxt->v; (*n).v
DELETE n->nxt
DELETE n
DIM f AS FUNCTION(BYVAL AS INTEGER) AS INTEGER = @twice
PRINT f(21)
ON ERROR GOTO caught
n = 0
PRINT n->v
PRINT "not reached"
END
caught:
DIM e AS INTEGER = ERR
PRINT "error"; e
