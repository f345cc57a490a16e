' DRAW STRING with the 8x16 font of a 400-line screen and with a font image:
' a header row (version, first and last character, widths), then the glyphs
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screenres 640, 400, 32
draw string (0, 0), "T", &hFFFFFF
for y as integer = 0 to 3
  dim as string row
  for x as integer = 0 to 7
    row &= iif(point(x, y) = &hFFFFFF, "#", ".")
  next
  print #9, row
next

' Glyph A is two red columns, glyph B three columns with one green pixel.
dim as any ptr font = imagecreate(5, 3)
pset font, (0, 0), &h02424100
pset font, (1, 0), &h00000003
line font, (0, 1)-(1, 2), &hFFFF0000, bf
pset font, (2, 1), &hFF00FF00
line (0, 10)-(9, 11), &hFF000080, bf
draw string (0, 10), "AB", , font
print #9, hex(point(0, 10)); " "; hex(point(1, 11)); " "; hex(point(2, 10)); " "; hex(point(3, 10)); " "; hex(point(2, 11))
draw string (0, 10), "B", , font, pset
print #9, hex(point(0, 10)); " "; hex(point(1, 10))
imagedestroy font
