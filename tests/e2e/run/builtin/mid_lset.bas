' MID, LSET and RSET statements overwrite strings in place
dim s as string = "abcdef"
mid(s, 2, 2) = "XYZ"
print s
mid(s, 5) = "12345"
print s
mid$(s, 1) = "Q"
print s
dim f as string * 6
lset f = "ab"
print "["; f; "]"
rset f, "cd"
print "["; f; "]"
dim t as string = "12345"
rset t = "xy"
print "["; t; "]"
lset t, "long text"
print "["; t; "]"
type T1
  a as integer
  b as integer
end type
type T2
  c as integer
end type
dim u as T1, v as T2
u.a = 1 : u.b = 2 : v.c = 9
lset u, v
print u.a; u.b
