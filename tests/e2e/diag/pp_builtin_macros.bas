' Variadic-list macros have no body under the C back end; the qb names
' of the other dialects are unknown there.
SUB Sum CDECL (BYVAL n AS INTEGER, ...)
  DIM p AS ANY PTR
  PRINT VA_ARG(p, INTEGER)
  p = VA_NEXT(p, INTEGER)
END SUB
PRINT __RGB(1, 2, 3)
