' Math functions, LEN and SIZEOF, IIF, PEEK and POKE
dim v as double = -2.5
print abs(v), abs(-7), sgn(v), sgn(0), sgn(3)
print int(v), fix(v), frac(v), int(2.5), fix(2.5)
print sqr(16), sqr(2)
print sin(0), cos(0), tan(0), atn(1) * 4
print asin(1) * 2, acos(0) * 2, atan2(1, 1) * 4
print exp(0), exp(1), log(1), log(exp(2))
dim n as integer = -9
print abs(n), sgn(n)

dim s as string = "hello"
dim z as zstring * 10 = "abc"
dim f as string * 6
print len("abc"), len(s), len(z), len(f), sizeof(z)
print sizeof(integer), len(integer), sizeof(byte), sizeof(short), sizeof(double), sizeof(longint)
print sizeof(n), len(v), sizeof(s)
dim arr(9) as short
print sizeof(arr), len(arr)

dim big as integer = 7
print iif(big > 5, "big", "small"), iif(big > 50, "big", "small")
print iif(big = 7, 1, 2), iif(big = 8, 1.5, 2.5)

dim p as ubyte ptr = allocate(16)
dim a as integer = cast(integer, p)
poke p, 200
poke a + 1, 255
poke short, a + 2, -2
poke integer, a + 8, 123456789012
print peek(p), peek(a + 1), peek(short, a + 2), peek(ushort, a + 2), peek(integer, a + 8)
dim d as double = a + 8
print peek(d)
poke p + 3, 9
dim ip as integer ptr = cast(integer ptr, p + 8)
poke integer, ip, -5
print peek(p + 3), peek(integer, ip), *ip
deallocate(p)
