' FORMAT through the runtime's include file in a classic program.
#include "zqformat.bi"
p$ = "#,##0.00"
PRINT FORMAT(1234.5, p$); " "; FORMAT(0.25, "0%"); " "; FORMAT(12345, "0.00E+00")
t# = 75 + 12 / 24 + 5 / 1440
PRINT FORMAT(t#, "dddd, mmmm d, yyyy"); " at "; FORMAT(t#, "h:mm AM/PM")
PRINT "["; FORMAT(0.5); "]"
