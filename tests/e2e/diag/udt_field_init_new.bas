type T
  p as integer ptr = new integer
  q as integer ptr = new integer[3]
end type
