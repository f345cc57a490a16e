' Files: BINARY records and arrays, LOC/LOF/SEEK/EOF, CRLF text read back,
' PRINT # zones, WRITE # of every numeric kind, INPUT # field splitting.
TYPE Hdr FIELD = 1
  magic AS STRING * 4
  version AS USHORT
  count AS LONG
END TYPE

DIM fn AS STRING = "records_and_fields.tmp"
DIM f AS INTEGER = FREEFILE
OPEN fn FOR BINARY ACCESS WRITE AS #f
DIM h AS Hdr
h.magic = "ZQF"
h.version = 258
h.count = 5
PUT #f, , h
DIM vals(1 TO 5) AS DOUBLE = {1.5, -2.25, 1e100, 0, 3.14159}
PUT #f, , vals()
DIM tag AS STRING = "tail-text"
PUT #f, , tag
PRINT "written"; LOF(f); LOC(f); SEEK(f)
CLOSE #f

OPEN fn FOR BINARY ACCESS READ AS #f
DIM h2 AS Hdr
GET #f, , h2
PRINT h2.magic; h2.version; h2.count; SEEK(f); LOC(f)
DIM back(1 TO 5) AS DOUBLE
GET #f, , back()
FOR i AS INTEGER = 1 TO 5
  PRINT back(i);
NEXT
PRINT
DIM t2 AS STRING = SPACE(4)
GET #f, , t2
PRINT t2; " eof "; EOF(f);
DIM rest AS STRING = SPACE(LOF(f) - SEEK(f) + 1)
GET #f, , rest
PRINT " rest "; rest; " eof "; EOF(f); SEEK(f)
SEEK #f, 5
DIM ver AS USHORT
GET #f, , ver
PRINT "version again"; ver; " at"; SEEK(f)
DIM past AS LONG = 12345
GET #f, LOF(f) + 10, past
PRINT "past end"; past
CLOSE #f

' text with CRLF line ends and a last line without one
KILL fn
OPEN fn FOR BINARY AS #f
DIM crlf AS STRING = "first" & CHR(13, 10) & "second" & CHR(13, 10) & CHR(13, 10) & "last"
PUT #f, 1, crlf
CLOSE #f
OPEN fn FOR INPUT AS #f
DIM n AS INTEGER
WHILE NOT EOF(f)
  DIM l AS STRING
  LINE INPUT #f, l
  n += 1
  PRINT n; "["; l; "]"; LEN(l)
WEND
CLOSE #f

' PRINT # zones and WRITE # forms
OPEN fn FOR OUTPUT AS #f
PRINT #f, "a", "bb", 3
PRINT #f, 1.5; -2; "x";
PRINT #f, "|"
WRITE #f, 1, -2.5, 1e20, 1.5e-7, "q,r", CSNG(0.1), CDBL(0.1), TRUE, 0
WRITE #f,
WRITE #f, "only"
CLOSE #f
OPEN fn FOR INPUT AS #f
WHILE NOT EOF(f)
  DIM l AS STRING
  LINE INPUT #f, l
  PRINT "{"; l; "}"
WEND
CLOSE #f

' INPUT # splitting: commas, blanks, quotes, line ends
OPEN fn FOR OUTPUT AS #f
PRINT #f, "10, 20 30"
PRINT #f, """quoted, text"", plain text ,  -4.5e1"
PRINT #f, "  7"
CLOSE #f
OPEN fn FOR INPUT AS #f
DIM a AS INTEGER, b AS INTEGER, c AS INTEGER, s1 AS STRING, s2 AS STRING, d AS DOUBLE, e AS INTEGER
INPUT #f, a, b, c, s1, s2, d, e
PRINT a; b; c; "["; s1; "]["; s2; "]"; d; e; EOF(f)
CLOSE #f
KILL fn
PRINT "open missing:"; OPEN("files_missing_dir/none" FOR INPUT AS #f)
