' A BOOLEAN bitfield reads -1 or 0 whatever its width and whatever unit it
' shares, and leaves the bits of its neighbours alone
TYPE Flags
  d : 3 AS BOOLEAN
  k : 5 AS USHORT
  n : 7 AS USHORT
  e : 1 AS BOOLEAN
  m : 9 AS USHORT
  g : 1 AS BOOLEAN
  h : 6 AS BOOLEAN
END TYPE
DIM x AS Flags
x.k = 21 : x.n = 100 : x.m = 300
x.d = TRUE : x.e = TRUE : x.g = TRUE : x.h = TRUE
PRINT x.d; x.e; x.g; x.h; x.k; x.n; x.m
PRINT x.d = TRUE; x.e = TRUE; x.g = TRUE; x.h = TRUE
PRINT NOT x.d; NOT x.e; NOT x.g; NOT x.h
IF x.d AND x.e AND x.g AND x.h THEN PRINT "all set"
x.e = FALSE : x.h = 0
PRINT x.d; x.e; x.g; x.h; x.k; x.n; x.m
x.e = x.d : x.d = NOT x.d
PRINT x.d; x.e; CINT(x.e) + 2; x.k; x.n
