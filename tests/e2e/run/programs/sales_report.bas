' a sales report: DATA tables, string padding, number formatting,
' STATIC counters, optional and overloaded procedures, string sorting
type Sale
  region as string
  units as integer
  price as single
end type

function pad(byref s as string, byval w as integer, byval right_ as boolean = false) as string
  if len(s) >= w then return left(s, w)
  if right_ then return space(w - len(s)) & s
  return s & space(w - len(s))
end function

function fmt overload (byval v as integer) as string
  return pad(str(v), 6, true)
end function

function fmt overload (byval v as double) as string
  dim cents as longint = clngint(v * 100)
  return pad(str(cents \ 100) & "." & right("0" & (cents mod 100), 2), 9, true)
end function

function nextId() as integer
  static id as integer = 100
  id += 1
  return id
end function

sub bump(byref total as double, byval amount as double)
  total += amount
end sub

dim sales(1 to 6) as Sale
for i as integer = 1 to 6
  read sales(i).region, sales(i).units, sales(i).price
next
data "north", 12, 2.5, "south", 3, 10, "east", 40, 0.75
data "west", 7, 4.25, "north", 5, 2.5, "east", 1, 100

' bubble sort by region, then by units descending
dim swapped as boolean
do
  swapped = false
  for i as integer = 1 to 5
    dim a as Sale ptr = @sales(i), b as Sale ptr = @sales(i + 1)
    if a->region > b->region orelse (a->region = b->region andalso a->units < b->units) then
      swap sales(i), sales(i + 1)
      swapped = true
    end if
  next
loop while swapped

dim grand as double
print pad("id", 4); pad("region", 8); pad("units", 6, true); pad("amount", 9, true)
print string(27, "-")
for i as integer = 1 to 6
  with sales(i)
    dim amount as double = .units * .price
    bump(grand, amount)
    print pad(str(nextId()), 4); pad(.region, 8); fmt(.units); fmt(amount)
  end with
next
print string(27, "=")
print pad("total", 18); fmt(grand)
print "hex "; hex(255); " oct "; oct(8); " bin "; bin(5); " mod"; 17 mod 5; " div"; 17 \ 5
dim csv as string
for i as integer = 1 to 6
  csv &= ucase(left(sales(i).region, 1)) & sales(i).units
  if i < 6 then csv &= ";"
next
print csv; " last ; at"; instrrev(csv, ";")
print val("3.5e1") + 1, int(-2.5), fix(-2.5), cint(2.5), cint(3.5), abs(-4) ^ 2
