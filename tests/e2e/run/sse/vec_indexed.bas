' Merged lanes whose operands are array elements and pointer targets:
' each lane is read and written through an index or a pointer.
type V4
  x as single
  y as single
  z as single
  w as single
end type
type V3
  x as single
  y as single
  z as single
end type
type D2
  x as double
  y as double
end type

dim as V4 va(5), vb(5)
dim as V3 ta(4), tb(4)
dim as D2 da(4), db(4)
dim as integer i, j = 3
dim as single s = 0.5
for i = 0 to 5
  vb(i).x = i : vb(i).y = i * 2 : vb(i).z = i - 3 : vb(i).w = 1.5
next
for i = 0 to 4
  tb(i).x = i : tb(i).y = 2 : tb(i).z = 3
  db(i).x = i * 0.5 : db(i).y = -i
  ta(i).x = 7 : ta(i).y = 8 : ta(i).z = 9
next
dim p as V4 ptr = @va(2)

' four lanes from two indexed elements, then through a pointer with a
' replicated scalar
va(j).x = vb(j).x + vb(j + 1).x
va(j).y = vb(j).y + vb(j + 1).y
va(j).z = vb(j).z + vb(j + 1).z
va(j).w = vb(j).w + vb(j + 1).w
p->x = va(j).x * s
p->y = va(j).y * s
p->z = va(j).z * s
p->w = va(j).w * s
print va(j).x; va(j).y; va(j).z; va(j).w; " |"; va(2).x; va(2).y; va(2).z; va(2).w

' three lanes: the element after the destination keeps its value
ta(j).x = tb(j).x - tb(1).x
ta(j).y = tb(j).y - tb(1).y
ta(j).z = tb(j).z - tb(1).z
ta(2).x = ta(j).x
ta(2).y = ta(j).y
ta(2).z = ta(j).z
print ta(2).x; ta(2).y; ta(2).z; " |"; ta(4).x; ta(4).y; ta(4).z

' two double lanes, and sums of indexed products
da(j).x = db(j).x * db(j - 1).x
da(j).y = db(j).y * db(j - 1).y
dim as single t = vb(j).x * vb(2).x + vb(j).y * vb(2).y + vb(j).z * vb(2).z
dim as double d = db(j).x * db(1).x + db(j).y * db(1).y
print da(j).x; da(j).y; t; d
