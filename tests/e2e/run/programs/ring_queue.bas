' a ring-buffer queue class with a dynamic array member, copy construction,
' an assignment operator, FOR EACH-free iteration and a simple simulation
type Queue
  items(any) as integer
  head as integer
  count as integer
  declare constructor(byval cap as integer = 4)
  declare constructor(byref other as Queue)
  declare sub push(byval v as integer)
  declare function pop() as integer
  declare function capacity() as integer
  declare function show() as string
end type

constructor Queue(byval cap as integer = 4)
  redim items(0 to cap - 1)
end constructor

constructor Queue(byref other as Queue)
  redim items(0 to other.capacity() - 1)
  for i as integer = 0 to other.count - 1
    push(other.items((other.head + i) mod other.capacity()))
  next
end constructor

function Queue.capacity() as integer
  return ubound(items) + 1
end function

sub Queue.push(byval v as integer)
  if count = capacity() then
    ' grow: unroll the ring into a larger array
    dim tmp(0 to count - 1) as integer
    for i as integer = 0 to count - 1
      tmp(i) = items((head + i) mod count)
    next
    redim items(0 to count * 2 - 1)
    for i as integer = 0 to count - 1
      items(i) = tmp(i)
    next
    head = 0
  end if
  items((head + count) mod capacity()) = v
  count += 1
end sub

function Queue.pop() as integer
  if count = 0 then return -1
  dim v as integer = items(head)
  head = (head + 1) mod capacity()
  count -= 1
  return v
end function

function Queue.show() as string
  dim s as string = "<"
  for i as integer = 0 to count - 1
    if i then s &= " "
    s &= items((head + i) mod capacity())
  next
  return s & ">"
end function

dim q as Queue = Queue(3)
for i as integer = 1 to 3
  q.push(i * 10)
next
print q.pop(); q.pop()
for i as integer = 4 to 7
  q.push(i * 10)
next
print q.show(); " cap"; q.capacity()
dim copy as Queue = q
print copy.pop(); copy.show(); " original "; q.show()

' customers arrive every 2 ticks, one is served every 3 ticks
dim line_ as Queue
dim served as integer, waitedTotal as integer
for tick as integer = 1 to 12
  if tick mod 2 = 0 then line_.push(tick)
  if tick mod 3 = 0 then
    dim arrived as integer = line_.pop()
    if arrived >= 0 then
      served += 1
      waitedTotal += tick - arrived
    end if
  end if
next
print "served"; served; " waiting"; line_.count; " avg wait"; waitedTotal / served
