' zqlite dialect: implicit variables with suffixes, GOSUB, DEFINT ranges
OPTION GOSUB
DEFINT A-C
DEFSTR S
a = 5: b = 7
s = "text"
total! = a / b
GOSUB Show
FOR c = 1 TO 3
  GOSUB Accum
NEXT
PRINT "acc"; acc#
ON a - 3 GOSUB One, Two, Three
PRINT LEN(s); s + "!"
x = 1.5 ' INTEGER by default here: rounds to 2
PRINT x * 2; a \ 2
END
Show:
  PRINT a; b; total!; s
  RETURN
Accum:
  acc# = acc# + c / 3
  RETURN
One:
  PRINT "one": RETURN
Two:
  PRINT "two": RETURN
Three:
  PRINT "three": RETURN
