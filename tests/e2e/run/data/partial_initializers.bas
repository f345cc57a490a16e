' Static initialisers that give only some elements and fields: the rest is zero,
' in arrays of several dimensions, arrays of records and arrays of strings
type P
  x as short
  name as string * 5
  w as wstring * 3
  v(0 to 2) as byte
end type
dim shared grid(1 to 2, 0 to 2) as long = {{1, 2}, {4}}
dim shared pts(0 to 2) as P = {(1, "ab", "xy", {7, 8}), (2, "cdefg")}
dim shared names(0 to 2) as string * 3 = {"a", "bcd"}
dim shared ws(1 to 2) as wstring * 2 = {"q"}
' The text up to the first NUL: the zero bytes that fill a string stay unprinted
function z(byval p as any ptr) as string
  return *cast(zstring ptr, p)
end function
function wz(byval p as any ptr) as string
  return *cast(wstring ptr, p)
end function
dim i as integer, j as integer
for i = 1 to 2: for j = 0 to 2: print grid(i, j);: next: next: print
for i = 0 to 2
  print pts(i).x; " "; z(@pts(i).name); " "; wz(@pts(i).w); pts(i).v(0); pts(i).v(1); pts(i).v(2)
next
print z(@names(0)); "|"; z(@names(1)); "|"; z(@names(2)); "|"; wz(@ws(1)); "|"; wz(@ws(2)); "|"
