' GOTO loops, forward jumps and computed ON ... GOTO
dim i as integer = 0
again:
i += 1
if i < 4 then goto again
print "looped to"; i

goto skipped
print "never printed"
skipped:
print "jumped forward"

dim k as integer
dim choices(5) as integer = {0, 1, 2, 3, 4, -1}
for j as integer = 0 to 5
  k = choices(j)
  on k goto one, two, three
  print k; " falls through"
  goto done
one:
  print k; " one"
  goto done
two:
  print k; " two"
  goto done
three:
  print k; " three"
done:
next

' A jump out of nested blocks leaves them properly.
dim total as integer = 0
for a as integer = 1 to 3
  for b as integer = 1 to 3
    total += a * b
    if a * b = 4 then goto leave
  next
next
leave:
print "total"; total
