' INSTR(literal, CHR(code)) against the runtime's search of the same text:
' CHR keeps the low byte of any code (negative, past 255, wider than 32
' bits, a float rounded), and the code is computed once.
function id(byref s as string) as string
  return s
end function

dim shared calls as integer
function counted(byval c as integer) as integer
  calls += 1
  return c
end function

dim bad as integer, found as integer
dim codes(0 to 7) as longint = {-27, -256 + 101, 97, 256 + 117, 4294967296 + 111, 0, 255, -1}
for i as integer = 0 to 7
  dim c as longint = codes(i)
  dim a as integer = instr("aeiou", chr(c))
  dim b as integer = instr(!"\255z\1z\229", chr(c))
  if a <> instr(id("aeiou"), chr(c)) or b <> instr(id(!"\255z\1z\229"), chr(c)) then
    print "code"; c; " differs:"; a; b
    bad += 1
  end if
  found += a * 10 + b
  print a; b;
next
print
dim d as double = 110.6
dim s as string = "hello world"
for i as integer = 1 to len(s)
  print instr("lo w", chr(asc(mid(s, i, 1)))); instr("aeiou", chr(counted(asc(s, i))));
next
print
print instr("aeiou", chr(d)); instr("aeiou", chr(asc(s, 40))); calls; found; bad
