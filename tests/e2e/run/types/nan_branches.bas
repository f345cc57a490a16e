' A NaN operand in IF, loops, NOT and SELECT CASE gives the same truth as the
' comparison's value: only <> holds.
dim z as double = 0
dim n as double = z / z
if n > 1 then print "gt" else print "not gt"
if n < 1 then print "lt" else print "not lt"
if n = 1 then print "eq" else print "not eq"
if n <> 1 then print "ne" else print "not ne"
if n >= 1 then print "ge" else print "not ge"
if n <= 1 then print "le" else print "not le"
print n > 1; n < 1; n = 1; n <> 1
print not (n > 1); not (n = 1)
if not (n > 1) then print "not (n > 1) holds"
dim i as long = 0
do while n > 1
  i += 1
  if i > 3 then exit do
loop
print "loop ran"; i
select case n
case 1 to 5: print "in 1 to 5"
case is > 0: print "positive"
case is <= 0: print "not positive"
case else: print "else"
end select
select case n
case is < 1: print "below 1"
end select
dim s as single = n
if s >= 0 then print "single ge" else print "single not ge"
select case 3.0
case 1 to 5: print "3 in 1 to 5"
end select
