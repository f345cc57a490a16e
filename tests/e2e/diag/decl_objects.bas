' Objects whose default constructor is missing or private, COMMON objects,
' and values of a type with abstract methods.
type T
  x as integer
  declare constructor(byval v as integer)
private:
  declare constructor()
end type
constructor T()
end constructor
constructor T(byval v as integer)
end constructor
dim a(1 to 2) as T = {1}
dim b as T
type U
  x as integer
  declare constructor(byval v as integer)
end type
constructor U(byval v as integer)
end constructor
dim c(1 to 2) as U = {1}
dim d as U
common shared cm as U
type Shape extends object
  declare abstract sub f()
end type
dim av as Shape
sub takesA(byval x as Shape)
end sub
