' A refused field initialiser that holds NEW frees its hidden scope.
sub f()
  dim k as integer = 4
  type T
    p as integer ptr = new integer(k)
    q as integer ptr = new integer[k]
  end type
end sub
