TYPE T
 f AS INTEGER
END TYPE
DIM AS INTEGER n = 5
DIM AS STRING s
 if (n > 0) = 0 then zq_Assert( $"builtin_asserts.bas", 8, $"__ZQ_MAINPROC__", $"n > 0") end if
 if (s = "x") = 0 then zq_AssertWarn( $"builtin_asserts.bas", 9, $"__ZQ_MAINPROC__", $"s = ""x""") end if
PRINT ((cuint(n) and &hFFFF0000u) shr 16); cint( @cast( T ptr, 0 )->f )
