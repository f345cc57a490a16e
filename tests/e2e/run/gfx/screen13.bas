' SCREEN 13: DRAW's macro language, DRAW STRING, the palette (also through the
' classic ports), VIEW with WINDOW and PMAP
screen 13

' Moves, turns, scaling, N (return) and B (no line), then PAINT inside a box.
draw "BM10,10 C4 R10 D5 S8 L5 TA90 U5 TA0 S4 NU3 E4"
print point(15, 10); point(20, 12); point(15, 15); point(5, 15); point(0, 13); point(2, 13); point(0, 11)
print point(0); point(1)
draw "BM30,30 C4 R10 D10 L10 U10 BM35,35 P14,4"
print point(35, 35); point(40, 40); point(45, 45)

' The 8x8 font: the letter A drawn with colour 15.
draw string (0, 50), "A", 15
for y as integer = 50 to 57
  dim as string row
  for x as integer = 0 to 7
    row &= iif(point(x, y) = 15, "#", ".")
  next
  print row
next

' PALETTE in the classic form and in the red, green, blue form, and the DAC ports.
dim as long c, r, g, b
palette 1, &h3F
palette get 1, c
print c
palette 2, 255, 128, 0
palette get 2, r, g, b
print r; g; b
out &h3C8, 3: out &h3C9, 0: out &h3C9, 63: out &h3C9, 0
palette get 3, c
print c
out &h3C7, 3
print inp(&h3C9); inp(&h3C9); inp(&h3C9)
pset (0, 0), 1
print point(0, 0)
palette
palette get 1, c
print c

' A viewport with logical coordinates; y grows upwards without SCREEN.
view (10, 10)-(109, 59)
window (0, 0)-(99, 49)
print pmap(0, 0); pmap(99, 0); pmap(0, 1); pmap(49, 1); pmap(49, 3); pmap(99, 2)
pset (0, 0), 5
pset (-5, 0), 6
print point(0, 0)
window
view
print point(10, 59); point(5, 59)
view (200, 100)-(209, 109), 7, 12
print point(5, 5); point(-1, 5); point(-2, 5)
view
print point(205, 105); point(199, 105); point(198, 105)
