' Scalar locals next to locals whose address is taken late in the procedure
' (a pointer, a BYREF argument, SWAP, a DIM that clears them): each keeps
' what was written to it. One-byte appends and copies read parameters in
' and out of range, and grow the target past its room.
sub bump(byref v as long)
  v += 1
end sub

function late(byval n as long) as long
  dim a as long, b as long, c as long
  dim q as long ptr
  for i as long = 1 to n
    a += i
    b += a
  next
  dim p as long ptr = @c
  *p = a + b
  bump(a)
  swap b, c
  q = @b
  *q += 1
  return a * 1000000 + b * 1000 + c
end function

function pick(s as string, byval first as long, byval count as long) as string
  dim t as string, c as string
  for p as long = first to first + count - 1
    t &= mid(s, p, 1)
    c = mid(s, p, 1)
    t &= c
  next
  return t
end function

function pickByval(byval s as string, byval first as long) as string
  dim t as string
  dim k as long
  for p as long = first to len(s) + 1
    t &= mid(s, p, 1)
    k += 1
  next
  return t & str(k)
end function

print late(5); late(0)
print pick("abcdef", 0, 8)
print len(pick(string(300, "x") & "yz", 299, 4)); len(pick(string(1000, "q"), 1, 1000))
print pickByval("hello", -1); " "; pickByval("", 1)
dim r as string = pick("ab", 1, 2)
print r; len(r)
