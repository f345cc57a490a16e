' Objects whose default constructor is missing or private.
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
