' SEEK, the INPUT function, LOCK and UNLOCK, NAME
open "o4_a.txt" for output as #1
print #1, "abcdefghij"
close #1
open "o4_a.txt" for binary as #1
print "at"; seek(1)
seek #1, 4
print "[" & input(3, #1) & "]"; seek(1)
lock #1, 1 to 2
unlock #1, 1 to 2
close #1
name "o4_a.txt" as "o4_b.txt"
open "o4_b.txt" for input as #2
dim s as string
line input #2, s
print s
close #2
kill "o4_b.txt"
