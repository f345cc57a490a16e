' OPEN in its other forms, the function forms and their error codes, NAME,
' LOCK, pipes and INPUT() from the console.
dim s as string
open "O", #3, "short.tmp"
print #3, "short form"
close 3
open "I", 3, "short.tmp"
line input #3, s
print s
lock #3, 1 to 4
unlock #3, 1
close #3

name "short.tmp" as "renamed.tmp"
print kill("short.tmp"), name("renamed.tmp", "again.tmp"), kill("again.tmp"), name("none.tmp", "x.tmp")

dim r as long = open("missing.tmp" for input as #5)
print r, open("missing.tmp", for input, as #5), open("I", 5, "missing.tmp")
print close(#5), close()

open "enc.tmp" for output encoding "utf8" access write lock write as #1
print #1, "encoded"
close #1
open "enc.tmp" for input access read shared as #1
line input #1, s
print s
close #1
kill "enc.tmp"

open pipe "echo piped" for input as #4
line input #4, s
print s
close #4

open cons for output as #6
print #6, "to the console"
close #6

print "[" & input(5) & "]"
line input s
print "[" & s & "]"
