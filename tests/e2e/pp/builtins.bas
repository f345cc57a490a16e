' Built-in macros expand to their values alone in the -pp output
DIM AS INTEGER x, y
x = __ZQ_EVAL__(1+2) + __ZQ_IIF__(1 > 2, 4, 5)
y = __ZQ_QUERY_SYMBOL__(6, x) + __ZQ_ARG_COUNT__(a, b, c)
PRINT __ZQ_QUOTE__(say "hi"); __ZQ_UNQUOTE__(__ZQ_QUOTE__("q"))
PRINT __ZQ_ARG_EXTRACT__(1, 10, 20, 30); __ZQ_ARG_LEFTOF__(7 to 9, TO)
