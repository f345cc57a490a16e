' INSTR in a literal (no descriptor for the literal), appends of a variable
' with room and without, and slices copied into a declared or a same-length
' string: each checked against the same operation on a built copy.
function id(byref s as string) as string
  return s
end function

dim shared bad as integer
sub check(byval what as string, byval fast as string, byval slow as string)
  if fast <> slow then
    print what; " differs: ["; fast; "] ["; slow; "]"
    bad += 1
  end if
end sub

function dropCommas(byval s as string) as string
  dim r as string
  for i as integer = 1 to len(s)
    if mid(s, i, 1) <> "," then r = r & mid(s, i, 1)
  next
  return r
end function

function inVowels(byref c as string) as integer
  return instr("aeiouc", c)
end function

sub addTo(byref a as string, byref b as string)
  a &= b
end sub

' INSTR in a literal: variables of one byte, none or several, temporaries,
' slices, CHR and literals as patterns, every kind of start.
dim pats(6) as string = {"a", "u", chr(0), chr(200), "", "io", "aeiouX"}
dim s as string = "xa" & chr(200) & "u"
dim lt as string = "aei" & chr(0) & "ou" & chr(200)
dim big as integer = 111 + 256
for start as integer = -1 to 7
  for k as integer = 0 to 6
    dim p as string = pats(k)
    check "var" & start & k, str(instr(start, !"aei\0ou\200", p)), str(instr(start, lt, p))
    check "temp" & start & k, str(instr(start, "aeiou", p & "")), str(instr(start, id("aeiou"), p))
  next
  for q as integer = 0 to 5
    check "slice" & start & q, str(instr(start, !"xu\200a", mid(s, q, 1))), str(instr(start, id(!"xu\200a"), id(mid(s, q, 1))))
  next
  check "chr" & start, str(instr(start, "aeiou", chr(big))), str(instr(start, id("aeiou"), "o"))
  check "lit" & start, str(instr(start, "aeiou", "u")), str(instr(start, id("aeiou"), id("u")))
  check "empty" & start, str(instr(start, "", "a")), "0"
next
dim wpat as wstring * 10 = "o"
dim zpat as zstring * 10 = "io"
print instr("aeiou", wpat); instr("aeiou", zpat); instr(2, "aeiou", wstr("u")); instr("aeiou", "aeiou")
print instr("aeiou", pats(1)); instr("aeiou", pats(4)); instr(!"a\0b", pats(2)); instr(3, "abcabc", "a")

' INSTR(literal, v) without a start: repeated bytes, NUL and high bytes,
' literals of eight and nine bytes, a BYREF parameter as the pattern.
dim probes(7) as string = {"a", "b", "c", chr(0), chr(200), "", "9", "ca"}
dim nulText as string = chr(0) & chr(200) & "a" & chr(0)
for j as integer = 0 to 7
  dim v as string = probes(j)
  check "abca" & j, str(instr("abca", v)), str(instr(id("abca"), v))
  check "nul" & j, str(instr(!"\0\200a\0", v)), str(instr(nulText, v))
  check "eight" & j, str(instr("12345678", v)), str(instr(id("12345678"), v))
  check "nine" & j, str(instr("123456789", v)), str(instr(id("123456789"), v))
  check "param" & j, str(inVowels(v)), str(instr(id("aeiouc"), v))
next

' Appends of a variable of one to three bytes across the buffer's steps,
' the variable appended to itself, and through two BYREF names of one.
for w as integer = 1 to 3
  dim t as string, built as string
  dim c as string = left("xyz", w)
  for i as integer = 1 to 80
    t &= c
    built = built & c
    check "append" & w & "@" & i, t, built
  next
  dim u as string = "ab"
  for i as integer = 1 to 6
    u &= u
    addTo(u, c)
  next
  print w; len(u); right(u, 4); len(t)
  addTo(c, c)
  print c
next

' Appends of CHR (only the low byte counts) and of literals of one
' character or none, across the buffer's steps, into a string and a field.
type holder
  t as string
end type
dim h as holder
dim a as string, ref as string
for i as integer = 1 to 70
  dim code as integer = 96 + i + 256 * (i mod 3)
  a &= chr(code)
  a &= ","
  a &= ""
  h.t &= chr(code - 256 * (i mod 3))
  ref = ref & chr(code) & ","
  check "chr" & i, a, ref
next
check "field", h.t, dropCommas(ref)
a = ""
a &= chr(0)
a &= chr(-1)
print len(a); asc(a, 1); asc(a, 2); len(h.t)

' Slices into a declared string and into one of the same length, also of
' the string itself.
dim text as string = "pqrstuvwxyz" & string(30, "-") & "end"
for n as integer = 0 to 3
  for p as integer = -1 to len(text) + 1
    dim d as string = mid(text, p, n)
    check "dim" & n & "@" & p, d, id(mid(text, p, n))
    dim e as string = left("abc", n)
    e = mid(text, p, n)
    check "same" & n & "@" & p, e, d
    e = mid(e, 2, 1)
    check "self" & n & "@" & p, e, mid(d, 2, 1)
  next
next
print "bad:"; bad
