' ERR belongs to the thread that made the call: a thread that reads it right
' after its own failed OPEN sees that failure, while another thread keeps
' resetting its own ERR to 0.
DIM SHARED wrong AS INTEGER
DIM SHARED stopNow AS INTEGER

SUB resetter(BYVAL unused AS INTEGER)
  WHILE stopNow = 0
    CLOSE
  WEND
END SUB

SUB failer(BYVAL tries AS INTEGER)
  FOR i AS INTEGER = 1 TO tries
    OPEN "x" FOR INPUT AS #0
    DIM e AS INTEGER = ERR
    IF e <> 1 THEN wrong += 1
  NEXT
END SUB

DIM a AS ANY PTR = THREADCALL resetter(0)
DIM b AS ANY PTR = THREADCALL failer(200000)
THREADWAIT b
stopNow = 1
THREADWAIT a
CLOSE
DIM e AS INTEGER = ERR
PRINT "wrong"; wrong; " main"; e
