' GOSUB, RETURN, RETURN to a label, ON ... GOSUB and line-number labels
dim n as integer
n = 1
gosub show
n = 2
gosub show
for k as integer = 0 to 3
  on k gosub first, second
  print "after"; k
next
gosub 100
print "back from 100"
gosub away
print "not reached"
landed:
print "landed"
goto finish
show:
  print "show"; n
  return
first: print "first" : return
second: print "second" : return
100 print "line 100"
return
away:
  print "away"
  return landed
finish:
print "end"
' RETURN with no GOSUB active sets ERR and goes on.
return
e% = err
print "err"; e%
