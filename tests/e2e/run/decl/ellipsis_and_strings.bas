' Ellipsis bounds sized by their brace lists, wide and zero-terminated strings
' with lengths, string arrays padded with empty strings, static local arrays.
dim a(1 to ...) as integer = {5, 6, 7}
print ubound(a); a(3)
dim b(...) as double = {1.5, 2.5}
print lbound(b); ubound(b); b(1)
dim m(1 to 2, ...) as integer = {{1, 2, 3}, {4, 5, 6}}
print ubound(m, 2); m(2, 2)
dim w as wstring * 8 = "wide"
print w; len(w)
dim z as zstring * 10 = "zed"
dim s(2) as string = {"p", "q"}
print s(0); s(1); "|"; s(2); "|"
dim x as integer = any
dim cp as const zstring ptr
sub f()
  static t(1) as integer = {10, 20}
  t(0) += 1
  print t(0); t(1)
end sub
f(): f()
