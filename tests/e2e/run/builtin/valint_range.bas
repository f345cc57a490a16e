' VALINT reads decimal text as a 32-bit unsigned long does on every target:
' a sign wraps, and a number past 32 bits saturates.
DIM texts(9) AS STRING = {"99999999999", "-99999999999", "4294967295", "4294967296", "-5", _
                          " +12", "-", "- 5", "2147483648", "&HFFFFFFFF"}
FOR i AS INTEGER = 0 TO 9
  PRINT "["; texts(i); "]"; VALINT(texts(i)); VALUINT(texts(i)); VALINT(WSTR(texts(i)))
NEXT
