' Floating-point values converted to the unsigned types round to nearest
' and wrap like the signed conversion: -1.5 gives -2 and -3.7 gives -4 as
' the unsigned twin; the 64-bit type also takes 2^63 and above. By the
' conversion functions, assignment and BYVAL parameters, from values the
' optimiser can see and from values it cannot.
SUB take(BYVAL b AS UBYTE, BYVAL s AS USHORT, BYVAL l AS ULONG, BYVAL u AS UINTEGER, BYVAL q AS ULONGINT)
  PRINT " param"; b; s; l; u; q
END SUB

SUB single_forms(BYVAL f AS SINGLE)
  PRINT " cu"; CUBYTE(f); CUSHORT(f); CULNG(f); CUINT(f); CULNGINT(f)
  DIM b AS UBYTE = f, s AS USHORT = f, l AS ULONG = f, u AS UINTEGER = f, q AS ULONGINT = f
  PRINT " let"; b; s; l; u; q
  take f, f, f, f, f
END SUB

SUB double_forms(BYVAL d AS DOUBLE)
  PRINT " cu"; CUBYTE(d); CUSHORT(d); CULNG(d); CUINT(d); CULNGINT(d)
  DIM b AS UBYTE = d, s AS USHORT = d, l AS ULONG = d, u AS UINTEGER = d, q AS ULONGINT = d
  PRINT " let"; b; s; l; u; q
  take d, d, d, d, d
END SUB

DIM f AS SINGLE = -1.5
DIM d AS DOUBLE = -3.7
PRINT "single -1.5:"; CUBYTE(f); CUSHORT(f); CULNG(f); CUINT(f); CULNGINT(f)
PRINT "double -3.7:"; CUBYTE(d); CUSHORT(d); CULNG(d); CUINT(d); CULNGINT(d)
DIM q AS ULONGINT = f
DIM u AS UINTEGER = d
DIM l AS ULONG = d
PRINT "let:"; q; u; l
take f, d, f, d, f

DIM values(3) AS DOUBLE = {-1.5, -3.7, 200.6, 65535.4}
FOR i AS INTEGER = 0 TO 3
  PRINT "value"; values(i)
  single_forms values(i)
  double_forms values(i)
NEXT

DIM big AS DOUBLE = 1e19
DIM bigs AS SINGLE = 1e19
DIM q2 AS ULONGINT = big
PRINT "2^63 and above:"; CULNGINT(big); q2; CULNGINT(bigs); CULNGINT(big - 0.75e19)
DIM top AS DOUBLE = 18446744073709549568.0
PRINT "below 2^64:"; CULNGINT(top); CULNGINT(-top / 2)
