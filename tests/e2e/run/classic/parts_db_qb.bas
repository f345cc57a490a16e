' Parts catalogue kept in a random-access file, with a sorted index
DEFINT A-Z
TYPE PartRec
  code AS STRING * 6
  descr AS STRING * 20
  qty AS INTEGER
  price AS SINGLE
  flags AS LONG
END TYPE

DIM SHARED rec AS PartRec
DIM SHARED nrecs AS INTEGER
DECLARE FUNCTION FNvalue! (q, p!)
DECLARE FUNCTION FNpad$ (s$, n)

fname$ = "parts_db_qb.dat"
ON ERROR GOTO Trouble
KILL fname$
ON ERROR GOTO 0

OPEN fname$ FOR RANDOM AS #1 LEN = LEN(rec)
PRINT "record length"; LEN(rec)
RESTORE Catalogue
READ n
FOR i = 1 TO n
  READ rec.code, rec.descr, rec.qty, rec.price
  rec.flags = i * 3 AND 5
  PUT #1, i, rec
NEXT i
nrecs = LOF(1) \ LEN(rec)
PRINT "records on disk"; nrecs

' read back in reverse
FOR i = nrecs TO 1 STEP -1
  GET #1, i, rec
  PRINT USING "\    \ \                  \ ####  ###.## ######.##"; rec.code; rec.descr; rec.qty; rec.price; FNvalue!(rec.qty, rec.price)
NEXT i

' sequential GET after SEEK
SEEK #1, 3
GET #1, , rec
PRINT "after seek 3: "; RTRIM$(rec.descr); " next pos"; SEEK(1)
GET #1, , rec
PRINT "then: "; RTRIM$(rec.descr); " next pos"; SEEK(1)

' update a record in place
GET #1, 2, rec
rec.qty = rec.qty + 100
PUT #1, 2, rec
GET #1, 2, rec
PRINT "updated qty"; rec.qty

' build an index sorted by description
REDIM idx(1 TO 1) AS INTEGER
REDIM keys$(1 TO 1)
cnt = 0
FOR i = 1 TO nrecs
  GET #1, i, rec
  cnt = cnt + 1
  REDIM PRESERVE idx(1 TO cnt) AS INTEGER
  REDIM PRESERVE keys$(1 TO cnt)
  idx(cnt) = i
  keys$(cnt) = UCASE$(RTRIM$(rec.descr))
NEXT i
GOSUB SortIndex
PRINT "sorted:"
FOR i = 1 TO cnt
  GET #1, idx(i), rec
  PRINT i; FNpad$(rec.descr, 12); "|"; rec.code; "|"
NEXT i
CLOSE #1

' reading a record past the end yields zeros
OPEN fname$ FOR RANDOM AS #2 LEN = LEN(rec)
rec.qty = -1
GET #2, nrecs + 5, rec
PRINT "past end qty"; rec.qty; "LOF"; LOF(2)
CLOSE #2

' binary access to the same file
OPEN fname$ FOR BINARY AS #3
DIM q AS INTEGER
GET #3, 1 + 7 + 21, q
PRINT "binary qty of first"; q
a$ = SPACE$(6)
GET #3, LEN(rec) + 1, a$
PRINT "binary code of second "; a$
PRINT "binary LOF"; LOF(3); "EOF"; EOF(3)
CLOSE #3

' errors: bad file number, file not found, subscript
ON ERROR GOTO Trouble
10 OPEN "no_such_dir_qb/x.txt" FOR INPUT AS #4
20 PRINT "after open error"
30 x = VAL("12") \ 5
40 PRINT "x"; x
50 ERROR 200
60 PRINT "after user error"
ON ERROR GOTO 0
KILL fname$
PRINT "done"
END

SortIndex:
  FOR i = 1 TO cnt - 1
    FOR j = i + 1 TO cnt
      IF keys$(j) < keys$(i) THEN SWAP keys$(i), keys$(j): SWAP idx(i), idx(j)
    NEXT j
  NEXT i
RETURN

Trouble:
  e = ERR: l = ERL
  SELECT CASE e
    CASE 2
      IF l < 90 THEN
        PRINT "no old file"
      ELSE
        PRINT "not found at"; l
      END IF
    CASE 200 TO 255
      PRINT "user error"; e; "at"; l
    CASE ELSE
      PRINT "error"; e; "at"; l
  END SELECT
  RESUME NEXT

Catalogue:
DATA 5
DATA "A100-1", "Widget", 12, 1.25
DATA "B200-2", "gasket", 40, 0.1
DATA "C300-3", "Bolt M6", 250, 0.05
DATA "D400-4", "Flange", 3, 17.5
DATA "E500-5", "axle", 7, 42

FUNCTION FNvalue! (q, p!)
  FNvalue! = q * p!
END FUNCTION

FUNCTION FNpad$ (s$, n)
  FNpad$ = LEFT$(s$ + SPACE$(n), n)
END FUNCTION
