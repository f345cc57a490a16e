' Caesar and run-length coding, palindromes by recursion, pointer walks
' over a ZSTRING and a frequency table in a dynamic array
function caesar(byref s as string, byval shift as integer) as string
  dim r as string = s
  for i as integer = 0 to len(r) - 1
    dim c as integer = r[i]
    select case c
    case asc("a") to asc("z")
      r[i] = asc("a") + (c - asc("a") + shift + 26) mod 26
    case asc("A") to asc("Z")
      r[i] = asc("A") + (c - asc("A") + shift + 26) mod 26
    end select
  next
  return r
end function

function rle(byref s as string) as string
  dim out_ as string, i as integer = 1
  while i <= len(s)
    dim j as integer = i
    while j < len(s) andalso mid(s, j + 1, 1) = mid(s, i, 1)
      j += 1
    wend
    if j > i then out_ &= (j - i + 1)
    out_ &= mid(s, i, 1)
    i = j + 1
  wend
  return out_
end function

function isPal(byref s as string) as boolean
  if len(s) < 2 then return true
  if left(s, 1) <> right(s, 1) then return false
  return isPal(mid(s, 2, len(s) - 2))
end function

function reverseStr(byref s as string) as string
  if len(s) <= 1 then return s
  return reverseStr(mid(s, 2)) & left(s, 1)
end function

dim msg as string = "Hello, World"
dim enc as string = caesar(msg, 3)
print enc; " -> "; caesar(enc, -3)
print rle("aaabccddddde"), rle("xyz"), rle("")
dim cands(0 to 4) as string = {"level", "rotor", "zorquil", "a", "abba"}
for i as integer = 0 to 4
  print cands(i); iif(isPal(cands(i)), " yes", " no"); " "; reverseStr(cands(i))
next

dim z as zstring * 32 = "counting vowels here"
dim p as zstring ptr = @z
dim freq() as integer
redim freq(asc("a") to asc("z"))
while (*p)[0] <> 0
  dim ch as ubyte = (*p)[0]
  if ch >= asc("a") andalso ch <= asc("z") then freq(ch) += 1
  p += 1
wend
dim shown as string
for c as integer = lbound(freq) to ubound(freq)
  if freq(c) > 1 then shown &= chr(c) & "=" & freq(c) & " "
next
print rtrim(shown); " len"; len(z); " size"; sizeof(z)
dim field_ as string = space(8)
lset field_ = "ab"
print "["; field_; "]";
rset field_ = "cd"
print "["; field_; "]"
