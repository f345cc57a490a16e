' A file toolkit: CSV writing and parsing with INPUT #, CR LF files read
' back with LINE INPUT #, arrays with GET/PUT, FREEFILE, LOF/LOC/SEEK/EOF,
' and whole-file copies through a buffer.
DIM tmpFiles(0 TO 3) AS STRING = {"tk_a.csv", "tk_b.txt", "tk_c.bin", "tk_d.bin"}

SUB writeCsv(BYREF fname AS STRING)
  DIM f AS INTEGER = FREEFILE
  OPEN fname FOR OUTPUT AS #f
  WRITE #f, "id", "name", "price", "note"
  WRITE #f, 1, "Widget, large", 9.99, ""
  WRITE #f, 2, "Gadget", -0.5, "new"
  WRITE #f, 3, "  spaced  ", 1e-7, "x"
  WRITE #f, 4, "Q", 123456789, "last"
  CLOSE #f
END SUB

SUB readCsv(BYREF fname AS STRING)
  DIM f AS INTEGER = FREEFILE
  OPEN fname FOR INPUT AS #f
  DIM AS STRING h1, h2, h3, h4
  INPUT #f, h1, h2, h3, h4
  PRINT "header: "; h1; "|"; h2; "|"; h3; "|"; h4
  DO UNTIL EOF(f)
    DIM id AS INTEGER, nm AS STRING, price AS DOUBLE, note AS STRING
    INPUT #f, id, nm, price, note
    PRINT id; " ["; nm; "]"; price; " ["; note; "]"
  LOOP
  CLOSE #f
END SUB

writeCsv(tmpFiles(0))
readCsv(tmpFiles(0))

' raw view of what WRITE put there
DIM f AS INTEGER = FREEFILE
OPEN tmpFiles(0) FOR INPUT AS #f
DIM ln AS STRING
DIM n AS INTEGER
WHILE NOT EOF(f)
  LINE INPUT #f, ln
  n += 1
  PRINT n; ": "; ln
WEND
CLOSE #f

' CR LF, LF, CR-less last line, blank lines, and unquoted INPUT items
OPEN tmpFiles(1) FOR BINARY AS #1
DIM raw AS STRING = "alpha, beta ,gamma" & !"\r\n" & "line two" & !"\n" & !"\r\n" & "12 34,56" & !"\r\n" & "tail without newline"
PUT #1, , raw
CLOSE #1
OPEN tmpFiles(1) FOR INPUT AS #1
DIM AS STRING s1, s2, s3
INPUT #1, s1, s2, s3
PRINT "["; s1; "]["; s2; "]["; s3; "]"
DO UNTIL EOF(1)
  LINE INPUT #1, ln
  PRINT "<"; ln; "> len"; LEN(ln)
LOOP
CLOSE #1
OPEN tmpFiles(1) FOR INPUT AS #1
LINE INPUT #1, ln: LINE INPUT #1, ln: LINE INPUT #1, ln
DIM AS INTEGER i1, i2, i3
INPUT #1, i1, i2, i3
PRINT "numbers"; i1; i2; i3; " lof"; LOF(1)
CLOSE #1

' arrays to and from binary files
DIM nums(1 TO 10) AS LONG
FOR i AS INTEGER = 1 TO 10
  nums(i) = i * i * IIF(i MOD 2, -1, 1)
NEXT
OPEN tmpFiles(2) FOR BINARY AS #2
PUT #2, , nums()
DIM dbl AS DOUBLE = 3.141592653589793
PUT #2, , dbl
DIM word AS STRING = "END!"
PUT #2, , word
PRINT "lof"; LOF(2); " loc"; LOC(2); " seek"; SEEK(2)
DIM back(1 TO 10) AS LONG
SEEK #2, 1
GET #2, , back()
DIM d2 AS DOUBLE
GET #2, , d2
DIM w2 AS STRING = SPACE(4)
GET #2, , w2
PRINT back(1); back(2); back(9); back(10); d2; " "; w2; " eof"; EOF(2)
' reading past the end gives what is there and leaves the rest untouched
DIM tailv AS LONG = 7777
SEEK #2, LOF(2) - 1
GET #2, , tailv
PRINT "tail read"; HEX(tailv); EOF(2)
CLOSE #2

' random-access file of fixed records with a string field
TYPE Rec FIELD = 1
  id AS SHORT
  nm AS STRING * 10
  amount AS DOUBLE
END TYPE
DIM r AS Rec
OPEN tmpFiles(3) FOR RANDOM AS #3 LEN = SIZEOF(Rec)
FOR i AS INTEGER = 1 TO 5
  r.id = i * 100: r.nm = "rec" & i: r.amount = i / 4
  PUT #3, i, r
NEXT
PRINT "records"; LOF(3) \ SIZEOF(Rec); " size"; SIZEOF(Rec)
GET #3, 4, r
PRINT r.id; " "; RTRIM(r.nm, ANY CHR(0) & " "); r.amount
r.amount = -1
PUT #3, 2, r
GET #3, 2, r
PRINT r.id; r.amount; LOC(3)
GET #3, , r
PRINT r.id; LOC(3)
CLOSE #3

' copy a file by blocks
OPEN tmpFiles(2) FOR BINARY AS #4
OPEN tmpFiles(3) FOR BINARY AS #5
DIM total AS LONGINT
DIM buf AS STRING
DO WHILE NOT EOF(4)
  DIM chunk AS INTEGER = IIF(LOF(4) - SEEK(4) + 1 < 16, LOF(4) - SEEK(4) + 1, 16)
  buf = SPACE(chunk)
  GET #4, , buf
  PUT #5, , buf
  total += chunk
LOOP
PRINT "copied"; total; " dest"; LOF(5)
CLOSE

FOR i AS INTEGER = 0 TO 3
  KILL tmpFiles(i)
NEXT
PRINT "open after close:"; FREEFILE
