' Runs of float stores the vectoriser merges, and runs it must leave
' scalar; every line prints what the scalar statements compute.
type V4
  x as single
  y as single
  z as single
  w as single
end type
type D3
  x as double
  y as double
  z as double
end type
type Mixed
  s as single
  d as double
end type

dim as V4 a, b, c, e
dim k as single = 2.5
b.x = 1.5 : b.y = 2.25 : b.z = -3 : b.w = 4.125
c.x = 0.5 : c.y = 10 : c.z = 7.75 : c.w = -1

' four lanes, then a run of two with a replicated scalar and constant
a.x = b.x + c.x
a.y = b.y + c.y
a.z = b.z + c.z
a.w = b.w + c.w
e.x = a.x * k - 1
e.y = a.y * k - 1
print a.x; a.y; a.z; a.w
print e.x; e.y

' three lanes stored without touching the fourth
e.w = 99
e.x = b.x / c.x
e.y = b.y / c.y
e.z = b.z / c.z
print e.x; e.y; e.z; e.w

' doubles: two lanes, the third a run of its own
dim as D3 p, q, r
q.x = 1.1 : q.y = 2.2 : q.z = 3.3
r.x = 0.25 : r.y = 0.5 : r.z = 0.75
p.x = q.x - r.x
p.y = q.y - r.y
p.z = q.z - r.z
print p.x; p.y; p.z

' a sum of adjacent products becomes a horizontal add
dim d as single
d = b.x * c.x + b.y * c.y + b.z * c.z + b.w * c.w
print d
dim dd as double = q.x * r.x + q.y * r.y
print dd

' refused: a lane reads what an earlier lane writes
a.x = a.w + c.x
a.y = a.x + c.y
print a.x; a.y

' refused: a gap of one field
a.x = b.x + 1
a.z = b.z + 1
print a.x; a.z

' refused: operands of different types
dim m as Mixed
m.s = b.x + c.x
m.d = b.y + c.y
print m.s; m.d

' refused: a label between the statements
dim n as integer
a.x = 0
again:
a.y = a.y + 1
n += 1
if n < 3 then goto again
print a.x; a.y

' array elements in a row
dim arr(0 to 3) as single
dim src(0 to 3) as single = {1, 2, 3, 4}
arr(0) = src(0) * 2
arr(1) = src(1) * 2
arr(2) = src(2) * 2
arr(3) = src(3) * 2
print arr(0); arr(1); arr(2); arr(3)
