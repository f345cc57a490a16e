' 64-bit and unsigned limits, shifts of each signedness, and the operator
' levels: ^ over unary minus over * / over \ over MOD over SHL SHR over + -
DIM u AS ULONGINT = 18446744073709551615
PRINT u \ 10; u MOD 10; u SHR 60
DIM n AS LONGINT = -16
PRINT n SHR 2; n \ 3; n MOD 3
DIM b AS BYTE = 100
PRINT b SHL 1; -b
DIM us AS USHORT = 65535
PRINT us * 2; us \ 256
DIM ul AS ULONG = 4294967295
PRINT ul > 0; ul \ 2
PRINT 2147483647 + 1; -2147483648 - 1
CONST K = 1 SHL 40
PRINT K; K \ 1024
PRINT 6 \ 4 * 2; 2 + 3 * 4 ^ 2; (2 + 3) * 4; -2 ^ 2
PRINT 10 MOD 4 + 1; 1 SHL 2 + 1
PRINT 10 MOD 7 \ 2; 1 SHL 5 MOD 3; 2 * 3 MOD 4; 1 + 2 = 3
