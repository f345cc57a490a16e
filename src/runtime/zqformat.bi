'' FORMAT: a number or a date serial formatted by a pattern, as text.
''
''   #include "zqformat.bi"
''   print format(1234.5, "#,##0.00")      ' 1,234.50
''   print format(75.5, "yyyy-mm-dd hh:nn") ' 1900-03-15 12:00
''
'' Number patterns: 0 # . , % E+ E- + - and literal text in quotes or after a
'' backslash; date patterns (the value is a serial: days since 1899-12-30,
'' the fraction the time of day): d dd ddd dddd m mm mmm mmmm yy yyyy h hh H HH
'' n nn s ss AM/PM A/P t tt / :. An empty pattern gives the general form. A
'' malformed pattern gives "" and sets ERR to 1.
#pragma once

declare function format alias "zq_hStrFormatNumber" (byval value as double, byref pattern as string = "") as string
