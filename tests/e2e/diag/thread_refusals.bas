' THREADCALL refuses what its runtime cannot pass.
type Pair
  a as long
  b as double
end type
type Named
  n as string
  k as long
end type
union Either
  i as long
  d as double
end union

sub worker(byval n as long)
end sub
function f(byval n as long) as long
  return n
end function
sub sc stdcall(byval n as long)
end sub
sub sp2 pascal(byval n as long)
end sub
sub flag(byval b as boolean)
end sub
sub rec(byval p as Named)
end sub
sub un(byval e as Either)
end sub

dim t as any ptr
t = threadcall worker
t = threadcall f(1)
t = threadcall sc(1)
t = threadcall sp2(1)
t = threadcall flag(0)
dim nm as Named
t = threadcall rec(nm)
dim e as Either
t = threadcall un(e)
t = threadcall worker(1
