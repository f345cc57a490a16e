' Integer division of a negative LONGINT by a constant power of two rounds
' toward zero, also for divisors of 2^32 and more.
dim w as longint = -5, t as longint = -4294967297
print w \ 4294967296; t \ 4294967296; w \ 1099511627776; t \ 8589934592
print w \ 4; t \ 2; t \ 65536; t \ 4611686018427387904
dim p as longint = 4294967297
print p \ 4294967296; p \ 8589934592
