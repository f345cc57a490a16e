' word statistics with MID, INSTR, UCASE, LCASE and SELECT CASE
function countVowels(byref s as string) as integer
  dim n as integer = 0
  for i as integer = 1 to len(s)
    select case lcase(mid(s, i, 1))
    case "a", "e", "i", "o", "u"
      n += 1
    end select
  next
  return n
end function

function capitalise(byref w as string) as string
  if len(w) = 0 then return ""
  return ucase(left(w, 1)) & lcase(mid(w, 2))
end function

function classify(byval ch as string) as string
  select case asc(ch)
  case asc("0") to asc("9")
    return "digit"
  case asc("A") to asc("Z"), asc("a") to asc("z")
    return "letter"
  case 32
    return "space"
  case else
    return "other"
  end select
end function

dim text as string = "the quick brown FOX jumps over 2 lazy dogs!"
dim words(1 to 20) as string
dim nw as integer = 0
dim start as integer = 1
do
  dim p as integer = instr(start, text, " ")
  if p = 0 then
    nw += 1
    words(nw) = mid(text, start)
    exit do
  end if
  nw += 1
  words(nw) = mid(text, start, p - start)
  start = p + 1
loop

print "words:"; nw
dim result as string
for i as integer = 1 to nw
  if i > 1 then result &= " "
  result &= capitalise(words(i))
next
print result
print "vowels:"; countVowels(text)

dim counts(0 to 3) as integer
for i as integer = 1 to len(text)
  select case classify(mid(text, i, 1))
  case "digit" : counts(0) += 1
  case "letter" : counts(1) += 1
  case "space" : counts(2) += 1
  case else : counts(3) += 1
  end select
next
print counts(0), counts(1), counts(2), counts(3)

dim longest as string
for i as integer = 1 to nw
  if len(words(i)) > len(longest) then longest = words(i)
next
print "longest: "; longest; " ("; len(longest); ")"
print instr(text, "FOX"), instr(text, "fox"), instr(lcase(text), "fox")
print "reversed: ";
for i as integer = nw to 1 step -1
  print words(i); " ";
next
print
print ltrim("   pad"); "|"; rtrim("pad   "); "|"; trim("  both  "); "|"
print string(3, "ab"); space(2); "x"; right("abcdef", 3)
