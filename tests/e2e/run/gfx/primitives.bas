' Lines, boxes, circles and PAINT on a 32-bit page, read back with POINT
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screenres 64, 48, 32

' A line from far outside to far outside is cut at the page's edges.
line (-1000, 5)-(1000, 5), &hFF0000
print #9, hex(point(0, 5)); " "; hex(point(63, 5)); " "; hex(point(64, 5)); " "; hex(point(10, 6))

' A style draws its set bits from the first point on.
line (0, 10)-(15, 10), &hFFFFFF, , &hF0F0
dim as string bits
for x as integer = 0 to 15
  bits &= iif(point(x, 10) = &hFFFFFF, "1", "0")
next
print #9, bits

' A filled box covers its corners and nothing beside them; a box only its edges.
line (20, 20)-(29, 24), &h00FF00, bf
dim as integer count
for y as integer = 18 to 26
  for x as integer = 18 to 31
    if point(x, y) = &h00FF00 then count += 1
  next
next
print #9, count
line (0, 30)-(9, 39), &h0000FF, b
print #9, hex(point(5, 30)); " "; hex(point(5, 35)); " "; hex(point(0, 35)); " "; hex(point(9, 39))

' A circle's four extremes; an arc with aspect 0.5 from east to north.
circle (32, 24), 10, &hFFFF00
print #9, hex(point(42, 24)); " "; hex(point(22, 24)); " "; hex(point(32, 14)); " "; hex(point(32, 34)); " "; hex(point(32, 24))
circle (20, 40), 10, &h00FFFF, 0, 3.14159 / 2, 0.5
print #9, hex(point(30, 40)); " "; hex(point(20, 35)); " "; hex(point(10, 40)); " "; hex(point(20, 45))

' PAINT fills a closed box up to its border and nothing outside it.
line (40, 0)-(50, 8), &hFFFFFF, b
paint (45, 4), &hFF00FF, &hFFFFFF
print #9, hex(point(45, 4)); " "; hex(point(41, 1)); " "; hex(point(50, 4)); " "; hex(point(52, 4))

' Through a gap in the border the paint leaks out into the whole image.
dim as any ptr img = imagecreate(20, 10, 0, 32)
line img, (2, 2)-(10, 8), &hFFFFFF, b
pset img, (2, 5), 0
paint img, (6, 5), &h123456, &hFFFFFF
print #9, hex(point(6, 5, img)); " "; hex(point(15, 5, img)); " "; hex(point(0, 0, img)); " "; hex(point(10, 5, img))
imagedestroy img
