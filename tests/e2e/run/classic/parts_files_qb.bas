' QB-style inventory with record files, sequential files and menus.
DEFINT A-Z
DECLARE SUB ShowRec (r AS ANY)
DECLARE FUNCTION Pad$ (s$, n)
DECLARE FUNCTION FNround# (x#, places)
DECLARE FUNCTION FNmax (a, b)
COMMON SHARED dbName$, recCount
TYPE PartRec
  code AS STRING * 6
  desc AS STRING * 20
  qty AS INTEGER
  cost AS SINGLE
  bin AS LONG
END TYPE

dbName$ = "qbparts.dat"
DIM part AS PartRec
OPEN dbName$ FOR RANDOM AS #1 LEN = LEN(part)
RESTORE PartData
recCount = 0
DO
  READ c$
  IF c$ = "*" THEN EXIT DO
  READ d$, q, k!, b&
  part.code = c$: part.desc = d$: part.qty = q: part.cost = k!: part.bin = b&
  recCount = recCount + 1
  PUT #1, recCount, part
LOOP
PRINT "records:"; recCount; " file length:"; LOF(1); " rec len:"; LEN(part)

' update record 3 in place, then read back in reverse order
GET #1, 3, part
part.qty = part.qty + 100
PUT #1, 3, part
FOR r = recCount TO 1 STEP -1
  GET #1, r, part
  ShowRec part
NEXT r
' sequential GET after a positioned one
GET #1, 1, part
GET #1, , part
PRINT "next after 1: "; part.code; " at"; LOC(1)
CLOSE #1

' menu driven by ON ... GOSUB with a computed choice
RESTORE Choices
FOR i = 1 TO 5
  READ choice
  ON choice GOSUB DoList, DoTotal, DoMax
  IF choice < 1 OR choice > 3 THEN PRINT "choice"; choice; "ignored"
NEXT i

' ON ... GOTO dispatch
n = 0
Again:
n = n + 1
ON n GOTO L1, L2, L3
PRINT "fell through at"; n
GOTO SeqFiles
L1: PRINT "one": GOTO Again
L2: PRINT "two": GOTO Again
L3: PRINT "three": GOTO Again

SeqFiles:
OPEN "qbseq.txt" FOR OUTPUT AS #2
WRITE #2, "Smith, John", 42, 3.5, "say hi"
WRITE #2, -1, "", 1E+20
PRINT #2, "plain line, with comma"
PRINT #2, 1; 2; -3
PRINT #2, USING "##.## &"; 3.14159; "pi"
CLOSE #2
OPEN "qbseq.txt" FOR INPUT AS #2
INPUT #2, a$, b, c!, d$
PRINT "["; a$; "]"; b; c!; "["; d$; "]"
INPUT #2, e, f$, g#
PRINT e; "["; f$; "]"; g#
LINE INPUT #2, l$
PRINT "["; l$; "]"
INPUT #2, x, y, z
PRINT x + y + z
LINE INPUT #2, l$
PRINT "["; l$; "]"; EOF(2)
CLOSE #2
OPEN "qbseq.txt" FOR APPEND AS #2
PRINT #2, "appended"
CLOSE #2
OPEN "qbseq.txt" FOR INPUT AS #3
lines = 0
DO UNTIL EOF(3)
  LINE INPUT #3, l$
  lines = lines + 1
LOOP
CLOSE #3
PRINT "lines:"; lines

' binary file: raw values and strings at chosen offsets
OPEN "qbbin.dat" FOR BINARY AS #4
v& = &H12345678
PUT #4, , v&
w% = -2
PUT #4, , w%
s$ = "HELLO"
PUT #4, 10, s$
PRINT "binary length"; LOF(4); " pos"; LOC(4)
SEEK #4, 1
GET #4, , v2&
GET #4, , w2%
t$ = SPACE$(5)
GET #4, 10, t$
PRINT HEX$(v2&); w2%; " "; t$; SEEK(4)
u$ = SPACE$(3)
SEEK #4, 5
GET #4, , u$
PRINT LEN(u$); ASC(u$); ASC(MID$(u$, 2)); ASC(MID$(u$, 3))
CLOSE #4
KILL "qbparts.dat": KILL "qbseq.txt": KILL "qbbin.dat"
PRINT FNround#(3.14159, 2); FNround#(2.5, 0); FNmax(3, 9); FNmax(-1, -5)
END

DoList:
  PRINT "list of"; recCount; "in "; dbName$
  RETURN
DoTotal:
  PRINT "total"; recCount * 2
  RETURN
DoMax:
  PRINT "max"; FNmax(recCount, 4)
  RETURN

PartData:
DATA "A100", "Hex bolt M6", 500, 0.05, 11
DATA "A200", "Washer, steel", 1200, 0.01, 11
DATA "B310", "Bracket ""L"" type", 40, 2.75, 203
DATA "C001", "Motor 12V", 3, 34.5, 9001
DATA "*"
Choices:
DATA 2, 0, 3, 1, 7

SUB ShowRec (r AS PartRec)
  PRINT r.code; "|"; Pad$(RTRIM$(r.desc), 22); "|"; USING "#####"; r.qty;
  PRINT USING " ##.##"; r.cost;
  PRINT " bin"; r.bin
END SUB

FUNCTION Pad$ (s$, n)
  Pad$ = LEFT$(s$ + SPACE$(n), n)
END FUNCTION

FUNCTION FNround# (x#, places)
  FNround# = INT(x# * 10 ^ places + .5) / 10 ^ places
END FUNCTION

FUNCTION FNmax (a, b)
  IF a > b THEN FNmax = a ELSE FNmax = b
END FUNCTION
