' Operators as libraries use them: a fraction type with arithmetic,
' comparisons, casts and self-operators; a range type that FOR iterates;
' an array wrapper with [] and indexed properties; a smart pointer with
' -> and *.
TYPE Ratio
  n AS LONGINT
  d AS LONGINT
  DECLARE CONSTRUCTOR(BYVAL n AS LONGINT = 0, BYVAL d AS LONGINT = 1)
  DECLARE CONSTRUCTOR(BYREF o AS CONST Ratio)
  DECLARE OPERATOR CAST() AS DOUBLE
  DECLARE OPERATOR CAST() AS STRING
  DECLARE OPERATOR += (BYREF o AS Ratio)
  DECLARE OPERATOR *= (BYREF o AS Ratio)
  DECLARE OPERATOR LET(BYVAL v AS LONGINT)
END TYPE
FUNCTION gcd(BYVAL a AS LONGINT, BYVAL b AS LONGINT) AS LONGINT
  a = ABS(a): b = ABS(b)
  WHILE b
    DIM t AS LONGINT = a MOD b
    a = b: b = t
  WEND
  RETURN IIF(a = 0, 1, a)
END FUNCTION
CONSTRUCTOR Ratio(BYVAL n AS LONGINT, BYVAL d AS LONGINT)
  IF d < 0 THEN n = -n: d = -d
  DIM g AS LONGINT = gcd(n, d)
  this.n = n \ g: this.d = d \ g
END CONSTRUCTOR
CONSTRUCTOR Ratio(BYREF o AS CONST Ratio)
  n = o.n: d = o.d
END CONSTRUCTOR
OPERATOR Ratio.CAST() AS DOUBLE
  RETURN n / d
END OPERATOR
OPERATOR Ratio.CAST() AS STRING
  IF d = 1 THEN RETURN STR(n)
  RETURN n & "/" & d
END OPERATOR
OPERATOR Ratio.+= (BYREF o AS Ratio)
  this = Ratio(n * o.d + o.n * d, d * o.d)
END OPERATOR
OPERATOR Ratio.*= (BYREF o AS Ratio)
  this = Ratio(n * o.n, d * o.d)
END OPERATOR
OPERATOR Ratio.LET(BYVAL v AS LONGINT)
  n = v: d = 1
END OPERATOR
OPERATOR + (BYREF a AS Ratio, BYREF b AS Ratio) AS Ratio
  RETURN Ratio(a.n * b.d + b.n * a.d, a.d * b.d)
END OPERATOR
OPERATOR - (BYREF a AS Ratio, BYREF b AS Ratio) AS Ratio
  RETURN Ratio(a.n * b.d - b.n * a.d, a.d * b.d)
END OPERATOR
OPERATOR - (BYREF a AS Ratio) AS Ratio
  RETURN Ratio(-a.n, a.d)
END OPERATOR
OPERATOR * (BYREF a AS Ratio, BYREF b AS Ratio) AS Ratio
  RETURN Ratio(a.n * b.n, a.d * b.d)
END OPERATOR
OPERATOR / (BYREF a AS Ratio, BYREF b AS Ratio) AS Ratio
  RETURN Ratio(a.n * b.d, a.d * b.n)
END OPERATOR
OPERATOR = (BYREF a AS Ratio, BYREF b AS Ratio) AS INTEGER
  RETURN a.n = b.n ANDALSO a.d = b.d
END OPERATOR
OPERATOR < (BYREF a AS Ratio, BYREF b AS Ratio) AS INTEGER
  RETURN a.n * b.d < b.n * a.d
END OPERATOR
OPERATOR ABS (BYREF a AS Ratio) AS Ratio
  RETURN Ratio(ABS(a.n), a.d)
END OPERATOR

TYPE Range
  first AS INTEGER
  last AS INTEGER
  stride AS INTEGER
  cur AS INTEGER
  DECLARE CONSTRUCTOR(BYVAL f AS INTEGER, BYVAL l AS INTEGER, BYVAL s AS INTEGER = 1)
  DECLARE OPERATOR FOR()
  DECLARE OPERATOR STEP()
  DECLARE OPERATOR NEXT(BYREF endCond AS Range) AS INTEGER
