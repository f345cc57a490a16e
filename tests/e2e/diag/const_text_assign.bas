dim z as const zstring * 8 = "zz"
z = "q"
dim w as const wstring * 8 = "ww"
w = "q"
dim s as const string = "ss"
s = "q"
print z; w; s
