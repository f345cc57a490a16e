' THREADCALL: arguments of every kind reach the SUB on its own thread.
type Pair
  a as long
  b as double
end type

type Wide
  x as longint
  y as longint
  z as short
end type

sub show(byval n as integer, byval d as double, s as string)
  print "show"; n; d; " "; s
end sub

sub mixed(byval b as byte, byval u as ushort, byval f as single, byval l as longint, byval p as Pair)
  print "mixed"; b; u; f; l; p.a; p.b
end sub

sub bump(byref x as integer)
  x = x * 2
end sub

sub many(byval a as integer, byval b as long, byval c as integer, byval d as integer, _
         byval e as integer, byval f as integer, byval g as integer, byval h as double, byval w as Wide)
  print "many"; a; b; c; d; e; f; g; h; w.x; w.y; w.z
end sub

sub quiet()
  print "quiet"
end sub

dim s as string = "text"
dim x as integer = 20
dim p as Pair
p.a = -7
p.b = 0.25
dim w as Wide
w.x = 100
w.y = 200
w.z = -3

dim t as any ptr = threadcall show(x + 1, 2.5, s)
threadwait t
t = threadcall mixed(-5, 65535, 1.5, 1234567890123, p)
threadwait t
t = threadcall bump(x)
threadwait t
print "x ="; x
t = threadcall many(1, 2, 3, 4, 5, 6, 7, 8.5, w)
threadwait t
t = threadcall show(3, -1, "literal " + s)
threadwait t
t = threadcall show(4, 0, ucase(s))
threadwait t
t = threadcall quiet
threadwait t
t = threadcall quiet()
threadwait t
