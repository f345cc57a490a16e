' BYREF parameters of every scalar type are changed in the caller's
' variables; BYVAL copies are changed only inside the callee.
SUB BumpAll(BYREF b AS BYTE, BYREF ub AS UBYTE, BYREF s AS SHORT, BYREF us AS USHORT, _
            BYREF i AS INTEGER, BYREF ui AS UINTEGER, BYREF l AS LONG, BYREF ul AS ULONG, _
            BYREF li AS LONGINT, BYREF uli AS ULONGINT, BYREF f AS SINGLE, BYREF d AS DOUBLE, _
            BYREF t AS BOOLEAN)
	b -= 1: ub += 1: s -= 1: us += 1: i -= 1: ui += 1
	l -= 1: ul += 1: li -= 1: uli += 1: f += 0.5: d /= 4
	t = NOT t
END SUB

SUB ClobberAll(BYVAL b AS BYTE, BYVAL ub AS UBYTE, BYVAL s AS SHORT, BYVAL us AS USHORT, _
               BYVAL i AS INTEGER, BYVAL ui AS UINTEGER, BYVAL l AS LONG, BYVAL ul AS ULONG, _
               BYVAL li AS LONGINT, BYVAL uli AS ULONGINT, BYVAL f AS SINGLE, BYVAL d AS DOUBLE)
	b = 0: ub = 0: s = 0: us = 0: i = 0: ui = 0
	l = 0: ul = 0: li = 0: uli = 0: f = 0: d = 0
	PRINT "inside:"; b; ub; s; us; i; ui; l; ul; li; uli; f; d
END SUB

DIM b AS BYTE = -128, ub AS UBYTE = 254, s AS SHORT = -32767, us AS USHORT = 65534
DIM i AS INTEGER = -5, ui AS UINTEGER = 41, l AS LONG = -2147483647, ul AS ULONG = 4294967294
DIM li AS LONGINT = -9000000000, uli AS ULONGINT = 18446744073709551614, f AS SINGLE = 1.25, d AS DOUBLE = 10
DIM t AS BOOLEAN = FALSE

BumpAll b, ub, s, us, i, ui, l, ul, li, uli, f, d, t
PRINT b; ub; s; us
PRINT i; ui; l; ul
PRINT li; uli; f; d; t
ClobberAll b, ub, s, us, i, ui, l, ul, li, uli, f, d
PRINT "after:"; b; ub; s; us; i; ui; l; ul; li; uli; f; d

' Values of the parameter types come back through BYVAL results.
FUNCTION Mix(BYVAL i AS INTEGER, BYVAL d AS DOUBLE, BYVAL ul AS ULONG) AS DOUBLE
	Mix = i * d + ul
END FUNCTION
PRINT Mix(3, 0.5, 4000000000)
