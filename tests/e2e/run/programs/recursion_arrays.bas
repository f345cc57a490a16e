' recursion and arrays: Hanoi, quicksort, matrix product through BYREF arrays
dim shared moves as integer

sub hanoi(byval n as integer, byref src as string, byref dst as string, byref via as string)
  if n = 0 then exit sub
  hanoi(n - 1, src, via, dst)
  moves += 1
  if n = 3 then print "move disc 3 "; src; "->"; dst
  hanoi(n - 1, via, dst, src)
end sub

sub quicksort(a() as integer, byval lo as integer, byval hi as integer)
  if lo >= hi then return
  dim pivot as integer = a((lo + hi) \ 2)
  dim i as integer = lo, j as integer = hi
  while i <= j
    while a(i) < pivot : i += 1 : wend
    while a(j) > pivot : j -= 1 : wend
    if i <= j then
      swap a(i), a(j)
      i += 1
      j -= 1
    end if
  wend
  quicksort(a(), lo, j)
  quicksort(a(), i, hi)
end sub

sub matmul(a() as double, b() as double, c() as double)
  for i as integer = lbound(a, 1) to ubound(a, 1)
    for j as integer = lbound(b, 2) to ubound(b, 2)
      dim s as double = 0
      for k as integer = lbound(a, 2) to ubound(a, 2)
        s += a(i, k) * b(k, j)
      next
      c(i, j) = s
    next
  next
end sub

function fib(byval n as integer) as longint
  if n < 2 then return n
  return fib(n - 1) + fib(n - 2)
end function

hanoi(4, "A", "C", "B")
print "moves:"; moves

dim v(1 to 10) as integer = {42, 7, 19, 3, 88, 7, 61, 0, -5, 23}
quicksort(v(), lbound(v), ubound(v))
for i as integer = 1 to 10
  print v(i);
next
print

dim m1(1 to 2, 1 to 3) as double = {{1, 2, 3}, {4, 5, 6}}
dim m2(1 to 3, 1 to 2) as double = {{7, 8}, {9, 10}, {11, 12}}
dim m3(1 to 2, 1 to 2) as double
matmul(m1(), m2(), m3())
for i as integer = 1 to 2
  print m3(i, 1), m3(i, 2)
next

dim total as longint
for n as integer = 10 to 20 step 5
  print "fib"; n; " ="; fib(n)
  total += fib(n)
next
print "sum"; total
