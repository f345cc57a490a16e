' A value computed as one type and then taken as its same-sized twin: the
' operation that made it still works by its own type (an arithmetic shift,
' a signed division), what follows reads the twin.
dim as ulong u = 60
dim as long x = -8
print (x shr 1) + u; (x \ 3) + u; culng(x shr 1) \ 2; culng(x \ 3) mod 7
dim as short s = -8
dim as ushort us = 60
print cushort(s shr 1) + us; cshort(cushort(s) shr 1)
