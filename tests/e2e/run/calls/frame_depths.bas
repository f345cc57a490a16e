' Locals and parameters read and written between argument pushes, calls
' whose callee removes its arguments (STDCALL, PASCAL, through pointers),
' branches inside an argument list, byval records, 64-bit division
' helpers and arrays with negative bounds, in procedures and at module
' level.
type Pair : a as long : b as double : end type

function addStd stdcall (byval x as long, byval y as long) as long
  dim t as long = x * 3
  return t + y
end function
function subPas pascal (byval x as long, byval y as long) as long
  return x - y
end function
function mix cdecl (byval x as long, byval y as double, byval z as long) as double
  return x + y * 2 + z
end function
function pairStd stdcall (byval p as Pair, byval k as long) as Pair
  dim r as Pair
  r.a = p.a + k
  r.b = p.b * k
  return r
end function
function divs (byval a as longint, byval b as longint) as longint
  dim q as longint = a \ b
  return q + a mod b
end function

sub straight (byval n as long)
  dim a as long = addStd(n, 2)
  dim b as long = subPas(a, n) + addStd(a, subPas(n, 1))
  dim p as Pair
  p.a = b : p.b = 0.25
  p = pairStd(p, a)
  print "straight"; a; b; p.a; p.b
end sub

sub inProc (byval n as long)
  dim w(-3 to -1) as long
  dim acc as long, d as double = 0.5
  dim f as function stdcall (byval as long, byval as long) as long = @addStd
  for i as long = 1 to n
    acc += addStd(i, acc) - subPas(acc, iif(i > 2, i, -i))
    acc += f(i, addStd(i, 1))
    d = mix(i, d, iif(acc > 100 andalso i < 4, 1, 2))
    w(-1 - (i mod 3)) += acc
  next
  print "proc"; acc; d; w(-3); w(-2); w(-1)
end sub

dim total as long, dd as double = 1.25
dim v(-5 to -2) as long
dim p as Pair
p.a = 7 : p.b = 1.5
dim g as function pascal (byval as long, byval as long) as long = @subPas
for i as long = 1 to 6
  total += addStd(total, i) + g(i, total mod 7)
  v(-5 + (i mod 4)) = total - i
  p = pairStd(p, i)
  dd = mix(iif(i mod 2 = 0 orelse total > 50, i, 0), dd, subPas(i, 1)) / 4
  total += divs(clngint(total) * 1000000007, i + 2) mod 1000
next
print "main"; total; dd; p.a; p.b
print v(-5); v(-4); v(-3); v(-2)
inProc(5)
straight(4)
dim k as long
do
  k += 1
  if k = 3 then
    print "k"; k; total mod 11
    end
  end if
loop
