' A loop that updates ten variables from each other on every pass.
dim as long a, b, c, d, e, f, g, h, p, q, i
a = 1 : b = 2 : c = 3 : d = 4 : e = 5 : f = 6 : g = 7 : h = 8 : p = 9 : q = 10
for i = 1 to 1000
  a = (a + b * 3) mod 10007
  b = (b + c - d) mod 10009
  c = (c * 7 + e) mod 10037
  d = (d + f * g) mod 10039
  e = (e xor h) + (p and 255)
  f = (f + q) mod 9973
  g = (g * 3 + a) mod 9967
  h = (h + b + c) mod 9949
  p = (p * 5 + d) mod 9941
  q = (q + e + f + g + h) mod 9931
next
print a; b; c; d; e; f; g; h; p; q

dim as double x, y, z, w, s
x = 0.5 : y = 1.5 : z = 2.5 : w = 3.5
for i = 1 to 100
  s = (x * y + z * w) * 0.01
  x = y / (1 + s * s)
  y = z * 0.5 - x * 0.25 + 1
  z = w * 0.5 + y * 0.125
  w = s * 0.5 + 1 - x * 0.1
next
print clng(x * 1000000); clng(y * 1000000); clng(z * 1000000); clng(w * 1000000)
