' Parameter warnings asked for on the command line: no explicit mode, a large
' parameter passed by value, a long list.
type Big
  a(9) as double
end type
sub implicit(n as integer)
end sub
sub byvalue(byval b as Big)
end sub
declare sub proto(byval b as Big)
sub many(byval a as Big, byval b as Big, byval c as Big, byval d as Big, byval e as Big, byval f as Big, byval g as Big)
end sub
dim x
