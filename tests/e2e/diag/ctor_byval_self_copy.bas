type T
 x as integer
 declare destructor
end type
destructor T
end destructor
constructor T(byval v as T)
 dim b as T
 var c = b
end constructor
