' A value becomes a boolean by a test against zero: any non-zero value of any
' width is TRUE and compares equal to TRUE.
dim t as boolean = true
dim b as byte = -6
dim ub as ubyte = 128
dim s as short = 256
dim i as integer = -65536
dim l as longint = &h100000000ll
dim f as single = 0.25
dim d as double = -1e-300
dim z as integer = 0
dim p as integer ptr = @i
print cbool(b) = t; cbool(ub) = t; cbool(s) = t; cbool(i) = t; cbool(l) = t
print cbool(f) = t; cbool(d) = t; cbool(z) = t; cbool(p <> 0) = t
dim c as boolean = b
print c = t; c; cint(c)
c = z
print c = t; c; cint(c)
print cbool(b) and t, cbool(s) = cbool(l)
