' One field of every scalar kind and of the fixed-length string kinds, set
' and read back
TYPE AllKinds
  bo AS BOOLEAN
  by AS BYTE
  ub AS UBYTE
  sh AS SHORT
  us AS USHORT
  i AS INTEGER
  ui AS UINTEGER
  l AS LONG
  ul AS ULONG
  li AS LONGINT
  uli AS ULONGINT
  sn AS SINGLE
  db AS DOUBLE
  fs AS STRING * 5
  zs AS ZSTRING * 8
END TYPE
DIM k AS AllKinds
k.bo = 1
k.by = -100
k.ub = 200
k.sh = -30000
k.us = 60000
k.i = -5000000000
k.ui = 5000000000
k.l = -2000000000
k.ul = 4000000000
k.li = -9000000000000000000
k.uli = 18000000000000000000
k.sn = 1.5
k.db = 2.25
k.fs = "fixed-too-long"
k.zs = "zstr"
PRINT k.bo; k.by; k.ub; k.sh; k.us
PRINT k.i; k.ui; k.l; k.ul
PRINT k.li; k.uli
PRINT k.sn; k.db
PRINT k.fs; "|"; k.zs; "|"
k.by = k.by - 28
k.ub += 56
PRINT k.by; k.ub; k.fs + k.zs
