' CIRCLE sets the same pixels on every target: the ring of radius 12 (with
' its mirror images), then rings of radius 1 to 60, round and as arcs with an
' aspect, counted and summed by position.
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screenres 64, 48, 8
circle (32, 24), 12, 1
dim as integer count, mirrored
for y as integer = 0 to 47
  for x as integer = 0 to 63
    if point(x, y) = 1 then
      count += 1
      if point(64 - x, y) = 1 andalso point(x, 48 - y) = 1 then mirrored += 1
    end if
  next
next
print #9, count; mirrored

screenres 200, 200, 8
for shape as integer = 0 to 1
  dim as ulong sum
  dim as string counts
  for r as integer = 1 to 60
    cls
    if shape = 0 then circle (100, 100), r, 1 else circle (100, 100), r, 1, 0.5, 4, 0.75
    dim as integer n
    for y as integer = 100 - r - 1 to 100 + r + 1
      for x as integer = 100 - r - 1 to 100 + r + 1
        if point(x, y) = 1 then
          n += 1
          sum = sum * 33 + x * 1000 + y
        end if
      next
    next
    counts &= str(n) & iif(r mod 15 = 0, chr(10), " ")
  next
  print #9, counts; hex(sum)
next
