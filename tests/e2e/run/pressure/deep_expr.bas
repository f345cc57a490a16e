' Right-nested expressions keep every left operand live while the right
' side is computed: more temporaries than registers, with division,
' remainders and conversions to floating point at the deepest level.
function twice(byval x as longint) as longint
  return x * 2
end function

dim as longint a(1 to 20)
dim as long i
for i = 1 to 20
  a(i) = i * 3 + 1
next

dim as longint r
r = a(1) + (a(2) * (a(3) - (a(4) + (a(5) * (a(6) - (a(7) + (a(8) * (a(9) - (a(10) + (a(11) * _
    (a(12) - (a(13) + (a(14) * (a(15) - (a(16) + (a(17) * (a(18) \ (a(19) mod 7 + 1) - _
    a(20))))))))))))))))))
print r

dim as double d
d = a(1) / 2 + (a(2) * (a(3) - (a(4) + (a(5) * (a(6) - (a(7) + (a(8) * (a(9) - (a(10) + (a(11) _
    / 4 * (a(12) - (a(13) + (a(14) * (a(15) - (a(16) + (a(17) * (cdbl(a(18) \ 5) - _
    csng(a(19)) / 8 + (a(20) shl 2))))))))))))))))))
print d

' A call at the bottom: every register that a call clobbers is saved around it.
r = a(1) + (a(2) * (a(3) - (a(4) + (a(5) * (a(6) - (a(7) + (a(8) * (a(9) - (a(10) + (a(11) * _
    (a(12) - (a(13) + (a(14) * (twice(a(15) - twice(a(16)))))))))))))))))
print r
