' Values live across a conditional branch while the path that falls through
' spills and reuses registers: short-circuit operators and IIF deep inside
' expressions, and conditions that call procedures.
function big(byval x as long) as long
  return x * 1000
end function

dim as long v(1 to 16), i, n, r
for i = 1 to 16
  v(i) = i
next

for n = 0 to 3
  r = v(1) + (v(2) * (v(3) + (v(4) * (v(5) + (v(6) * (v(7) + (v(8) * (v(9) + (v(10) * (v(11) + _
    (v(12) * (v(13) + (v(14) * ((n > 1) andalso (v(15) + (v(16) * (v(1) + (v(2) * (v(3) + _
    v(4) * v(5) * v(6) * v(7) * (v(8) + v(9)))))) > 5)))))))))))))))
  print r;
  r = v(16) - (v(15) - (v(14) - (v(13) - (v(12) - (v(11) - (v(10) - (v(9) - (iif(n and 1, v(1) * _
    (v(2) + (v(3) * (v(4) + (v(5) * (v(6) + (v(7) * (v(8) + big(n)))))))), -7)))))))))
  print r;
  r = v(1) + (v(2) * (v(3) + (v(4) * (v(5) + ((n = 2) orelse (big(n) + v(6) * (v(7) + (v(8) * _
    (v(9) + (v(10) * (v(11) + v(12) * (v(13) + v(14))))))) = 3000))))))
  print r
next
