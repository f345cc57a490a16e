' INPUT and LINE INPUT from standard input
dim n as integer, d as double, s as string
input "Number"; n
input "Value, name", d, s
print n; d; s
dim l as string
line input l
print "["; l; "]"
line input "> "; l
print "["; l; "]"
dim z as zstring * 6
input z
print "["; z; "]"
dim a as integer, b as integer
input ; a, b
print
print a + b
dim w as wstring * 10
line input w
print len(w)
