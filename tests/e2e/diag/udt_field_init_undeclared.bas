type T
 x as integer = v
end type
sub s
