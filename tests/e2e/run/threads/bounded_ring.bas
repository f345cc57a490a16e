' Producer/consumer over a bounded ring with a mutex and two condition
' variables; several consumers; results checked, not timed.
CONST CAP = 8, ITEMS = 2000, CONSUMERS = 3

TYPE Ring
  buf(0 TO CAP - 1) AS LONG
  head AS INTEGER
  tail AS INTEGER
  count AS INTEGER
  done AS BOOLEAN
  m AS ANY PTR
  notEmpty AS ANY PTR
  notFull AS ANY PTR
END TYPE

DIM SHARED ring AS Ring
DIM SHARED consumed(0 TO CONSUMERS - 1) AS INTEGER
DIM SHARED sums(0 TO CONSUMERS - 1) AS LONGINT

SUB producer(BYVAL unused AS ANY PTR)
  FOR i AS INTEGER = 1 TO ITEMS
    MUTEXLOCK ring.m
    WHILE ring.count = CAP
      CONDWAIT ring.notFull, ring.m
    WEND
    ring.buf(ring.tail) = i
    ring.tail = (ring.tail + 1) MOD CAP
    ring.count += 1
    CONDSIGNAL ring.notEmpty
    MUTEXUNLOCK ring.m
  NEXT
  MUTEXLOCK ring.m
  ring.done = TRUE
  CONDBROADCAST ring.notEmpty
  MUTEXUNLOCK ring.m
END SUB

SUB consumer(BYVAL idp AS ANY PTR)
  DIM id AS INTEGER = CINT(idp)
  DO
    MUTEXLOCK ring.m
    WHILE ring.count = 0 ANDALSO NOT ring.done
      CONDWAIT ring.notEmpty, ring.m
    WEND
    IF ring.count = 0 ANDALSO ring.done THEN
      MUTEXUNLOCK ring.m
      EXIT DO
    END IF
    DIM v AS LONG = ring.buf(ring.head)
    ring.head = (ring.head + 1) MOD CAP
    ring.count -= 1
    CONDSIGNAL ring.notFull
    MUTEXUNLOCK ring.m
    consumed(id) += 1
    sums(id) += v
  LOOP
END SUB

ring.m = MUTEXCREATE()
ring.notEmpty = CONDCREATE()
ring.notFull = CONDCREATE()
DIM th(0 TO CONSUMERS) AS ANY PTR
FOR c AS INTEGER = 0 TO CONSUMERS - 1
  th(c) = THREADCREATE(@consumer, CAST(ANY PTR, c))
NEXT
th(CONSUMERS) = THREADCREATE(@producer)
FOR c AS INTEGER = 0 TO CONSUMERS
  THREADWAIT th(c)
NEXT
DIM total AS INTEGER, s AS LONGINT
FOR c AS INTEGER = 0 TO CONSUMERS - 1
  total += consumed(c)
  s += sums(c)
NEXT
PRINT "items"; total; " sum"; s; " expected"; CLNGINT(ITEMS) * (ITEMS + 1) \ 2
PRINT "ring empty:"; ring.count = 0; " head=tail:"; ring.head = ring.tail
CONDDESTROY ring.notEmpty
CONDDESTROY ring.notFull
MUTEXDESTROY ring.m
