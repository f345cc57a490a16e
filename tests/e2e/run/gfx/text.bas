' Text on a graphics screen without a window: PRINT draws at the text cursor
' in the built-in font and the current colours (and the console still gets
' the text), with LOCATE, CSRLIN, POS, VIEW PRINT, scrolling, CLS and INPUT's
' echo. The checks read the page back and report on the console device.
open cons for output as #9
screen 13

' Whether the 8x8 cell at a text row and column shows a character, drawn in
' colour fg on bg: each pixel is one of the two, the glyph's where the font has ink.
dim shared glyph as any ptr
glyph = imagecreate(8, 8, 0)
function cellIs(byval row as integer, byval col as integer, byref ch as string, byval fg as integer, byval bg as integer) as integer
  line glyph, (0, 0)-(7, 7), 0, bf
  draw string glyph, (0, 0), ch, 15
  for y as integer = 0 to 7
    for x as integer = 0 to 7
      dim as integer want = iif(point(x, y, glyph) = 15, fg, bg)
      if point((col - 1) * 8 + x, (row - 1) * 8 + y) <> want then return 0
    next
  next
  return -1
end function

print "Hi";
dim as integer r = csrlin, c = pos
print #9, "first: "; cellIs(1, 1, "H", 15, 0); cellIs(1, 2, "i", 15, 0); r; c
color 4, 1
locate 10, 5
print "C";
r = csrlin: c = pos
print #9, "locate: "; cellIs(10, 5, "C", 4, 1); r; c; point(31, 72); point(40, 72)
color 15, 0

' VIEW PRINT keeps text, and its scrolling, to rows 20 and 21.
line (0, 180)-(7, 187), 2, bf
view print 20 to 21
print "a"
print "b"
print "c";
print #9, "view: "; cellIs(20, 1, "b", 15, 0); cellIs(21, 1, "c", 15, 0); csrlin; point(0, 180)
view print

' Wrapping at the right edge of the 40 columns, then INPUT's prompt and echo.
locate 5, 39
print "xyz"
print #9, "wrap: "; cellIs(5, 39, "x", 15, 0); cellIs(5, 40, "y", 15, 0); cellIs(6, 1, "z", 15, 0); csrlin
dim n as string
locate 8, 1
input "name"; n
print #9, "input: "; n; cellIs(8, 1, "n", 15, 0); cellIs(8, 7, "b", 15, 0); cellIs(8, 9, "b", 15, 0); csrlin

cls
print #9, "cls: "; csrlin; pos; point(32, 72)
imagedestroy glyph
