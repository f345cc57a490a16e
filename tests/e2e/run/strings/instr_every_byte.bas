' INSTR(literal, v) of a one-byte v for every byte code, against the
' runtime's search of the same text: the first position, 0 for a byte not
' in the literal, also for codes past both ends of its range.
function id(byref s as string) as string
  return s
end function

dim bad as integer, found as integer
for code as integer = 0 to 255
  dim v as string = chr(code)
  dim a as integer = instr("aeiou", v)
  dim b as integer = instr(!"\255z\1z\128", v)
  dim c as integer = instr(" ~", v)
  if a <> instr(id("aeiou"), v) or b <> instr(id(!"\255z\1z\128"), v) or c <> instr(id(" ~"), v) then
    print "code"; code; " differs:"; a; b; c
    bad += 1
  end if
  found += a + b + c
next
print found; bad
