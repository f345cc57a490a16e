' Arbitrary precision unsigned integers in base 10000 limbs: factorials,
' powers, Fibonacci, division by small numbers and digit sums.
CONST LIMB = 10000
TYPE BigNum
  d(0 TO 199) AS LONG
  n AS INTEGER
END TYPE

SUB bigSet(BYREF a AS BigNum, BYVAL v AS ULONGINT)
  a.n = 0
  DO
    a.d(a.n) = v MOD LIMB
    v \= LIMB
    a.n += 1
  LOOP WHILE v > 0
END SUB

SUB bigMulSmall(BYREF a AS BigNum, BYVAL m AS LONG)
  DIM carry AS LONGINT = 0
  FOR i AS INTEGER = 0 TO a.n - 1
    DIM t AS LONGINT = CLNGINT(a.d(i)) * m + carry
    a.d(i) = t MOD LIMB
    carry = t \ LIMB
  NEXT
  WHILE carry > 0
    a.d(a.n) = carry MOD LIMB
    carry \= LIMB
    a.n += 1
  WEND
END SUB

SUB bigAdd(BYREF r AS BigNum, BYREF a AS BigNum, BYREF b AS BigNum)
  DIM carry AS LONG = 0
  DIM m AS INTEGER = IIF(a.n > b.n, a.n, b.n)
  DIM tmp AS BigNum
  FOR i AS INTEGER = 0 TO m - 1
    DIM s AS LONG = carry
    IF i < a.n THEN s += a.d(i)
    IF i < b.n THEN s += b.d(i)
    tmp.d(i) = s MOD LIMB
    carry = s \ LIMB
  NEXT
  tmp.n = m
  IF carry THEN tmp.d(m) = carry: tmp.n += 1
  r = tmp
END SUB

SUB bigMul(BYREF r AS BigNum, BYREF a AS BigNum, BYREF b AS BigNum)
  DIM acc(0 TO 399) AS LONGINT
  FOR i AS INTEGER = 0 TO a.n - 1
    FOR j AS INTEGER = 0 TO b.n - 1
      acc(i + j) += CLNGINT(a.d(i)) * b.d(j)
    NEXT
  NEXT
  DIM tmp AS BigNum
  DIM carry AS LONGINT
  DIM k AS INTEGER
  FOR k = 0 TO a.n + b.n - 1
    DIM t AS LONGINT = acc(k) + carry
    tmp.d(k) = t MOD LIMB
    carry = t \ LIMB
  NEXT
  tmp.n = a.n + b.n
  WHILE tmp.n > 1 ANDALSO tmp.d(tmp.n - 1) = 0
    tmp.n -= 1
  WEND
  r = tmp
END SUB

FUNCTION bigDivSmall(BYREF a AS BigNum, BYVAL m AS LONG) AS LONG
  DIM rem_ AS LONGINT = 0
  FOR i AS INTEGER = a.n - 1 TO 0 STEP -1
    DIM cur AS LONGINT = rem_ * LIMB + a.d(i)
    a.d(i) = cur \ m
    rem_ = cur MOD m
  NEXT
  WHILE a.n > 1 ANDALSO a.d(a.n - 1) = 0
    a.n -= 1
  WEND
  RETURN rem_
END FUNCTION

FUNCTION bigStr(BYREF a AS BigNum) AS STRING
  DIM s AS STRING = STR(a.d(a.n - 1))
  FOR i AS INTEGER = a.n - 2 TO 0 STEP -1
    s &= RIGHT("000" & a.d(i), 4)
  NEXT
  RETURN s
END FUNCTION

FUNCTION digitSum(BYREF s AS STRING) AS INTEGER
  DIM t AS INTEGER
  FOR i AS INTEGER = 0 TO LEN(s) - 1
    t += s[i] - ASC("0")
  NEXT
  RETURN t
END FUNCTION

FUNCTION wrap(BYREF s AS STRING, BYVAL w AS INTEGER) AS STRING
  DIM r AS STRING
  FOR i AS INTEGER = 1 TO LEN(s) STEP w
    r &= MID(s, i, w) & IIF(i + w <= LEN(s), !"\n", "")
  NEXT
  RETURN r
END FUNCTION

DIM f AS BigNum
bigSet(f, 1)
FOR i AS INTEGER = 2 TO 100
  bigMulSmall(f, i)
  IF i = 20 OR i = 25 OR i = 50 THEN PRINT i; "! = "; bigStr(f)
NEXT
DIM s AS STRING = bigStr(f)
PRINT "100! has"; LEN(s); " digits, digit sum"; digitSum(s)
PRINT wrap(s, 50)
DIM zeros AS INTEGER
DO WHILE RIGHT(s, zeros + 1) = STRING(zeros + 1, "0")
  zeros += 1
LOOP
PRINT "trailing zeros"; zeros

' 2^200 by squaring, checked against repeated doubling
DIM p AS BigNum, q AS BigNum
bigSet(p, 2)
FOR i AS INTEGER = 1 TO 3
  bigMul(p, p, p)            ' 2^2, 2^4, 2^8 -> 2^8
NEXT
bigMul(q, p, p)               ' 2^16
bigMul(q, q, q)               ' 2^32
bigMul(q, q, p)               ' 2^40
bigMul(q, q, q)               ' 2^80
bigMul(q, q, q)               ' 2^160
bigMul(q, q, p)               ' 2^168
DIM two32 AS BigNum
bigSet(two32, &h100000000ull)
bigMul(q, q, two32)           ' 2^200
DIM r AS BigNum
bigSet(r, 1)
FOR i AS INTEGER = 1 TO 200
  bigMulSmall(r, 2)
NEXT
PRINT "2^200 = "; bigStr(q); IIF(bigStr(q) = bigStr(r), " ok", " MISMATCH")

' Fibonacci 300
DIM AS BigNum fa, fb, fc
bigSet(fa, 0): bigSet(fb, 1)
FOR i AS INTEGER = 2 TO 300
  bigAdd(fc, fa, fb)
  fa = fb: fb = fc
NEXT
PRINT "fib(300) = "; bigStr(fb)

' divide 100! back down
DIM rems AS LONG
FOR i AS INTEGER = 100 TO 2 STEP -1
  rems += bigDivSmall(f, i)
NEXT
PRINT "back to "; bigStr(f); " remainders"; rems
bigSet(f, 18446744073709551615ull)
PRINT "max ulongint "; bigStr(f);
PRINT " mod 7 ="; bigDivSmall(f, 7); " quotient "; bigStr(f)
