' A named pipe opens FOR INPUT, BINARY and RANDOM and reads in sequence; only
' what needs a position (SEEK, LOF, a record number) reports its error.
DECLARE FUNCTION mkfifo CDECL ALIAS "mkfifo" (BYVAL path AS ZSTRING PTR, BYVAL mode AS ULONG) AS LONG
DIM fifo AS STRING = "unseekable_files.fifo"
KILL fifo
IF mkfifo(fifo, &o600) <> 0 THEN PRINT "no fifo"

DIM modes(1 TO 3) AS STRING = {"input", "binary", "random"}
DIM e AS INTEGER
FOR m AS INTEGER = 1 TO 3
  ' The writer waits in its own process until the reader below opens.
  OPEN PIPE "cat > " & fifo FOR OUTPUT AS #1
  SELECT CASE m
  CASE 1
    OPEN fifo FOR INPUT AS #2
  CASE 2
    OPEN fifo FOR BINARY ACCESS READ AS #2
  CASE 3
    OPEN fifo FOR RANDOM ACCESS READ AS #2 LEN = 4
  END SELECT
  e = ERR
  PRINT modes(m); " open"; e
  PRINT #1, "abc"
  PRINT #1, "xyz"
  CLOSE #1
  IF m = 1 THEN
    DIM text AS STRING
    WHILE NOT EOF(2)
      LINE INPUT #2, text
      PRINT "  line "; text
    WEND
  ELSE
    DIM piece AS STRING = SPACE(4)
    GET #2, , piece
    e = ERR
    PRINT "  get "; LEFT(piece, 3); e; EOF(2)
    GET #2, 1, piece
    e = ERR
    PRINT "  get at 1"; e
  END IF
  DIM n AS LONGINT = LOF(2)
  e = ERR
  PRINT "  lof"; e
  SEEK #2, 1
  e = ERR
  PRINT "  seek"; e
  CLOSE #2
NEXT
KILL fifo
