' Overloads must differ in their parameters, and the first procedure of a
' name must itself be marked OVERLOAD before others may join it.
sub f overload (byval a as integer)
end sub
sub f overload (byval a as string)
end sub
sub f overload (byval a as integer)
end sub
dim d as double
f d
f
sub g(byval a as integer)
end sub
sub g overload (byval a as double)
end sub
declare function h overload (byval a as integer) as integer
declare function h overload (byval a as integer) as double
