' A 16-bit screen with two pages: SCREENSET, SCREENCOPY, STEP, PRESET,
' COLOR's foreground, POINTCOORD and SCREENINFO
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screenres 32, 16, 16, 2
screenset 1, 0
pset (1, 1), &hFF0000
print #9, hex(point(1, 1))
screenset 0, 0
print #9, hex(point(1, 1))
screencopy 1, 0
print #9, hex(point(1, 1))

line (0, 5)-(31, 5), &hFFFF00
pset (5, 5), &h00FF00
pset step (1, 0)
preset step (1, 0)
line step (1, 1)-(10, 6), &h0000FF
print #9, hex(point(5, 5)); " "; hex(point(6, 5)); " "; hex(point(7, 5)); " "; hex(point(8, 6)); " "; hex(point(10, 6)); " "; hex(point(8, 5))
color &h00FFFF
pset (12, 5)
print #9, hex(point(12, 5)); pointcoord(0); pointcoord(1)

dim as integer w, h, depth, bpp, pitch
screeninfo w, h, depth, bpp, pitch
print #9, w; h; depth; bpp; pitch

' Without a window no key is down.
print #9, multikey(1); multikey(57)
