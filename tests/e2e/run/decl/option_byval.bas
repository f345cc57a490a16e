' OPTION BYVAL makes parameters without a mode BYVAL; BYREF still shares.
#lang "zqlite"
option byval
sub bump(n as integer, byref m as integer)
  n = n + 1
  m = m + 1
end sub
dim a as integer = 1, b as integer = 1
bump(a, b)
print a; b
