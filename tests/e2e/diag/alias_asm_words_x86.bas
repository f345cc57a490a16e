' The same under the 32-bit assembly back end, whose names take no "_"
SUB foo ALIAS "cx" (n AS INTEGER)
  PRINT n
END SUB
EXTERN v ALIAS "esi" AS LONG
SUB fine ALIAS "_cx" ()
END SUB
