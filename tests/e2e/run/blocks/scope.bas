' SCOPE blocks: locals shadow outer names, live to END SCOPE and nest.
dim x as integer = 1
dim label as string = "outer"
scope
  dim x as integer = 2
  dim label as string = "inner"
  print x; " "; label
  scope
    dim x as double = 3.5
    print x; " "; label
    x += 1
    print x
  end scope
  print x; " "; label
  x = 20
end scope
print x; " "; label

sub countdown(n as integer)
  dim total as integer = 0
  scope
    dim total as integer = n * 100
    for i as integer = n to 1 step -1
      scope
        dim s as string = "tick" & str(i)
        total += i
        print s; total
      end scope
    next
  end scope
  print "total"; total
end sub
countdown(3)

' A scope left by EXIT still releases its locals.
for k as integer = 1 to 3
  scope
    dim msg as string = "k=" & str(k)
    if k = 2 then exit for
    print msg
  end scope
next
print "done"

' Same-named locals of two module-level blocks, and statics of a scope.
if 1 then
  dim t as string = "a"
  print t
end if
if 1 then
  dim t as integer = 5
  print t
end if
for i as integer = 1 to 2
  scope
    static count as integer
    static nm as string
    count += 1
    nm &= "x"
    print count; " "; nm
  end scope
next
