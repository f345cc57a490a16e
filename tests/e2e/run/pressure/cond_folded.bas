' A condition whose operation folds away after the branch on it was built
' (x OR 0, x XOR 0, x OR -1) still decides the branch on its value.
dim shared g3 as uinteger = 299
dim shared arr(3) as long
dim shared b as long = 0
dim shared t as long = 3
dim shared ub as ubyte = 200
dim shared s as single = 2.5
function seven() as long
  return 7
end function
if 0 then
elseif (0 < abs(csng(g3))) or (0 <= clngint(0)) then
  print "yes"
end if
arr(1) = 5
print iif(arr(t - 2) or 0, "a1", "-"); iif(arr(t - 3) or 0, "a0", "-")
if b or 0 then print "b"; else print "-";
if t or 0 then print "t"; else print "-";
if (b xor 0) then print "x"; else print "-";
if ub or 0 then print "u"; else print "-";
if clng(s) or 0 then print "s"; else print "-";
if seven() or 0 then print "f"; else print "-";
if (b + 1) or -1 then print "m" else print "-"
sub local_case(byval n as long)
  dim as short k = n
  dim i as long
  for i = 0 to 2
    if (k - i) or 0 then print i; else print " z";
    if (k > i) or (0 <= clng(0)) then print "+"; else print "?";
  next
  print
end sub
local_case(1)
