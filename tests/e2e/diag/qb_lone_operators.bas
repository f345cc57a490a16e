PRINT <+x&
PRINT >;
PRINT <;
print =
PRINT &
READ /
x = 1 mod 2
print x
