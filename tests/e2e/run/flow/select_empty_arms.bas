' CASE arms without statements: a float value tested against integers,
' where the test of an empty arm has nowhere to jump but the next line.
dim z as double = 0
dim n as double = z / z
dim d as double = 2
dim hits as long = 0
select case n
case 1
end select
select case d
case 1
case 2
end select
select case d
case 3
case 2
  hits += 1
end select
select case d * 2
case 4
  hits += 10
case 5
end select
print "ok"; hits
