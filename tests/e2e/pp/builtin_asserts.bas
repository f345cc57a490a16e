' With -eassert the assertion macros expand to their test, with the
' expression's text for the message; the other macros expand as written.
TYPE T
  f AS INTEGER
END TYPE
DIM AS INTEGER n = 5
DIM AS STRING s
ASSERT(n > 0)
ASSERTWARN(s = "x")
PRINT HIWORD(n); OFFSETOF(T, f)
