' Appending the text of integers to a string: every integer type at its
' limits, unsigned values and enums, the string itself read by the
' number, empty and growing strings; each checked against a copy built
' through a separate text.
enum colour
  red = -2, green = 7
end enum

dim shared bad as integer
sub check(byval what as string, byref got as string, byref expected as string)
  if got <> expected then
    print what; " differs: "; got; " <> "; expected
    bad += 1
  end if
end sub

dim t as string, ref as string, piece as string
dim b as byte = -128, ub as ubyte = 255
dim sh as short = -32768, us as ushort = 65535
dim l as long = -2147483648, ul as ulong = 4294967295
dim li as longint = -9223372036854775807 - 1, uli as ulongint = 18446744073709551615ull
dim i as integer = -1, ui as uinteger = 0
dim c as colour = red
t &= str(b): t &= str(ub): t &= str(sh): t &= str(us)
t &= str(l): t &= str(ul): t &= str(li): t &= str(uli)
t &= str(i): t &= str(ui): t &= str(c): t &= str(green)
ref = str(b) & str(ub) & str(sh) & str(us) & str(l) & str(ul) & str(li) & str(uli) & _
      str(i) & str(ui) & str(c) & str(green)
check "limits", t, ref
print t

' The length of the string itself, read before the digits go in.
dim s as string
for k as integer = 1 to 30
  s &= str(len(s))
next
dim r as string
for k as integer = 1 to 30
  piece = str(len(r))
  r = r & piece
next
check "self", s, r
print s

' Many appends past the buffer's steps.
dim big as string, bigRef as string
for k as long = -500 to 500 step 7
  big &= str(k * 1000003)
  piece = str(k * 1000003)
  bigRef = bigRef & piece
next
check "big", big, bigRef
print len(big)
print "bad"; bad
