' NEW and DELETE of scalars, records, strings and arrays.
type plain
  a as integer
  b as double
end type

type named
  a as integer
  s as string
end type

dim pi as integer ptr = new integer
print *pi
*pi = 42
print *pi
delete pi

dim pj as integer ptr = new integer(7)
print *pj
delete pj

dim pp as plain ptr = new plain(3, 2.5)
print pp->a; pp->b
delete pp

dim pn as named ptr = new named
pn->s = "rec"
pn->s &= "ord"
print pn->a; " "; pn->s
delete pn

dim n as integer = 4
dim arr as integer ptr = new integer[n]
for i as integer = 0 to n - 1
  arr[i] = i * i
next
print arr[0]; arr[3]
delete[] arr

dim ps as string ptr = new string[2]
ps[1] = "two"
print ps[1]; len(ps[0])
delete[] ps

dim recs as named ptr = new named[3]
recs[2].s = "third"
print recs[0].a; " "; recs[2].s
delete[] recs

' Placement NEW builds in memory the program owns.
dim buffer as integer
dim placed as integer ptr = new(@buffer) integer(77)
print buffer; placed = @buffer

dim nothing as integer ptr
delete nothing
print "end"
