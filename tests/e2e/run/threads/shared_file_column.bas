' Two threads print to one file number without a lock of their own: each
' item and the blanks to its next zone go out together, counted by the file's
' column, so every item starts a zone of its own.
DIM SHARED f AS INTEGER
CONST PER_THREAD = 20000

SUB printer(BYVAL unused AS INTEGER)
  FOR i AS INTEGER = 1 TO PER_THREAD
    PRINT #f, "x",
  NEXT
END SUB

DIM fn AS STRING = "shared_file_column.tmp"
f = FREEFILE
OPEN fn FOR OUTPUT AS #f
DIM a AS ANY PTR = THREADCALL printer(0)
DIM b AS ANY PTR = THREADCALL printer(0)
THREADWAIT a
THREADWAIT b
CLOSE #f
OPEN fn FOR BINARY ACCESS READ AS #f
DIM text AS STRING = SPACE(LOF(f))
GET #f, , text
CLOSE #f
KILL fn
DIM zone AS STRING = "x" & SPACE(13)
DIM wrong AS INTEGER = 0
FOR k AS INTEGER = 1 TO LEN(text) STEP 14
  IF MID(text, k, 14) <> zone THEN wrong += 1
NEXT
PRINT "zones"; LEN(text) \ 14; " wrong"; wrong
