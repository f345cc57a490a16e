' FORMAT through the runtime's include file: number and date patterns.
#include "zqformat.bi"
#include "zqformat.bi"

dim as double values(...) = {1234.5, -1234.5, 1234567, 123456, 5, 12345, 0.00012, 9.999, 0.25, 2.5, 0.125, 0.006, 0.5, 0, 0.6, -0.4, -12, 12}
dim as string patterns(...) = {"#,##0.00", "#,##0.00", "#,##0", "0,000", "0,000", "0.00E+00", "0.0E-00", "0.00E+00", "0%", "0", "0.00", "0.00", "#.##", "#", "#", "0", "0-", "-0"}
for i as integer = 0 to ubound(values)
  print patterns(i); " -> ["; format(values(i), patterns(i)); "]"
next

print "[" & format(1234567, "#,,") & "] [" & format(1234, "#,") & "] [" & format(12345, "0.0E-0") & "]"
print "[" & format(42, """total: ""0") & "] [" & format(7, "\#0") & "]"
print "[" & format(0.5) & "] [" & format(-0.25, "") & "] [" & format(3) & "]"

' 1900-03-15 12:05 as a date serial: 1900-01-01 is day 2.
dim as double serial = 75 + 12 / 24 + 5 / 1440
dim as string datePatterns(...) = {"yyyy-mm-dd", "mmmm d, yyyy", "h:mm AM/PM", "hh:nn", "dddd", "ddd dd mmm yy", "HH:nn:ss", "m/d/yyyy"}
for i as integer = 0 to ubound(datePatterns)
  print datePatterns(i); " -> ["; format(serial, datePatterns(i)); "]"
next
print "[" & format(75 + 0.25 + 30 / 86400, "h:nn:ss tt") & "]"

' A malformed pattern gives the empty text and error 1.
dim as string bad
bad = format(1, "0E1")
dim as long code = err
print "[" & bad & "]"; code
