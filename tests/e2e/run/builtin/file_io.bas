' OPEN, PRINT #, WRITE #, INPUT #, LINE INPUT #, EOF, LOF, CLOSE and KILL on a file
dim f as integer = freefile
open "o1_test.txt" for output as #f
print #f, "line one"
print #f, 42, "x"
write #f, "quoted", 7
close #f
open "o1_test.txt" for input as #1
dim s as string, n as integer, t as string
line input #1, s
print "["; s; "]"
input #1, n, t
print n; t
line input #1, s
print "["; s; "]"
print "eof"; eof(1)
close
dim r as integer = open("no/such/dir/file.txt" for input as #2)
print "open error"; r <> 0
open "a", #3, "o1_test.txt"
print #3, "appended"
close 3
print "size"; lof(0) >= 0
open "o1_test.txt" for binary access read as #4
print "len"; lof(4)
close #4
kill "o1_test.txt"
