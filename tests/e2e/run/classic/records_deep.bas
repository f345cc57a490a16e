' Records inside records: deep copies of strings and dynamic arrays, results
' by value used in place, BYREF results as targets, unions and bitfields,
' pointer walks over record arrays.
TYPE Address
  street AS STRING
  city AS STRING
  zip AS ZSTRING * 8
END TYPE
TYPE Person
  nm AS STRING
  age AS UBYTE
  home AS Address
  tags(ANY) AS STRING
  scores(1 TO 3) AS SINGLE
  DECLARE FUNCTION summary() AS STRING
END TYPE
FUNCTION Person.summary() AS STRING
  DIM t AS STRING
  FOR i AS INTEGER = LBOUND(tags) TO UBOUND(tags)
    t &= IIF(LEN(t), "+", "") & tags(i)
  NEXT
  RETURN nm & "(" & age & ") " & home.city & " " & home.zip & " [" & t & "] " & scores(1) + scores(2) + scores(3)
END FUNCTION

FUNCTION makePerson(BYREF n AS STRING, BYVAL a AS INTEGER, BYREF c AS STRING) AS Person
  DIM p AS Person
  p.nm = n: p.age = a
  p.home.street = "1 Main St": p.home.city = c: p.home.zip = "Z" & (a * 1000)
  REDIM p.tags(0 TO a MOD 3)
  FOR i AS INTEGER = 0 TO UBOUND(p.tags)
    p.tags(i) = LCASE(LEFT(n, 1)) & i
  NEXT
  p.scores(1) = a / 2: p.scores(2) = 1.25: p.scores(3) = -a
  RETURN p
END FUNCTION

DIM SHARED pool(1 TO 4) AS LONG
FUNCTION slot(BYVAL i AS INTEGER) BYREF AS LONG
  RETURN pool(i)
END FUNCTION

TYPE Flags
  ready : 1 AS ULONG
  mode : 3 AS ULONG
  level : 4 AS ULONG
  spare : 24 AS ULONG
END TYPE
UNION Word32
  v AS ULONG
  b(0 TO 3) AS UBYTE
  f AS Flags
  TYPE
    lo AS USHORT
    hi AS USHORT
  END TYPE
END UNION

TYPE Pt
  x AS SHORT
  y AS SHORT
END TYPE

' ---- deep copies
DIM a AS Person = makePerson("Alice", 34, "Oslo")
DIM b AS Person = a
b.nm = "Bob": b.home.city = "Rome": b.tags(0) = "changed"
REDIM PRESERVE b.tags(0 TO 3): b.tags(3) = "extra"
PRINT a.summary()
PRINT b.summary()
PRINT makePerson("Carol", 7, "Lima").summary()
PRINT makePerson("Dan", 80, "Kyiv").home.zip; " "; LEN(makePerson("Eve", 2, "X").tags(0))
DIM people(1 TO 3) AS Person
people(1) = a: people(2) = b: people(3) = makePerson("Fay", 45, "Pune")
SWAP people(1), people(3)
FOR i AS INTEGER = 1 TO 3
  PRINT i; " "; people(i).nm; UBOUND(people(i).tags); " "; people(i).home.city
NEXT
a = people(2)
PRINT "a is now "; a.nm; " "; a.tags(3)

' ---- BYREF results as targets and sources
(slot(2)) = 42
slot(3) += slot(2) * 2
(slot(1)) = slot(3) - 1
PRINT pool(1); pool(2); pool(3); pool(4)
DIM rp AS LONG PTR = @(slot(4))
*rp = -5
PRINT pool(4)

' ---- unions and bitfields
DIM w AS Word32
w.v = &h12345678
PRINT HEX(w.b(0)); " "; HEX(w.b(3)); " "; HEX(w.lo); " "; HEX(w.hi)
w.v = 0
w.f.ready = 1: w.f.mode = 5: w.f.level = 9: w.f.spare = &hABCDEF
PRINT HEX(w.v); " "; w.f.ready; w.f.mode; w.f.level; " "; HEX(w.f.spare)
w.f.mode += 3
w.f.level = w.f.level * 2
PRINT w.f.mode; w.f.level; " "; HEX(w.v)
w.b(0) = 255
PRINT w.f.ready; w.f.mode; w.f.level

' ---- pointer walks
DIM pts(0 TO 4) AS Pt
FOR i AS INTEGER = 0 TO 4
  pts(i).x = i * 10: pts(i).y = -i
NEXT
DIM pp AS Pt PTR = @pts(0)
DIM total AS INTEGER
WHILE pp <= @pts(4)
  total += pp->x * pp->y
  pp += 1
WEND
PRINT "total"; total; " span"; CINT(@pts(4) - @pts(0)); CINT(CPTR(UBYTE PTR, @pts(4)) - CPTR(UBYTE PTR, @pts(0)))
pp = @pts(2)
PRINT pp[1].x; pp[-1].y; (pp + 2)->x; (*(pp - 2)).x
DIM pps AS Pt PTR PTR = @pp
(*pps)->y = 99
PRINT pts(2).y; (*pps)[0].y
DIM sp AS SHORT PTR = CPTR(SHORT PTR, @pts(0))
PRINT sp[3]; sp[9]

' ---- small types promote before they overflow
DIM AS UBYTE u1 = 200, u2 = 100
DIM AS BYTE s1 = -100, s2 = 100
DIM AS SHORT h1 = 30000
PRINT u1 + u2; u1 * u2; s1 - s2; h1 + h1; CSHORT(h1 + h1)
DIM u3 AS UBYTE = u1 + u2
PRINT u3; CUBYTE(-1); -u1; NOT u1; u1 \ 3; u1 SHR 1; s1 SHR 1; s1 \ 7
