' DATA, READ and RESTORE: numbers, strings, labels, tables chained in order
dim a as integer, b as double, s as string, z as zstring * 8, f as string * 4
read a, b, s
print a; b; s
first:
data 1, -2.5, "hello"
data 7, "zed", "fix", 255, 1 + 2 * 3
read a, z, f
print a; z; "["; f; "]"
dim u as ubyte, k as long
read u, k
print u; k
restore first
read a
print "again"; a
restore
read a, b
print a; b
restore later
read s, a
print s; a
sub fill()
  data "in a sub", 99
end sub
later:
data "after", 5
dim t as string, n as integer
restore
for i as integer = 1 to 8
  read t
next
read t, n
print t; n
read t, n
print t; n
read t
print "past the end ["; t; "]"
