' Bytes, shorts, booleans and 64-bit integers held in registers while many
' values are live at once: results wrap to their size, booleans stay 0 or
' 1, pairs survive calls and spills, and 64-bit compares decide on the
' high dword before the low one.
function twice(byval x as longint) as longint
  return x + x
end function

function bump(byval b as byte) as byte
  return b + 1
end function

dim as byte b1 = 100, b2 = -7, b3
dim as ubyte u1 = 250, u2 = 9
dim as short s1 = 30000, s2 = -1234
dim as ushort w1 = 65000
dim as boolean f1, f2 = true
dim as longint l1 = 4294967295, l2 = -4294967296, l3 = 123456789012345
dim as ulongint q1 = &hFFFFFFFF00000001ull, q2 = 3
dim as long i, k

for i = 1 to 3
  ' Sums that wrap in the small types, read again as wider values.
  b3 = b1 + b2 * i + u1
  u2 = u1 + u2 * i
  s2 = s1 + s2 * i
  w1 = w1 + i * 300
  f1 = (b3 < u2) xor (s2 > w1) or (b1 = 100)
  print b3; u2; s2; w1; f1; not f1; f2 and f1
  ' Many pairs live at once, through a call.
  dim as longint t1 = l1 + i, t2 = l2 - i, t3 = l3 xor l1, t4 = -l2, t5 = not l3
  dim as longint t6 = twice(t1) + t2
  print t1; t2; t3; t4; t5; t6; t1 + t2 + t3 + t4 + t5 + t6
  ' Compares where only the low dwords, or only the high dwords, differ.
  print t1 > l1; t2 < l2; l1 = 4294967295; l2 <> t2; q1 > q2; q1 < q2; (q1 and &hFFFFFFFFull) <= q2
  print l3 shl 3; l3 shr 7; l3 shl 35; l2 shr 40; q1 shr 33; q1 shl 1
  ' Bytes and shorts mixed with pairs and a call in the middle.
  dim as short sh = b3 * 2 + s2
  dim as byte nb = bump(b3) + bump(b2)
  dim as longint mix = sh + nb + t6 + u2 + w1
  if mix > t6 andalso nb <> 0 then print "more"; else print "less";
  print sh; nb; mix; cbyte(mix); cshort(mix); cbool(mix)
  k = 0
  for j as long = 0 to 40 step 7
    dim as byte bj = j * 9
    dim as longint lj = clngint(j) shl 31
    if lj >= l1 then k += 1
    if bj < 0 then k += 100
    print bj; lj;
  next
  print k
next
