' SCREEN 13: DRAW's macro language, DRAW STRING, the palette (also through the
' classic ports), VIEW with WINDOW and PMAP
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screen 13

' Moves, turns, scaling, N (return) and B (no line), then PAINT inside a box.
draw "BM10,10 C4 R10 D5 S8 L5 TA90 U5 TA0 S4 NU3 E4"
print #9, point(15, 10); point(20, 12); point(15, 15); point(5, 15); point(0, 13); point(2, 13); point(0, 11)
print #9, point(0); point(1)
draw "BM30,30 C4 R10 D10 L10 U10 BM35,35 P14,4"
print #9, point(35, 35); point(40, 40); point(45, 45)

' The 8x8 font: the letter A drawn with colour 15.
draw string (0, 50), "A", 15
for y as integer = 50 to 57
  dim as string row
  for x as integer = 0 to 7
    row &= iif(point(x, y) = 15, "#", ".")
  next
  print #9, row
next

' PALETTE in the classic form and in the red, green, blue form, and the DAC ports.
dim as long c, r, g, b
palette 1, &h3F
palette get 1, c
print #9, c
palette 2, 255, 128, 0
palette get 2, r, g, b
print #9, r; g; b
out &h3C8, 3: out &h3C9, 0: out &h3C9, 63: out &h3C9, 0
palette get 3, c
print #9, c
out &h3C7, 3
print #9, inp(&h3C9); inp(&h3C9); inp(&h3C9)
pset (0, 0), 1
print #9, point(0, 0)
palette
palette get 1, c
print #9, c

' A viewport with logical coordinates; y grows upwards without SCREEN.
view (10, 10)-(109, 59)
window (0, 0)-(99, 49)
print #9, pmap(0, 0); pmap(99, 0); pmap(0, 1); pmap(49, 1); pmap(49, 3); pmap(99, 2)
pset (0, 0), 5
pset (-5, 0), 6
print #9, point(0, 0)
window
view
print #9, point(10, 59); point(5, 59)
view (200, 100)-(209, 109), 7, 12
print #9, point(5, 5); point(-1, 5); point(-2, 5)
view
print #9, point(205, 105); point(199, 105); point(198, 105)

' PALETTE GET into 64-bit variables and arrays.
dim as longint wide, table(255)
palette 4, &h2A
palette get 4, wide
palette get using table
print #9, wide; table(4); table(15)

' An 8-bit BMP file keeps the page and its palette.
dim as any ptr screenPage
palette 9, 1, 2, 3
pset (300, 190), 9
bsave "p8.bmp", screenPage
palette 9, 0, 0, 0
cls
print #9, point(300, 190);
bload "p8.bmp"
palette get 9, r, g, b
print #9, point(300, 190); r; g; b
kill "p8.bmp"

' PAINT with a tile: rows of eight pixels, repeated across the area.
line (100, 100)-(109, 109), 15, b
paint (105, 105), chr(1, 1, 1, 1, 2, 2, 2, 2) & chr(3, 3, 3, 3, 3, 3, 3, 3), 15
print #9, point(104, 104); point(108, 104); point(104, 105); point(101, 101); point(100, 100)

' X runs the commands of another string, named by its address.
dim as string square = "C9 R4 D4 L4 U4"
#ifdef __ZQ_64BIT__
draw "BM200,10 X" & mklongint(cast(longint, @square)) & " BM210,10 X" & mklongint(cast(longint, @square))
#else
draw "BM200,10 X" & mkl(cast(long, @square)) & " BM210,10 X" & mkl(cast(long, @square))
#endif
print #9, point(202, 10); point(204, 12); point(202, 14); point(212, 14); point(202, 12)
