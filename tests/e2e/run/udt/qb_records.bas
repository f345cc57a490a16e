' The qb dialect: records are packed without padding, INTEGER fields are
' 16 bits, and UNION is spelled __UNION
TYPE Rec
  tag AS STRING * 1
  n AS INTEGER
  big AS LONG
  __UNION
    l AS LONG
    w(1) AS INTEGER
  END __UNION
END TYPE
DIM r AS Rec
r.tag = "Q"
r.n = 32767
r.big = 100000
r.l = &H41424344
PRINT r.tag; r.n; r.big; LEN(r); " "; HEX$(r.w(0)); " "; HEX$(r.w(1))
