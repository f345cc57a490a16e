' singly linked list of nodes built with NEW, freed with DELETE
type Node
  value as integer
  nxt as Node ptr
  declare constructor(byval v as integer)
  declare destructor()
end type

dim shared freed as integer

constructor Node(byval v as integer)
  value = v
  nxt = 0
end constructor

destructor Node()
  freed += 1
end destructor

type List
  head as Node ptr
  count as integer
  declare sub push(byval v as integer)
  declare sub append(byval v as integer)
  declare function sum() as integer
  declare sub reverse()
  declare sub show()
  declare destructor()
end type

sub List.push(byval v as integer)
  dim n as Node ptr = new Node(v)
  n->nxt = head
  head = n
  count += 1
end sub

sub List.append(byval v as integer)
  dim n as Node ptr = new Node(v)
  if head = 0 then
    head = n
  else
    dim p as Node ptr = head
    while p->nxt <> 0
      p = p->nxt
    wend
    p->nxt = n
  end if
  count += 1
end sub

function List.sum() as integer
  dim s as integer = 0
  dim p as Node ptr = head
  do while p
    s += p->value
    p = p->nxt
  loop
  return s
end function

sub List.reverse()
  dim prev as Node ptr = 0
  dim cur as Node ptr = head
  while cur
    dim nx as Node ptr = cur->nxt
    cur->nxt = prev
    prev = cur
    cur = nx
  wend
  head = prev
end sub

sub List.show()
  dim p as Node ptr = head
  dim s as string = "["
  while p
    s &= p->value
    if p->nxt then s &= ","
    p = p->nxt
  wend
  print s & "]"; count
end sub

destructor List()
  while head
    dim n as Node ptr = head
    head = head->nxt
    delete n
  wend
  print "list freed"; freed
end destructor

scope
  dim l as List
  for i as integer = 1 to 5
    l.append(i * i)
  next
  l.push(0)
  l.show()
  print "sum ="; l.sum()
  l.reverse()
  l.show()
end scope
print "after scope"; freed
