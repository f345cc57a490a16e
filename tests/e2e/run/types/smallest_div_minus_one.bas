' The smallest LONG, LONGINT and INTEGER divided by -1: the quotient wraps
' to the dividend and the remainder is 0, never a trap; at run time (values
' read from DATA, the divisor in a variable, in place or a constant) and
' folded from constants alike.
dim as long la, lb, lq, lr
dim as longint xa, xb
dim as integer ia, ib
read la, lb, xa, xb
lq = la \ lb: lr = la mod lb
print lq; lr
lq = la: lq = lq \ lb: lr = la: lr = lr mod lb
print lq; lr
lq = la \ -1: lr = la mod -1
print lq; lr
print xa \ xb; xa mod xb; xa \ -1; xa mod -1
ia = 1 shl (sizeof(integer) * 8 - 1)
ib = lb
print (ia \ ib) = ia; ia mod ib; (ia \ -1) = ia; ia mod -1
' Other divisors are untouched.
print 7 \ lb; -7 mod lb; la \ 7; la mod 7; xa \ -3; xa mod -3
lq = clng(-2147483647 - 1) \ clng(-1): lr = clng(-2147483647 - 1) mod clng(-1)
print lq; lr
print (-9223372036854775807 - 1) \ -1; (-9223372036854775807 - 1) mod -1
data -2147483648, -1, -9223372036854775808, -1
