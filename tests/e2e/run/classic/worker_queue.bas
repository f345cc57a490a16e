' Worker threads share a job queue guarded by a mutex and a condition
' variable; results are gathered per worker and checked at the end.
TYPE Job
  id AS INTEGER
  n AS LONGINT
END TYPE
CONST NJOBS = 40
CONST NWORKERS = 4
DIM SHARED jobs(1 TO NJOBS) AS Job
DIM SHARED nextJob AS INTEGER = 1
DIM SHARED results(1 TO NJOBS) AS LONGINT
DIM SHARED doneCount AS INTEGER
DIM SHARED lock_ AS ANY PTR
DIM SHARED doneCond AS ANY PTR
DIM SHARED perWorker(1 TO NWORKERS) AS INTEGER

FUNCTION collatzSteps(BYVAL n AS LONGINT) AS LONGINT
  DIM steps AS LONGINT
  WHILE n <> 1
    IF n AND 1 THEN n = 3 * n + 1 ELSE n \= 2
    steps += 1
  WEND
  RETURN steps
END FUNCTION

SUB worker(BYVAL arg AS ANY PTR)
  DIM me AS INTEGER = CINT(arg)
  DO
    MUTEXLOCK(lock_)
    DIM j AS INTEGER = nextJob
    IF j <= NJOBS THEN nextJob += 1
    MUTEXUNLOCK(lock_)
    IF j > NJOBS THEN EXIT DO
    DIM r AS LONGINT = collatzSteps(jobs(j).n)
    MUTEXLOCK(lock_)
    results(j) = r
    perWorker(me) += 1
    doneCount += 1
    IF doneCount = NJOBS THEN CONDSIGNAL(doneCond)
    MUTEXUNLOCK(lock_)
  LOOP
END SUB

FOR i AS INTEGER = 1 TO NJOBS
  jobs(i).id = i
  jobs(i).n = i * 7919 + 27
NEXT
lock_ = MUTEXCREATE()
doneCond = CONDCREATE()
DIM threads(1 TO NWORKERS) AS ANY PTR
FOR w AS INTEGER = 1 TO NWORKERS
  threads(w) = THREADCREATE(@worker, CPTR(ANY PTR, w))
NEXT
MUTEXLOCK(lock_)
WHILE doneCount < NJOBS
  CONDWAIT(doneCond, lock_)
WEND
MUTEXUNLOCK(lock_)
FOR w AS INTEGER = 1 TO NWORKERS
  THREADWAIT(threads(w))
NEXT
DIM total AS LONGINT, shared_ AS INTEGER
FOR i AS INTEGER = 1 TO NJOBS
  total += results(i)
  IF results(i) <> collatzSteps(jobs(i).n) THEN PRINT "mismatch at"; i
NEXT
FOR w AS INTEGER = 1 TO NWORKERS
  shared_ += perWorker(w)
NEXT
PRINT "jobs"; doneCount; " handled"; shared_; " total steps"; total
PRINT "first"; results(1); " last"; results(NJOBS)
CONDDESTROY(doneCond)
MUTEXDESTROY(lock_)
