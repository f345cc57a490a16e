' RANDOM records: a record number whose byte position does not fit is refused
' before anything moves, and a PUT longer than one record writes nothing.
TYPE Rec
  a AS LONGINT
  b AS LONGINT
END TYPE
TYPE Big
  a AS LONGINT
  b AS LONGINT
  c AS LONGINT
END TYPE

DIM fn AS STRING = "record_bounds.tmp"
KILL fn
DIM f AS INTEGER = FREEFILE
OPEN fn FOR RANDOM AS #f LEN = 16
DIM r AS Rec
FOR i AS INTEGER = 1 TO 3
  r.a = i: r.b = i * 10
  PUT #f, i, r
NEXT
DIM e AS INTEGER
DIM positions(1 TO 3) AS LONGINT = {(CLNGINT(1) SHL 60) + 1, (CLNGINT(1) SHL 59) + 1, &h7FFFFFFFFFFFFFFF}
r.a = -1: r.b = -1
FOR i AS INTEGER = 1 TO 3
  PUT #f, positions(i), r
  e = ERR
  PRINT "put far"; i; e; LOF(f)
  GET #f, positions(i), r
  e = ERR
  PRINT "get far"; i; e
NEXT
DIM g AS Big
g.a = -2: g.b = -2: g.c = -2
PUT #f, 1, g
e = ERR
PRINT "put long"; e; LOF(f)
FOR i AS INTEGER = 1 TO 3
  GET #f, i, r
  PRINT r.a; r.b;
NEXT
PRINT
CLOSE #f
KILL fn
