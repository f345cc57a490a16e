' OPTION ESCAPE turns every literal into an escaped one: each keeps the
' characters after its escapes.
OPTION ESCAPE
s$ = "1\t2\t3"
PRINT LEN(s$); LEN("a\65bc"); LEN("a\x41bc"); LEN("a\u0041bc")
t$ = "x\ty|" + "\&h41\\"
FOR i = 1 TO LEN(t$)
  PRINT ASC(MID$(t$, i, 1));
NEXT
PRINT
PRINT "a\65bc|a\x41bc|"; $"raw\t"
