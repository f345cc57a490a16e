' INPUT # of a number that is not open reads nothing, from no file and not
' from the console: its targets keep their values and ERR is 1 after it.
dim a as long, b as long = 7, s as string = "kept", e as long
input "", a
input #9, b
e = err
print a; b; e
open "items.tmp" for output as #1
print #1, "10, 20, 30"
close #1
open "items.tmp" for input as #1
input #1, a
input #9, b, s
e = err
print a; b; " "; s; e
input #1, b
e = err
print b; e
close #1
input #9, b
e = err
print b; e
line input #9, s
e = err
print s; e
kill "items.tmp"
