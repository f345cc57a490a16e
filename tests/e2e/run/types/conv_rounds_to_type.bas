' A conversion to SINGLE or DOUBLE rounds to the type's precision, also
' where the value is used at once without being stored.
dim l as long = 16777217, s as single = 3
dim q as longint = 9007199254740993
print csng(l) = 16777216; csng(l) = l; csng(l) - 16777216; cdbl(q) = 9007199254740992
dim r as single = s * l
print r = 50331648; r - 50331648; s * l = 50331648
dim d as double = q
print d = 9007199254740992; cdbl(q) - 9007199254740992; d - q
dim t as single = l
print t = csng(l); t - 16777216; csng(l + 0) = 16777216
dim m as long = 2147483647
print csng(m) = 2147483648; csng(m) - 2147483647
