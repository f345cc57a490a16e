' Parameter lists of definitions and prototypes, and REDIM of a fixed field.
declare sub logf cdecl (byval fmt as zstring ptr, ...)
declare sub logs (byval fmt as zstring ptr, ...)
declare sub logp pascal (byval fmt as zstring ptr, ...)
declare sub logx stdcall (byval fmt as zstring ptr, ...)
declare sub none cdecl (...)
declare sub anon (byval as integer, byref as string)
sub zs (byval z as zstring)
end sub
sub arr1 (byval a() as integer)
end sub
sub arr2 (a(1 to 3) as integer)
end sub
sub kw (byval string as integer)
end sub
sub dflt (byval n as integer = 2, s as string = "x")
end sub
type Q
  a(3) as integer
  declare sub f()
end type
sub Q.f()
  redim a(5)
end sub