END TYPE
CONSTRUCTOR Range(BYVAL f AS INTEGER, BYVAL l AS INTEGER, BYVAL s AS INTEGER)
  first = f: last = l: stride = s: cur = f
END CONSTRUCTOR
OPERATOR Range.FOR()
  cur = first
END OPERATOR
OPERATOR Range.STEP()
  cur += stride
END OPERATOR
OPERATOR Range.NEXT(BYREF endCond AS Range) AS INTEGER
  RETURN IIF(stride > 0, cur <= endCond.last, cur >= endCond.last)
END OPERATOR

TYPE IntVec
  PRIVATE:
  items(ANY) AS INTEGER
  PUBLIC:
  DECLARE SUB push(BYVAL v AS INTEGER)
  DECLARE OPERATOR [](BYVAL i AS INTEGER) BYREF AS INTEGER
  DECLARE PROPERTY size() AS INTEGER
  DECLARE PROPERTY item(BYVAL i AS INTEGER) AS INTEGER
  DECLARE PROPERTY item(BYVAL i AS INTEGER, BYVAL v AS INTEGER)
END TYPE
SUB IntVec.push(BYVAL v AS INTEGER)
  DIM n AS INTEGER = UBOUND(items) + 1
  REDIM PRESERVE items(0 TO n)
  items(n) = v
END SUB
OPERATOR IntVec.[](BYVAL i AS INTEGER) BYREF AS INTEGER
  RETURN items(i)
END OPERATOR
PROPERTY IntVec.size() AS INTEGER
  RETURN UBOUND(items) + 1
END PROPERTY
PROPERTY IntVec.item(BYVAL i AS INTEGER) AS INTEGER
  RETURN items(i)
END PROPERTY
PROPERTY IntVec.item(BYVAL i AS INTEGER, BYVAL v AS INTEGER)
  items(i) = v
END PROPERTY

TYPE Box
  label AS STRING
  weight AS INTEGER
END TYPE
TYPE BoxRef
  p AS Box PTR
END TYPE
OPERATOR -> (BYREF r AS BoxRef) BYREF AS Box
  RETURN *r.p
END OPERATOR
OPERATOR * (BYREF r AS BoxRef) BYREF AS Box
  RETURN *r.p
END OPERATOR

DIM a AS Ratio = Ratio(1, 3), b AS Ratio = Ratio(1, 6)
DIM c AS Ratio = a + b
PRINT "1/3 + 1/6 = "; STR(c); "  as double"; CDBL(c)
PRINT "a - b = "; STR(a - b); "  a * b = "; STR(a * b); "  a / b = "; STR(a / b); "  -a = "; STR(-a)
PRINT "a < b"; a < b; "  b < a"; b < a; "  c = 1/2"; c = Ratio(2, 4); "  abs"; STR(ABS(Ratio(-3, 9)))
DIM h AS Ratio = Ratio(0)
FOR k AS INTEGER = 1 TO 10
  h += Ratio(1, k)
NEXT
PRINT "H(10) = "; STR(h); " ~"; CSNG(CDBL(h))
DIM p AS Ratio = 1
p *= Ratio(3, 4): p *= Ratio(8, 9)
PRINT "p = "; STR(p)
p = 7
PRINT "p = "; STR(p); " "; STR(Ratio(6, -4))
FOR r AS Range = Range(1, 10, 3) TO Range(0, 10)
  PRINT r.cur;
NEXT
PRINT
FOR r AS Range = Range(5, 0, -2) TO Range(0, 0)
  PRINT r.cur;
NEXT
PRINT
DIM v AS IntVec
FOR i AS INTEGER = 1 TO 5
  v.push(i * i)
NEXT
v[2] += 100
v.item(4) = -1
DIM total AS INTEGER
FOR i AS INTEGER = 0 TO v.size - 1
  PRINT v[i]; "/"; v.item(i);
  total += v[i]
NEXT
PRINT " total"; total
DIM bx AS Box
bx.label = "crate"
DIM br AS BoxRef
br.p = @bx
br->weight = 40
(*br).weight += 2
PRINT br->label; br->weight; LEN((*br).label)
