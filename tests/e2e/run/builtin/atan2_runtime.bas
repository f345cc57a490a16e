' ATAN2 of values only known at run time, of every operand type.
dim y as double = 1, x as double = -1
print atan2(y, x)
dim s as single = 2
print atan2(s, 3)
dim i as integer = 3
print atan2(i, 4)
print atan2(-y, s) + atan2(0, x)
