' Four sorts on the same shuffled data, counting compares and SWAPs the
' way a textbook comparison table does: bubble, insertion, Shell and a
' recursive quicksort. The data comes from RND with a fixed seed.
DEFINT A-Z
CONST N = 300
DIM SHARED a(1 TO N), orig(1 TO N)
DIM SHARED compares&, swaps&
DECLARE SUB Reload ()
DECLARE SUB QSort (lo%, hi%)
DECLARE FUNCTION Sorted% ()
DECLARE FUNCTION Less% (i%, j%)

RANDOMIZE 1234
FOR i = 1 TO N: orig(i) = INT(RND * 1000): NEXT i

PRINT "Sort        Compares     Swaps  OK"
PRINT "----------  --------  --------  --"

Reload
FOR i = 1 TO N - 1
  done = -1
  FOR j = 1 TO N - i
    IF Less%(j + 1, j) THEN SWAP a(j), a(j + 1): swaps& = swaps& + 1: done = 0
  NEXT j
  IF done THEN EXIT FOR
NEXT i
PRINT USING "\        \  ########  ########  "; "Bubble"; compares&; swaps&;
PRINT Sorted%

Reload
FOR i = 2 TO N
  j = i
  DO WHILE j > 1
    IF NOT Less%(j, j - 1) THEN EXIT DO
    SWAP a(j), a(j - 1): swaps& = swaps& + 1
    j = j - 1
  LOOP
NEXT i
PRINT USING "\        \  ########  ########  "; "Insertion"; compares&; swaps&;
PRINT Sorted%

Reload
gap = N \ 2
DO WHILE gap > 0
  FOR i = gap + 1 TO N
    j = i
    WHILE j > gap
      IF Less%(j, j - gap) THEN
        SWAP a(j), a(j - gap): swaps& = swaps& + 1
        j = j - gap
      ELSE
        j = 0
      END IF
    WEND
  NEXT i
  gap = gap \ 2
LOOP
PRINT USING "\        \  ########  ########  "; "Shell"; compares&; swaps&;
PRINT Sorted%

Reload
QSort 1, N
PRINT USING "\        \  ########  ########  "; "Quick"; compares&; swaps&;
PRINT Sorted%

PRINT "Smallest:"; a(1); " largest:"; a(N); " median:"; (a(N \ 2) + a(N \ 2 + 1)) / 2
total& = 0
FOR i = 1 TO N: total& = total& + a(i): NEXT i
PRINT "Sum:"; total&; " mean:"; CSNG(total& / N)
FOR i = 1 TO 10: PRINT a(i * 30); : NEXT i
PRINT
END

FUNCTION Less% (i%, j%)
  compares& = compares& + 1
  Less% = a(i%) < a(j%)
END FUNCTION

SUB QSort (lo%, hi%)
  IF lo% >= hi% THEN EXIT SUB
  mid% = (lo% + hi%) \ 2
  SWAP a(mid%), a(hi%): swaps& = swaps& + 1
  p% = lo%
  FOR i% = lo% TO hi% - 1
    IF Less%(i%, hi%) THEN SWAP a(i%), a(p%): swaps& = swaps& + 1: p% = p% + 1
  NEXT i%
  SWAP a(p%), a(hi%): swaps& = swaps& + 1
  QSort lo%, p% - 1
  QSort p% + 1, hi%
END SUB

SUB Reload
  FOR i% = 1 TO N: a(i%) = orig(i%): NEXT i%
  compares& = 0: swaps& = 0
END SUB

FUNCTION Sorted%
  Sorted% = -1
  FOR i% = 2 TO N
    IF a(i% - 1) > a(i%) THEN Sorted% = 0: EXIT FUNCTION
  NEXT i%
END FUNCTION
