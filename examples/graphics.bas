' Graphics: draws a small scene in SCREEN 13 (320x200, 256 colours) and saves
' it as a BMP picture. With a display it opens a window and waits for a key;
' without one (a terminal, a test) it draws off-screen and says what it drew.
SCREEN 13

' Sky, ground and a sun.
LINE (0, 0)-(319, 139), 1, BF
LINE (0, 140)-(319, 199), 2, BF
CIRCLE (260, 40), 20, 14
PAINT (260, 40), 14, 14

' A house: walls, a roof drawn with DRAW, a door and a window.
LINE (60, 90)-(140, 140), 7, BF
DRAW "BM60,90 C4 E40 F40 L80"
PAINT (100, 80), 4, 4
LINE (90, 110)-(110, 140), 6, BF
LINE (120, 100)-(132, 112), 11, BF

' The colours at a few places, read back from the screen.
PRINT "sky"; POINT(10, 10); " ground"; POINT(10, 190); " sun"; POINT(260, 40);
PRINT " roof"; POINT(100, 80); " door"; POINT(100, 130)

BSAVE "scene.bmp", 0
OPEN "scene.bmp" FOR BINARY AS #1
PRINT "scene.bmp:"; LOF(1); " bytes"
CLOSE #1
KILL "scene.bmp"

IF ENVIRON("DISPLAY") <> "" THEN SLEEP
