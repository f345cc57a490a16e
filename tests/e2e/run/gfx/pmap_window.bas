' PMAP maps back to logical coordinates with the window's scale kept in double
' precision: the single result is the correctly rounded one on every target.
' The results go to the console device: PRINT would draw them onto the page that is checked.
open cons for output as #9
screenres 64, 48
window screen (-10, -10)-(10, 10)
dim as double d = pmap(32, 2)
print #9, pmap(32, 2); pmap(24, 3); d
print #9, pmap(0.1587302, 0); pmap(0.212766, 1)
window (-10, -10)-(10, 10)
print #9, pmap(24, 3); pmap(47, 3); pmap(63, 2)
