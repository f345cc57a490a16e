' The most negative 4- and 8-byte constants are signed operands.
dim k as long = -24744
dim q as longint = -5
print k \ (-2147483648); k mod (-2147483648); k > -2147483648; k < -2147483648
print q \ (-9223372036854775807 - 1); q mod (-9223372036854775807 - 1); q > (-9223372036854775807 - 1)
dim m as long = -2147483648
print m; m = -2147483648; m \ 2; m < 0
