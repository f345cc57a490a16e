' Far-off coordinates, huge sizes and odd arguments are clipped or refused
' (error 1), never written outside the page
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screenres 16, 16, 8
dim as long e
line (-1e9, -1e9)-(1e9, 1e9), 3
print #9, point(0, 0); point(15, 15); point(15, 0)
line (1e9, 0)-(2e9, 0), 4
circle (8, 8), 1e12, 5
circle (8, 8), -3, 6
circle (8, 8), 3, 7, 0, 99
e = err
print #9, "arc beyond 2*pi"; e
draw "BM8,8 S255 R99999999 U99999999 TA45 L99999999"
print #9, point(8, 8)
draw "Q"
e = err
print #9, "unknown draw command"; e
paint (100, 100), 9
pset (-1, -1), 10
print #9, point(-1, -1); point(16, 0)
dim as any ptr huge = imagecreate(100000, 100000)
e = err
print #9, huge = 0; e
dim as any ptr img = imagecreate(4, 4, 11)
put (-2, -2), img, pset
put (14, 14), img, pset
put (1e9, 1e9), img, pset
put (0, 0), img, (-5, -5)-step(1e9, 1e9), pset
print #9, point(0, 0); point(1, 1); point(15, 15); point(2, 2)
get (-1, 0)-(2, 2), img
e = err
print #9, "get outside"; e
get (0, 0)-(1e9, 1), img
e = err
print #9, "get too far"; e
view (100, 100)-(200, 200)
e = err
print #9, "view off the page"; e
window (1, 1)-(1, 5)
e = err
print #9, "empty window"; e
palette 300, 1
e = err
print #9, "palette index"; e
screenres 0, 10
e = err
print #9, "no size"; e
screenres 10, 10, 12
e = err
print #9, "depth 12"; e
imagedestroy img
