' Small and 64-bit integers through copies, conversions, compares with
' constants and variables (equal high or low dwords, the sign bit of an
' unsigned high dword), constant shifts across the dword boundary, NOT and
' negation, with calls returning 64-bit values in between.
function f(byval x as long) as long
  return x * 3
end function
function g(byval a as longint, byval b as ulongint) as longint
  return a - b
end function
dim as byte a = 1, b = -2, c = 3, d = -4, e = 5, h = -6
dim as ubyte ua = 200, ub = 100
dim as longint la = -1, lb = 1, lc = &h7FFFFFFF, ld = -&h80000000ll
dim as ulongint qa = &h8000000000000000ull, qb = &h7FFFFFFFFFFFFFFFull
dim as boolean t = true, fl = false
dim as short sa = -32768, sb = 32767
dim as long n
for n = 1 to 2
  dim as byte x1 = a + n, x2 = b * n, x3 = c - n, x4 = d + e, x5 = h * n, x6 = ua + ub
  dim as long r = f(x1) + x2 * f(x3) + x4 * x5 + f(x6) + x1 * x2 * x3 * x4 * x5 * x6
  print x1; x2; x3; x4; x5; x6; r
  print la < lb; la > lb; la = -1; lc < ld; lc > ld; qa > qb; qa < qb; qa >= qb; qb <= qa
  print la < 0; lb > 0; lc = &h7FFFFFFF; 5 < lb; -1 = la; qa > 5; 5ull > qa
  print g(la, qa); g(lc, qb); g(ld + n, n)
  print cbyte(la); cubyte(lc); cshort(ld); cushort(qa); clng(qb); culng(qb)
  print clngint(x5); culngint(x6); clngint(sa) * n; culngint(ub) + qb
  print not t; t and fl; t or fl; t xor t; not fl; (sa < sb) = t; cbool(x5)
  print sa + n; sb + n; cshort(sa - n); cshort(sb + n); -sa; cshort(-sa)
  print la shr 1; qa shr 1; la shl 63; qa shr 63; lc shl 33; ld shr 31; qb shr 31; ld shl 1
  print -la; -ld; not la; not qb; abs(ld); sgn(ld)
  print la * lc; qa \ 3; ld mod 7; lc \ ld
next
