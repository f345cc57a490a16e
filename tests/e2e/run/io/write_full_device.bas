' Writes to a full device are not lost in silence: PRINT # sets ERR once the
' buffered data cannot be written, and CLOSE reports the failed final flush.
dim f as integer = freefile
open "/dev/full" for output as #f
dim failed as integer = 0
for i as integer = 1 to 100000
  print #f, "line"; i
  if err <> 0 then failed = err
next
print "print # error"; failed
print "close error"; close(f)

' A flush that fails only at CLOSE.
f = freefile
open "/dev/full" for output as #f
print #f, "short"
print "short line error"; err
print "close error"; close(f)
print "number free again: "; freefile = f
