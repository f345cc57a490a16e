' Bank queue: customers arrive at random, two tellers serve them, one line.
' A fixed RANDOMIZE seed makes every run the same; the day is simulated
' minute by minute and summed up with PRINT USING.
DEFINT A-Z
CONST QMAX = 200, TELLERS = 2, DAYLEN = 240
DIM q(1 TO QMAX)          ' arrival minute of each waiting customer
DIM busy(1 TO TELLERS), served(1 TO TELLERS), idle(1 TO TELLERS)
DIM hist(0 TO 5)          ' waits in 5-minute bands, the last one open
RANDOMIZE 1234
head = 1: tail = 0: count = 0
totalWait& = 0: maxWait = 0: maxLine = 0: arrived = 0: done = 0
FOR minute = 1 TO DAYLEN + 60
  ' arrivals: about one customer every 2.5 minutes while the doors are open
  IF minute <= DAYLEN THEN
    IF RND < .5 THEN
      GOSUB Arrive
      IF RND < .2 THEN GOSUB Arrive
    END IF
  END IF
  FOR t = 1 TO TELLERS
    IF busy(t) > 0 THEN busy(t) = busy(t) - 1
    IF busy(t) = 0 THEN
      IF count > 0 THEN
        w = minute - q(head)
        head = head MOD QMAX + 1: count = count - 1
        totalWait& = totalWait& + w
        IF w > maxWait THEN maxWait = w
        band = w \ 5: IF band > 5 THEN band = 5
        hist(band) = hist(band) + 1
        busy(t) = 2 + INT(RND * 4)   ' 2 to 5 minutes at the window
        served(t) = served(t) + 1
        done = done + 1
      ELSEIF minute <= DAYLEN THEN
        idle(t) = idle(t) + 1
      END IF
    END IF
  NEXT t
  IF count > maxLine THEN maxLine = count
  IF minute MOD 60 = 0 THEN
    PRINT USING "Hour ## : line ###, served ####"; minute \ 60; count; done
  END IF
NEXT minute

PRINT
PRINT "Customers arrived:"; arrived; " served:"; done
PRINT USING "Average wait  ###.## minutes"; totalWait& / done
PRINT USING "Longest wait  ###    minutes"; maxWait
PRINT USING "Longest line  ###"; maxLine
FOR t = 1 TO TELLERS
  PRINT USING "Teller # served ### and stood idle ### minutes (##.#%)"; t; served(t); idle(t); 100! * idle(t) / DAYLEN
NEXT t
PRINT "Waits:"
FOR b = 0 TO 5
  IF b < 5 THEN l$ = STR$(b * 5) + " -" + STR$(b * 5 + 4) ELSE l$ = " 25 +"
  PRINT USING "\      \ #### "; l$; hist(b);
  PRINT STRING$(hist(b) \ 2, "*")
NEXT b
END

Arrive:
  arrived = arrived + 1
  IF count = QMAX THEN PRINT "line full at minute"; minute: RETURN
  tail = tail MOD QMAX + 1: q(tail) = minute: count = count + 1
  RETURN
