' In the dialects other than the default one IMAGECREATE and GET make the
' classic buffer: a word of width * 8 + bytes per pixel, a word of height,
' then unpadded rows
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screenres 16, 16, 32
dim as any ptr img = imagecreate(3, 2, &hFF102030)
dim as integer w, h, bypp, pitch
imageinfo img, w, h, bypp, pitch
print #9, w; h; bypp; pitch
dim as ushort ptr words = img
print #9, words[0]; words[1]
line (0, 0)-(4, 0), &hFF405060
get (0, 0)-(4, 0), img
imageinfo img, w, h, bypp, pitch
print #9, w; h; bypp; pitch; words[0]
put (5, 5), img, pset
print #9, hex(point(9, 5))
