' A small sorting and searching library driven by comparison callbacks.
TYPE CompareFn AS FUNCTION(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG

DECLARE SUB crt_qsort CDECL ALIAS "qsort" (BYVAL arr AS ANY PTR, BYVAL n AS UINTEGER, BYVAL size AS UINTEGER, BYVAL cmp AS FUNCTION CDECL(BYVAL AS ANY PTR, BYVAL AS ANY PTR) AS LONG)

TYPE Person
  nm AS ZSTRING * 12
  age AS INTEGER
  score AS DOUBLE
END TYPE

DIM SHARED swaps AS INTEGER
DIM SHARED compares AS INTEGER

SUB swapBytes(BYVAL a AS UBYTE PTR, BYVAL b AS UBYTE PTR, BYVAL size AS INTEGER)
  FOR i AS INTEGER = 0 TO size - 1
    SWAP a[i], b[i]
  NEXT
  swaps += 1
END SUB

' Generic quicksort over raw memory, Lomuto partition.
SUB gsort(BYVAL arr AS ANY PTR, BYVAL lo AS INTEGER, BYVAL hi AS INTEGER, BYVAL size AS INTEGER, BYVAL cmp AS CompareFn)
  IF lo >= hi THEN EXIT SUB
  DIM p AS UBYTE PTR = arr
  DIM pivot AS UBYTE PTR = p + hi * size
  DIM i AS INTEGER = lo - 1
  FOR j AS INTEGER = lo TO hi - 1
    compares += 1
    IF cmp(p + j * size, pivot) <= 0 THEN
      i += 1
      IF i <> j THEN swapBytes(p + i * size, p + j * size, size)
    END IF
  NEXT
  IF i + 1 <> hi THEN swapBytes(p + (i + 1) * size, pivot, size)
  gsort(arr, lo, i, size, cmp)
  gsort(arr, i + 2, hi, size, cmp)
END SUB

FUNCTION bsearchIdx(BYVAL arr AS ANY PTR, BYVAL n AS INTEGER, BYVAL size AS INTEGER, BYVAL key AS ANY PTR, BYVAL cmp AS CompareFn) AS INTEGER
  DIM AS INTEGER lo = 0, hi = n - 1
  DIM p AS UBYTE PTR = arr
  DO WHILE lo <= hi
    DIM md AS INTEGER = (lo + hi) SHR 1
    DIM c AS LONG = cmp(key, p + md * size)
    IF c = 0 THEN
      RETURN md
    ELSEIF c < 0 THEN
      hi = md - 1
    ELSE
      lo = md + 1
    END IF
  LOOP
  RETURN -(lo + 1)
END FUNCTION

FUNCTION cmpLong(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  DIM AS LONG x = *CPTR(LONG PTR, a), y = *CPTR(LONG PTR, b)
  RETURN IIF(x < y, -1, IIF(x > y, 1, 0))
END FUNCTION

FUNCTION cmpLongDesc(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  RETURN -cmpLong(a, b)
END FUNCTION

FUNCTION cmpDouble(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  DIM AS DOUBLE PTR x = a, y = b
  RETURN SGN(*x - *y)
END FUNCTION

FUNCTION cmpStr(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  DIM AS STRING PTR x = a, y = b
  IF *x < *y THEN RETURN -1
  IF *x > *y THEN RETURN 1
  RETURN 0
END FUNCTION

FUNCTION cmpStrNoCase(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  DIM AS STRING x = LCASE(*CPTR(STRING PTR, a)), y = LCASE(*CPTR(STRING PTR, b))
  RETURN IIF(x < y, -1, IIF(x > y, 1, 0))
END FUNCTION

FUNCTION cmpPersonAge(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  DIM AS Person PTR x = a, y = b
  IF x->age <> y->age THEN RETURN x->age - y->age
  DIM AS STRING s1 = RTRIM(x->nm), s2 = RTRIM(y->nm)
  RETURN cmpStr(@s1, @s2)
END FUNCTION

FUNCTION cmpPersonScore(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  DIM AS Person PTR x = a, y = b
  IF x->score > y->score THEN RETURN -1
  IF x->score < y->score THEN RETURN 1
  RETURN 0
END FUNCTION

FUNCTION crtCmpLong CDECL(BYVAL a AS ANY PTR, BYVAL b AS ANY PTR) AS LONG
  RETURN *CPTR(LONG PTR, a) - *CPTR(LONG PTR, b)
END FUNCTION

SUB printLongs(BYREF title AS STRING, a() AS LONG)
  PRINT title; ":";
  FOR i AS INTEGER = LBOUND(a) TO UBOUND(a)
    PRINT " "; a(i);
  NEXT
  PRINT
END SUB

' ---- integers
DIM nums(0 TO 11) AS LONG = {42, -7, 19, 0, 42, 1000, -300, 5, 19, 8, 77, 3}
gsort(@nums(0), 0, 11, SIZEOF(LONG), @cmpLong)
printLongs("ascending", nums())
PRINT "compares"; compares; " swaps"; swaps
DIM keys(4) AS LONG = {19, -300, 1000, 6, -1000}
FOR k AS INTEGER = 0 TO 4
  DIM key AS LONG = keys(k)
  PRINT "find"; key; " ->"; bsearchIdx(@nums(0), 12, SIZEOF(LONG), @key, @cmpLong)
NEXT
DIM desc AS CompareFn = @cmpLongDesc
gsort(@nums(0), 0, 11, SIZEOF(LONG), desc)
printLongs("descending", nums())

' ---- the C library's qsort with a CDECL callback
DIM more(1 TO 8) AS LONG = {9, 3, 7, 1, 8, 2, 6, 4}
crt_qsort(@more(1), 8, SIZEOF(LONG), @crtCmpLong)
printLongs("crt qsort", more())

' ---- doubles
DIM ds(4) AS DOUBLE = {3.25, -1.5, 1e10, 2.5e-3, 0}
gsort(@ds(0), 0, 4, SIZEOF(DOUBLE), @cmpDouble)
FOR i AS INTEGER = 0 TO 4: PRINT ds(i);: NEXT: PRINT

' ---- strings (descriptors swapped as raw bytes, which keeps ownership intact)
DIM words(7) AS STRING = {"pear", "Apple", "fig", "banana", "Cherry", "apple", "date", "Elder"}
gsort(@words(0), 0, 7, SIZEOF(STRING), @cmpStr)
FOR i AS INTEGER = 0 TO 7: PRINT words(i); " ";: NEXT: PRINT
gsort(@words(0), 0, 7, SIZEOF(STRING), @cmpStrNoCase)
FOR i AS INTEGER = 0 TO 7: PRINT words(i); " ";: NEXT: PRINT
DIM probe AS STRING = "fig"
PRINT "fig at"; bsearchIdx(@words(0), 8, SIZEOF(STRING), @probe, @cmpStrNoCase)

' ---- records
DIM people(5) AS Person
DATA "Ada", 36, 91.5, "Bob", 25, 78.25, "Cy", 36, 88, "Di", 19, 91.5, "Ed", 25, 60.125, "Flo", 52, 99
FOR i AS INTEGER = 0 TO 5
  READ people(i).nm, people(i).age, people(i).score
NEXT
DIM sorters(1) AS CompareFn = {@cmpPersonAge, @cmpPersonScore}
DIM names(1) AS STRING = {"by age", "by score"}
FOR s AS INTEGER = 0 TO 1
  gsort(@people(0), 0, 5, SIZEOF(Person), sorters(s))
  PRINT names(s)
  FOR i AS INTEGER = 0 TO 5
    WITH people(i)
      PRINT USING "  \        \ ### ###.###"; .nm; .age; .score
    END WITH
  NEXT
NEXT
