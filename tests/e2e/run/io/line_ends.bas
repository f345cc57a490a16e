' PRINT # ends each line of a file with the target's line end (CR LF on
' Windows); LINE INPUT reads the lines back without it.
open "line_ends.txt" for output as #1
print #1, "ab"
print #1, "cd";
print #1,
close #1
open "line_ends.txt" for binary as #1
dim s as string = space(lof(1))
get #1, , s
close #1
print len(s);
for i as integer = 1 to len(s)
  print asc(s, i);
next
print
dim t as string
open "line_ends.txt" for input as #1
while not eof(1)
  line input #1, t
  print "["; t; "]"
wend
close #1
kill "line_ends.txt"
