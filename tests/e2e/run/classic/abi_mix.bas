' Calls with many mixed arguments, small records by value in and out,
' callbacks through pointers, and C library calls with doubles.
DECLARE FUNCTION c_snprintf CDECL ALIAS "snprintf" (BYVAL buf AS ZSTRING PTR, BYVAL n AS UINTEGER, BYVAL fmt AS ZSTRING PTR, ...) AS LONG
DECLARE FUNCTION c_strtod CDECL ALIAS "strtod" (BYVAL s AS ZSTRING PTR, BYVAL e AS ZSTRING PTR PTR) AS DOUBLE
DECLARE FUNCTION c_labs CDECL ALIAS "llabs" (BYVAL v AS LONGINT) AS LONGINT

TYPE B3 : a AS UBYTE : b AS UBYTE : c AS UBYTE : END TYPE
TYPE I2 : x AS LONG : y AS LONG : END TYPE
TYPE F2 : x AS SINGLE : y AS SINGLE : END TYPE
TYPE DI : d AS DOUBLE : i AS LONGINT : END TYPE
TYPE D2 : x AS DOUBLE : y AS DOUBLE : END TYPE
TYPE Big : v(0 TO 4) AS LONGINT : END TYPE
TYPE SF : s AS SHORT : f AS SINGLE : END TYPE

FUNCTION many(BYVAL a AS BYTE, BYVAL b AS DOUBLE, BYVAL c AS SHORT, BYVAL d AS SINGLE, BYVAL e AS LONGINT, _
              BYVAL f AS DOUBLE, BYVAL g AS ULONG, BYVAL h AS SINGLE, BYVAL i AS INTEGER, BYVAL j AS DOUBLE, _
              BYVAL k AS UBYTE, BYVAL l AS DOUBLE, BYVAL m AS LONG, BYVAL n AS DOUBLE, BYVAL o AS LONGINT, _
              BYVAL p AS SINGLE, BYVAL q AS USHORT, BYVAL r AS DOUBLE, BYVAL s AS LONGINT, BYVAL t AS DOUBLE) AS DOUBLE
  PRINT a; b; c; d; e; f; g; h; i; j
  PRINT k; l; m; n; o; p; q; r; s; t
  RETURN a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p + q + r + s + t
END FUNCTION

FUNCTION mkB3(BYVAL a AS INTEGER) AS B3
  DIM r AS B3 = (a, a + 1, a + 2)
  RETURN r
END FUNCTION
FUNCTION mkI2(BYVAL a AS LONG) AS I2
  RETURN TYPE<I2>(a, -a)
END FUNCTION
FUNCTION mkF2(BYVAL a AS SINGLE) AS F2
  RETURN TYPE<F2>(a, a * 2)
END FUNCTION
FUNCTION mkDI(BYVAL a AS DOUBLE) AS DI
  RETURN TYPE<DI>(a, CLNGINT(a) * 1000000000000)
END FUNCTION
FUNCTION mkD2(BYVAL a AS DOUBLE) AS D2
  RETURN TYPE<D2>(a, -a / 4)
END FUNCTION
FUNCTION mkBig(BYVAL a AS LONGINT) AS Big
  DIM r AS Big
  FOR i AS INTEGER = 0 TO 4: r.v(i) = a * (i + 1): NEXT
  RETURN r
END FUNCTION
FUNCTION mkSF(BYVAL s AS SHORT, BYVAL f AS SINGLE) AS SF
  RETURN TYPE<SF>(s, f)
END FUNCTION

FUNCTION sumRecs(BYVAL p AS B3, BYVAL q AS I2, BYVAL r AS F2, BYVAL s AS DI, BYVAL t AS D2, BYVAL u AS Big, BYVAL w AS SF, BYVAL z AS DOUBLE) AS DOUBLE
  RETURN p.a + p.b + p.c + q.x + q.y + r.x + r.y + s.d + s.i / 1e12 + t.x + t.y + u.v(0) + u.v(4) + w.s + w.f + z
END FUNCTION

TYPE Op AS FUNCTION(BYVAL AS DOUBLE, BYVAL AS DOUBLE, BYVAL AS LONG) AS DOUBLE
FUNCTION opAdd(BYVAL a AS DOUBLE, BYVAL b AS DOUBLE, BYVAL k AS LONG) AS DOUBLE
  RETURN (a + b) * k
END FUNCTION
FUNCTION opMix(BYVAL a AS DOUBLE, BYVAL b AS DOUBLE, BYVAL k AS LONG) AS DOUBLE
  RETURN a * k - b
END FUNCTION
FUNCTION apply(BYVAL f AS Op, BYVAL a AS DOUBLE, BYVAL b AS DOUBLE, BYVAL k AS LONG) AS DOUBLE
  RETURN f(a, b, k) + f(b, a, k + 1)
END FUNCTION

FUNCTION idx(BYVAL i AS INTEGER) AS INTEGER
  STATIC calls AS INTEGER
  calls += 1
  RETURN i + calls * 0
END FUNCTION

PRINT many(-5, 1.5, -300, 2.25, 123456789012, -0.125, 4000000000, 0.5, -77, 1e10, _
           250, -2.5, -2000000000, 3.75, -9, 1.5, 65535, 0.001, 42, -1e-3)

DIM b3 AS B3 = mkB3(7)
DIM i2 AS I2 = mkI2(123456)
DIM f2 AS F2 = mkF2(1.25)
DIM di AS DI = mkDI(3.5)
DIM d2 AS D2 = mkD2(-8)
DIM bg AS Big = mkBig(11)
DIM sf AS SF = mkSF(-3, 0.75)
PRINT b3.a; b3.b; b3.c; i2.x; i2.y; f2.x; f2.y; di.d; di.i; d2.x; d2.y; bg.v(0); bg.v(4); sf.s; sf.f
PRINT sumRecs(b3, i2, f2, di, d2, bg, sf, 0.5)
PRINT sumRecs(mkB3(1), mkI2(2), mkF2(3), mkDI(4), mkD2(5), mkBig(6), mkSF(7, 8), 9)
PRINT mkD2(10).y + mkF2(2).y * mkI2(5).y - mkDI(2.5).i / 1e12

DIM ops(1) AS Op = {@opAdd, @opMix}
FOR i AS INTEGER = 0 TO 1
  PRINT apply(ops(i), 1.5, 2.5, 3); ops(i)(ops(1 - i)(1, 2, 3), 0.5, 2)
NEXT

DIM buf AS ZSTRING * 80
DIM cnt AS LONG = c_snprintf(@buf, 80, "%d|%.3f|%s|%lld|%c", 42, 3.14159, "txt", -1234567890123ll, 65)
PRINT cnt; " "; buf
DIM endp AS ZSTRING PTR
PRINT c_strtod("  -12.5e2rest", @endp); " rest="; *endp
PRINT c_labs(-9000000000000)

' nested calls as arguments of calls as arguments
PRINT many(idx(1), idx(2) / 2, idx(3), idx(4), idx(5), idx(6), idx(7), idx(8), idx(9), idx(10), _
           idx(11), idx(12), idx(13), idx(14), idx(15), idx(16), idx(17), idx(18), idx(19), sumRecs(mkB3(1), mkI2(2), mkF2(3), mkDI(4), mkD2(5), mkBig(6), mkSF(7, 8), 9))
