' SELECT CASE on wide texts that are no plain variable: each is held as a
' copy of its own, and the temporaries of every CASE value are released on
' the path that leaves its test, matched or not.
function up(byref s as string) as string
  return ucase(s) + "!"
end function
function named() as wstring ptr
  static t as wstring * 8 = "two"
  return @t
end function

dim w as wstring * 10 = "hex"
dim pw as wstring ptr = @w
dim wa(1) as wstring * 5
wa(1) = "one"
dim i as integer = 1

select case wstr("hex")
case "oct": print "oct"
case "hex": print "literal hex"
case else: print "no match"
end select
select case *pw
case "hex": print "through a pointer"
case else: print "no match"
end select
select case wa(i)
case "zero", "one": print "element one"
case else: print "no match"
end select
select case *named()
case "a" to "s": print "range"
case is > "s": print "result above s"
case else: print "no match"
end select
select case lcase(wstr("HEX"))
case "hex": print "lower hex"
case else: print "no match"
end select

' Call temporaries in the values of later items and ranges.
for i = 1 to 3
  select case wstr(up("hex")) + wstr(i)
  case up("a"), up("b") to up("c") + "1", up(w) + "2": print i; " matched"
  case else: print i; " not matched"
  end select
  select case left(w, i)
  case "h": print "h"
  case is < lcase(up("hex")): print "below"
  case else: print "else"
  end select
next

' EXIT SELECT and a loop of failing tests.
dim n as integer
for i = 1 to 1000
  select case w + wstr(i mod 3)
  case "hex1": n += 1
  case "hex2": exit select
  case "hex0": n += 100
  end select
next
print n
