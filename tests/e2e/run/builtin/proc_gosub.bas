' GOSUB inside a SUB, and a local error handler
sub work(byval n as integer)
  dim k as integer
  k = n
  gosub bump
  gosub bump
  print "k ="; k
  exit sub
bump:
  k = k * 10
  return
end sub
sub risky
  on local error goto oops
  error 7
  print "not here"
  exit sub
oops:
  dim e as integer
  e = err
  print "local handler"; e
end sub
work 3
risky
print "done"
