' PUT # and GET # of records, numbers, strings, whole arrays and a bytes-read count
type Rec
  id as long
  score as double
end type
dim r as Rec, q as Rec
r.id = 7 : r.score = 2.5
open "o5.dat" for binary as #1
put #1, , r
dim n as integer = 123456
put #1, , n
dim s as string = "hello"
put #1, 100, s
dim vals(2) as short = {10, 20, 30}
put #1, , vals()
close #1
open "o5.dat" for binary as #1
get #1, , q
dim m as integer
get #1, , m
print q.id; q.score; m
dim t as string = space(5)
get #1, 100, t
print t
dim back(2) as short
get #1, , back()
print back(0); back(1); back(2)
dim got as uinteger
dim big as string = space(10)
get #1, 1, big, , got
print got; lof(1)
close #1
kill "o5.dat"
