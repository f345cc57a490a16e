' inventory kept in a text file and a binary record file, read back and totalled
type Item
  code as long
  qty as short
  price as double
  label as string * 12
end type

dim names(1 to 4) as string = {"bolt", "nut, hex", "washer", "spring"}
dim qtys(1 to 4) as integer = {120, 75, 300, 12}
dim prices(1 to 4) as double = {0.25, 0.1, 0.05, 1.5}

dim f as long = freefile
open "inventory.tmp" for output as #f
for i as integer = 1 to 4
  write #f, names(i), qtys(i), prices(i)
next
print #f, "# end"
close #f

open "inventory.tmp" for input as #f
dim nm as string, q as integer, p as double, count as integer, value as double
while count < 4
  input #f, nm, q, p
  count += 1
  value += q * p
  print count; ": "; nm; " x"; q; " @"; p
wend
dim tailLine as string
line input #f, tailLine
print "tail: "; tailLine; " eof="; eof(f)
close #f
print using "stock value: ###.##"; value

open "items.tmp" for binary as #f
dim it as Item
for i as integer = 1 to 4
  it.code = 1000 + i
  it.qty = qtys(i)
  it.price = prices(i)
  it.label = ucase(names(i))
  put #f, , it
next
print "bytes:"; lof(f)
dim back as Item
get #f, 2 * sizeof(Item) + 1, back
print back.code; back.qty; back.price; " ["; rtrim(back.label); "]"
seek #f, 1
get #f, , back
print back.code; " "; rtrim(back.label); seek(f)
close #f
kill "inventory.tmp"
kill "items.tmp"
print "done"
