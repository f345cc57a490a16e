' Images on a 32-bit page: GET and PUT in every mode, IMAGEINFO, bound checks,
' and BSAVE/BLOAD of the page as a BMP file and of an image as memory
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
function checksum() as ulong
  dim as integer w, h, bpp, pitch
  screeninfo w, h, , bpp, pitch
  dim as ubyte ptr p = screenptr
  dim as ulong sum
  for y as integer = 0 to h - 1
    for x as integer = 0 to w * bpp - 1
      sum = (sum * 31 + p[y * pitch + x]) and &hFFFFFF
    next
  next
  return sum
end function

function keepBlue(byval s as ulong, byval d as ulong, byval p as any ptr) as ulong
  return (s and &hFF) or (d and &hFFFF00)
end function

screenres 64, 48, 32
line (0, 0)-(63, 47), &hFF204060, bf
circle (12, 12), 8, &hFFFFFF00, , , , F
line (0, 0)-(30, 20), &hFF00FF00

' GET then PUT with XOR twice gives the page back.
dim as any ptr img = imagecreate(16, 16)
dim as integer w, h, bypp, pitch
imageinfo img, w, h, bypp, pitch
print #9, w; h; bypp; pitch
dim as ulong before = checksum()
get (5, 5)-(20, 20), img
put (30, 10), img, xor
dim as ulong changed = checksum()
put (30, 10), img, xor
print #9, before = checksum(), before <> changed

' TRANS skips the mask colour, PSET copies it.
dim as any ptr spot = imagecreate(4, 1)
pset spot, (1, 0), &hFF112233
line (0, 40)-(3, 41), &hFF0000FF, bf
put (0, 40), spot, trans
put (0, 41), spot, pset
print #9, hex(point(0, 40)); " "; hex(point(1, 40)); " "; hex(point(0, 41)); " "; hex(point(1, 41))

' Blending: per-pixel alpha, a constant alpha, ADD with and without a value.
dim as any ptr one = imagecreate(1, 1, &h80FFFFFF)
pset (40, 40), &hFF000000
put (40, 40), one, alpha
pset (41, 40), &hFF000000
put (41, 40), one, alpha, 64
pset (42, 40), &hFF202020
pset one, (0, 0), &hFF808080
put (42, 40), one, add, 128
pset (43, 40), &hFF202020
put (43, 40), one, add
print #9, hex(point(40, 40) and &hFFFFFF); " "; hex(point(41, 40) and &hFFFFFF); " "; hex(point(42, 40) and &hFFFFFF); " "; hex(point(43, 40) and &hFFFFFF)

' AND, OR, PRESET and a custom blender.
pset one, (0, 0), &hFF00FFFF
for i as integer = 0 to 3
  pset (50 + i, 40), &hFF0F0F0F
next
put (50, 40), one, and
put (51, 40), one, or
put (52, 40), one, preset
put (53, 40), one, custom, @keepBlue
print #9, hex(point(50, 40)); " "; hex(point(51, 40)); " "; hex(point(52, 40)); " "; hex(point(53, 40))

' An area of the source, placed with STEP from the last point.
pset (0, 0), &hFF000000
put step(2, 44), img, (0, 0)-step(1, 1), pset
print #9, hex(point(2, 44)) = hex(point(5, 5)), hex(point(3, 45)) = hex(point(6, 6)), hex(point(4, 44)) = "FF204060"

' Invalid sizes, buffers that are too small and sources that are no image
' fail with error 1 (ERR is read at once: the next PRINT clears it).
dim as long e
dim as any ptr bad = imagecreate(-1, 5)
e = err
print #9, bad = 0; e
dim as ulong buffer(99)
dim as any ptr nothing
get (0, 0)-(3, 3), buffer
e = err
print #9, "fits"; e
get (0, 0)-(19, 19), buffer
e = err
print #9, "too small"; e
put (0, 0), nothing, pset
e = err
print #9, "not an image"; e
paint (1, 1), "", 3
e = err
print #9, "empty tile"; e
screen 5
e = err
print #9, "no mode 5"; e

' The page as a BMP file and back; an image through BSAVE's memory layout.
dim as ulong saved = checksum()
bsave "page.bmp", nothing
cls
print #9, checksum() = saved
bload "page.bmp"
print #9, checksum() = saved
bsave "spot.bin", spot
dim as any ptr copy = imagecreate(4, 1, &hFFFFFFFF)
bload "spot.bin", copy
print #9, hex(point(1, 0, copy)); " "; hex(point(0, 0, copy))
kill "page.bmp"
kill "spot.bin"
imagedestroy copy
imagedestroy img
imagedestroy spot
imagedestroy one
