' Locals and temporaries that optimised builds may keep in registers, beside
' those that must stay in memory: more busy locals than free registers,
' values live across calls and recursion, a loop made of GOTO, a local
' passed BYREF or through its address, a local array, bytes and shorts,
' and a string built a byte at a time.
sub bump(byref x as long)
  x += 10
end sub

function viaPtr(byval p as long ptr) as long
  *p = *p * 2
  return *p
end function

function depth(byval n as long) as long
  dim as long a = n, b = n * 2, c = n * 3
  if n = 0 then return 0
  dim as long r = depth(n - 1)
  return r + a + b - c + 1
end function

function busy(byval n as long) as longint
  dim as long a, b, c, d, e, f, g, h, i
  dim as longint total
  for i = 1 to n
    a += i: b += a: c += b xor i: d += c and 255
    e += d mod 7: f += e shl 1: g += f \ 3: h += g - a
    total += a + b + c + d + e + f + g + h
  next
  return total
end function

function loopGoto(byval n as long) as long
  dim as long k = 0, s = 0
again:
  if k >= n then goto done
  s += k * k
  k += 1
  goto again
done:
  return s
end function

function refs() as long
  dim as long v = 1, w = 5
  dim as long i
  for i = 1 to 3
    bump v
    w = viaPtr(@w) - i
  next
  return v * 1000 + w
end function

function arr() as long
  dim as long t(1 to 8), i, s
  for i = 1 to 8
    t(i) = i * i
  next
  for i = 8 to 1 step -1
    s = s * 3 + t(i)
  next
  return s
end function

function narrow() as long
  dim as ubyte u = 250
  dim as byte sb = -3
  dim as short sh = 32000
  dim as ushort us = 65530
  dim as long i
  for i = 1 to 10
    u += 1: sb -= 1: sh += 100: us += 1
  next
  return u + sb * 10 + sh + us
end function

function build(s as string) as string
  dim as string t
  dim as long p
  for p = len(s) to 1 step -1
    t &= mid(s, p, 1)
    if asc(s, p) = asc("a") then t &= "!"
  next
  return t
end function

print depth(20); busy(40); loopGoto(100); refs(); arr(); narrow()
print build("banana split")
