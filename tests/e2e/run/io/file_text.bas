' Text files: write, append, read back line by line and by items.
dim f as long = freefile
open "text.tmp" for output as #f
print #f, "first line"
write #f, 12, "two, three", 4.5
close #f

open "text.tmp" for append as #f
print #f, "appended"
close #f

dim s as string, lines as long
open "text.tmp" for input as #f
do until eof(f)
  line input #f, s
  lines += 1
  print lines; ": [" & s & "]"
loop
close #f

dim a as long, b as string, c as double
open "text.tmp" for input as #2
line input #2, s
input #2, a, b, c
print a, b, c
print "[" & input(3, #2) & "]"
close #2

' Two files at once, closed by one CLOSE.
open "a.tmp" for output as #1
open "b.tmp" for output as #2
print #1, "one"
print #2, "two"
close
open "b.tmp" for input as #1
line input #1, s
print s
close 1
print kill("text.tmp"), kill("a.tmp"), kill("b.tmp"), kill("a.tmp")
