' Without -eassert the assertion macros expand to nothing, their operands
' unevaluated.
DIM AS INTEGER n = 5
ASSERT(n > 0)
ASSERTWARN(n = 4)
PRINT n
