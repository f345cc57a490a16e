' Operations of every integer width, signed and unsigned, at their edges;
' 64-bit values around 2^31, 2^32 and 2^63; shifts by constants and by a
' variable; comparisons including NaN; float-to-integer rounding; the
' floating-point functions at a few points.
dim b as byte = -128, ub as ubyte = 255, sh as short = -32768, us as ushort = 65535
dim l as long = -2147483648, ul as ulong = 4294967295
dim q as longint = 2147483648, uq as ulongint = 18446744073709551615
print "narrow"; b + 1; ub - 1; sh + 1; us - 1; -b; ub \ 16; us mod 1000; sh \ 7
ub += 1: us += 1: b -= 1: sh -= 1
print "wrap"; ub; us; b; sh
print "long"; l + 1; l \ 3; l mod 7; -(l + 1); abs(l + 5); sgn(l); sgn(0)
print "ulong"; ul; cast(ulong, ul + 1); ul \ 7; ul mod 10; ul shr 4; ul > 1; ul < 1
l = -7
print "div"; l \ 2; l mod 3; 7 \ -2; 7 mod -3; l \ 1
print "longint"; q * 2; q * q; q + 2147483648; -q; q \ 3; q mod 1000; (q * q) \ q
q = 9223372036854775807
print "max"; q; q - 1; -q - 1; q \ 10; q mod 10; sgn(-q); abs(-q)
print "ulongint"; uq; uq \ 10; uq mod 10; uq shr 1; uq - 1; uq > 1; uq = 18446744073709551615
dim uh as ulongint = 9223372036854775808
print "2^63"; uh; uh + uh - 1; uh \ 3; uh > 9223372036854775807
dim n as integer
dim v as longint = 1
dim w as long = 1
for n = 0 to 33 step 11
  print "shl"; n; v shl n; (v shl 62) shr n; -v shr n;
  if n < 32 then print w shl n; cast(ulong, w shl n) shr 1 else print
next
dim k as long
for k = 0 to 2
  print "k"; k; 1 shl (k * 15); cast(ulong, &h80000000) shr (k * 15); (-256) shr k
next
print "shift64"; v shl 31; v shl 32; v shl 33; v shl 63; (v shl 63) shr 63; cast(ulongint, v shl 63) shr 63
dim x as double = 0, nan as double
nan = x / x
print "nan"; nan = nan; nan <> nan; nan < 1; nan > 1; nan <= 1; nan >= 1; 1 < 2; 2.5 >= 2.5
dim sg as single = 2.5, dd as double = -2.5
print "round"; cint(sg); cint(dd); cint(0.5); cint(1.5); clng(-1.5); fix(dd); int(dd); frac(dd)
print "toint"; clngint(1e15 + 0.5); culngint(1e19); culng(3000000000.0); cuint(4e9); clng(-2e9)
print "tofloat"; cdbl(uq); cdbl(uh); cdbl(ul); csng(q); cdbl(-q - 1)
print "math"; int(sin(1) * 1e9); int(cos(1) * 1e9); int(tan(1) * 1e9); int(atn(1) * 1e9)
print "math2"; int(sqr(2) * 1e9); int(log(10) * 1e9); int(exp(1) * 1e9); int(asin(0.5) * 1e9)
print "math3"; int(acos(0.5) * 1e9); int(atan2(1, 2) * 1e9); abs(dd); sgn(dd); sgn(sg); -sg
print "pow"; (-2.0) ^ 3; (-2.0) ^ 2; 2 ^ 0.5; 10 ^ -2
print "logic"; (5 and 3); (5 or 3); (5 xor 3); (5 eqv 3); (5 imp 3); not 5; not 0
print "cmp"; -1 < 1; cast(ulong, -1) > 1; b < ub; q > uq; sh < us; l = -7
