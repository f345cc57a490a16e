' Word frequencies of a text held in DATA: words split by hand with MID$
' and INSTR, counted in an open-addressing hash table, then sorted by
' count and alphabet with a Shell sort that SWAPs parallel arrays.
DEFINT A-Z
CONST SIZE = 211
DIM SHARED keys$(SIZE - 1), counts(SIZE - 1)
DECLARE FUNCTION Hash% (w$)
DECLARE SUB AddWord (w$)

letters$ = "abcdefghijklmnopqrstuvwxyz'"
total = 0: lines = 0: longest$ = ""
DO
  READ t$
  IF t$ = "*" THEN EXIT DO
  lines = lines + 1
  t$ = LCASE$(t$) + " "
  w$ = ""
  FOR i = 1 TO LEN(t$)
    c$ = MID$(t$, i, 1)
    IF INSTR(letters$, c$) THEN
      w$ = w$ + c$
    ELSEIF LEN(w$) THEN
      AddWord w$
      total = total + 1
      IF LEN(w$) > LEN(longest$) THEN longest$ = w$
      w$ = ""
    END IF
  NEXT i
LOOP
DATA "It was the best of times, it was the worst of times, it was the age"
DATA "of wisdom, it was the age of foolishness, it was the epoch of belief,"
DATA "it was the epoch of incredulity, it was the season of Light, it was"
DATA "the season of Darkness, it was the spring of hope, it was the winter"
DATA "of despair, we had everything before us, we had nothing before us,"
DATA "we were all going direct to Heaven, we were all going direct the"
DATA "other way -- in short, the period was so far like the present period,"
DATA "that some of its noisiest authorities insisted on its being received,"
DATA "for good or for evil, in the superlative degree of comparison only."
DATA "*"

' Gather the used slots.
DIM wd$(SIZE), cnt(SIZE)
m = 0
FOR i = 0 TO SIZE - 1
  IF LEN(keys$(i)) THEN m = m + 1: wd$(m) = keys$(i): cnt(m) = counts(i)
NEXT i

gap = m \ 2
DO WHILE gap > 0
  FOR i = gap + 1 TO m
    j = i
    DO WHILE j > gap
      k = j - gap
      IF cnt(k) < cnt(j) OR (cnt(k) = cnt(j) AND wd$(k) > wd$(j)) THEN
        SWAP cnt(k), cnt(j): SWAP wd$(k), wd$(j)
        j = k
      ELSE
        EXIT DO
      END IF
    LOOP
  NEXT i
  gap = gap \ 2
LOOP

PRINT "lines"; lines; " words"; total; " distinct"; m
PRINT "longest: "; longest$; LEN(longest$)
FOR i = 1 TO 12
  PRINT USING "\          \ ### "; wd$(i); cnt(i);
  PRINT STRING$(cnt(i), "*")
NEXT i
once = 0
FOR i = 1 TO m
  IF cnt(i) = 1 THEN once = once + 1
NEXT i
PRINT "used once:"; once; " last: "; wd$(m)
END

FUNCTION Hash% (w$)
  h& = 0
  FOR i = 1 TO LEN(w$)
    h& = (h& * 31 + ASC(MID$(w$, i, 1))) MOD SIZE
  NEXT i
  Hash% = h&
END FUNCTION

SUB AddWord (w$)
  h = Hash%(w$)
  DO WHILE LEN(keys$(h))
    IF keys$(h) = w$ THEN counts(h) = counts(h) + 1: EXIT SUB
    h = (h + 1) MOD SIZE
  LOOP
  keys$(h) = w$
  counts(h) = 1
END SUB
