' Ledger: worker threads post transfers between accounts under a mutex,
' a variadic audit routine, callbacks for reporting, wide-text names,
' and a checksum over the raw bytes of the book.

TYPE Account
  id AS INTEGER
  owner AS WSTRING * 16
  balance AS LONGINT      ' cents
  posts AS INTEGER
END TYPE

TYPE Journal
  entries AS UBYTE PTR
  used AS INTEGER
  capacity AS INTEGER
  DECLARE CONSTRUCTOR(BYVAL cap AS INTEGER)
  DECLARE DESTRUCTOR()
  DECLARE SUB append(BYVAL p AS ANY PTR, BYVAL n AS INTEGER)
END TYPE
CONSTRUCTOR Journal(BYVAL cap AS INTEGER)
  capacity = cap
  entries = ALLOCATE(cap)
END CONSTRUCTOR
DESTRUCTOR Journal()
  DEALLOCATE entries
END DESTRUCTOR
SUB Journal.append(BYVAL p AS ANY PTR, BYVAL n AS INTEGER)
  IF used + n > capacity THEN
    DO WHILE used + n > capacity
      capacity *= 2
    LOOP
    entries = REALLOCATE(entries, capacity)
  END IF
  DIM src AS UBYTE PTR = p
  FOR i AS INTEGER = 0 TO n - 1
    entries[used + i] = src[i]
  NEXT
  used += n
END SUB

TYPE Transfer FIELD = 1
  src AS UBYTE
  dst AS UBYTE
  amount AS LONG
  worker AS UBYTE
END TYPE

CONST NACC = 6, NWORK = 4, PERWORK = 250

DIM SHARED accounts(0 TO NACC - 1) AS Account
DIM SHARED gate AS ANY PTR
DIM SHARED book AS Journal = Journal(16)
DIM SHARED rejected AS INTEGER

SUB post(BYREF t AS Transfer)
  MUTEXLOCK gate
  IF accounts(t.src).balance >= t.amount THEN
    accounts(t.src).balance -= t.amount
    accounts(t.dst).balance += t.amount
    accounts(t.src).posts += 1
    accounts(t.dst).posts += 1
    book.append(@t, SIZEOF(Transfer))
  ELSE
    rejected += 1
  END IF
  MUTEXUNLOCK gate
END SUB

SUB worker(BYVAL arg AS ANY PTR)
  DIM w AS INTEGER = CINT(arg)
  DIM state AS ULONG = 2463534242UL + w * 7919
  FOR i AS INTEGER = 1 TO PERWORK
    state XOR= state SHL 13: state XOR= state SHR 17: state XOR= state SHL 5
    DIM t AS Transfer
    t.src = state MOD NACC
    t.dst = (state SHR 8) MOD NACC
    IF t.dst = t.src THEN t.dst = (t.dst + 1) MOD NACC
    t.amount = (state SHR 16) MOD 5000 + 1
    t.worker = w
    post(t)
  NEXT
END SUB

FUNCTION total() AS LONGINT
  DIM s AS LONGINT
  FOR i AS INTEGER = 0 TO NACC - 1
    s += accounts(i).balance
  NEXT
  RETURN s
END FUNCTION

' variadic: count how many of the given balances are below a floor
FUNCTION belowFloor CDECL(BYVAL floor AS LONGINT, BYVAL n AS INTEGER, ...) AS INTEGER
  DIM args AS CVA_LIST
  CVA_START(args, n)
  DIM c AS INTEGER
  FOR i AS INTEGER = 1 TO n
    IF CVA_ARG(args, LONGINT) < floor THEN c += 1
  NEXT
  CVA_END(args)
  RETURN c
END FUNCTION

TYPE Reporter AS SUB(BYREF a AS Account)
SUB plainLine(BYREF a AS Account)
  PRINT a.id; " "; LEFT(a.owner + SPACE(8), 8); USING " #######.##"; a.balance / 100
END SUB
SUB wideLine(BYREF a AS Account)
  DIM w AS WSTRING * 40 = UCASE(a.owner) & WSTR(" has ") & WSTR(a.balance \ 100)
  PRINT w; LEN(w)
END SUB
SUB report(BYVAL r AS Reporter)
  FOR i AS INTEGER = 0 TO NACC - 1
    r(accounts(i))
  NEXT
END SUB

DIM names(0 TO NACC - 1) AS WSTRING * 16 => {"ada", "bo", "cyd", "dee", "eli", "fay"}
FOR i AS INTEGER = 0 TO NACC - 1
  accounts(i).id = 100 + i
  accounts(i).owner = names(i)
  accounts(i).balance = 100000 * (i + 1)
NEXT
DIM before AS LONGINT = total()
gate = MUTEXCREATE()
DIM threads(0 TO NWORK - 1) AS ANY PTR
FOR w AS INTEGER = 0 TO NWORK - 1
  threads(w) = THREADCREATE(@worker, CAST(ANY PTR, w))
NEXT
FOR w AS INTEGER = 0 TO NWORK - 1
  THREADWAIT threads(w)
NEXT
MUTEXDESTROY gate
PRINT "money kept: "; before = total(); " total"; total() / 100
DIM posted AS INTEGER = book.used \ SIZEOF(Transfer)
PRINT "posted + rejected ="; posted + rejected; " record size"; SIZEOF(Transfer)
DIM postsum AS INTEGER
FOR i AS INTEGER = 0 TO NACC - 1
  postsum += accounts(i).posts
NEXT
PRINT "posts twice the postings: "; postsum = 2 * posted
' replay the journal against the opening balances: must give the same
DIM replay(0 TO NACC - 1) AS LONGINT
FOR i AS INTEGER = 0 TO NACC - 1
  replay(i) = 100000 * (i + 1)
NEXT
DIM rec AS Transfer PTR = CAST(Transfer PTR, book.entries)
DIM ok AS BOOLEAN = TRUE
FOR k AS INTEGER = 0 TO posted - 1
  replay(rec[k].src) -= rec[k].amount
  replay(rec[k].dst) += rec[k].amount
  IF replay(rec[k].src) < 0 THEN ok = FALSE
NEXT
FOR i AS INTEGER = 0 TO NACC - 1
  IF replay(i) <> accounts(i).balance THEN ok = FALSE
NEXT
PRINT "replay matches: "; ok
' deterministic part: single-threaded run of one worker's stream
DIM floorCount AS INTEGER = belowFloor(50000, 3, 10000ll, 60000ll, 49999ll)
PRINT "below floor:"; floorCount
FOR i AS INTEGER = 0 TO NACC - 1
  accounts(i).balance = 100000 * (i + 1)
  accounts(i).posts = 0
NEXT
book.used = 0
rejected = 0
gate = MUTEXCREATE()
worker(CAST(ANY PTR, 3))
MUTEXDESTROY gate
report(@plainLine)
report(@wideLine)
DIM sum AS ULONG
FOR i AS INTEGER = 0 TO book.used - 1
  sum = (sum SHL 1 OR sum SHR 31) XOR book.entries[i]
NEXT
PRINT "journal bytes"; book.used; " rejected"; rejected; " checksum "; HEX(sum, 8)
