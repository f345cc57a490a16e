' Binary and random-access files: records, positions, whole arrays.
type Rec field = 1
  id as long
  v as double
  tag as string * 4
end type

dim r as Rec, q as Rec
r.id = 7 : r.v = 2.5 : r.tag = "abc"
open "bin.tmp" for binary as #1
put #1, , r
print lof(1), seek(1)
dim n as long = 12345
put #1, , n
print lof(1), seek(1)

seek #1, 1
get #1, , q
print q.id, q.v, "[" & q.tag & "]"
dim m as long
get #1, , m
print m, eof(1)

' A position of its own, then the whole array back.
dim a(1 to 3) as short = {1, -2, 300}
dim b(1 to 3) as short
put #1, 41, a()
get #1, 41, b()
print b(1); b(2); b(3), lof(1)

' Several elements from the first one, and the bytes actually read.
dim w(0 to 3) as long = {10, 20, 30, 40}
dim z(0 to 3) as long
dim got as uinteger
put #1, 101, w(0), 4
get #1, 101, z(0), 4
print z(0); z(1); z(2); z(3)
get #1, 109, z(0), 4, got
print got, z(0); z(1)

' A string is read at its own length.
dim s as string = space(3)
get #1, 13, s
print "[" & s & "]"
close #1

' Records by number in a random-access file.
open "rnd.tmp" for random as #2 len = 8
dim x as longint
for i as long = 1 to 3
  x = i * 111
  put #2, i, x
next
get #2, 2, x
print x, lof(2), loc(2)
close #2
kill "bin.tmp"
kill "rnd.tmp"
