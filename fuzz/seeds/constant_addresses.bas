' Reads and writes through constant addresses in every shape: the program
' faults if the branch runs, but every back end must build it.
type Pair
  a as short
  b as long
end type
const A = 4096
dim flag as long
if flag then
  poke 1, 255
  print peek(4096)
  *cptr(integer ptr, 4096) = *cptr(integer ptr, 4096) + 1
  poke A, peek(A + 1)
  dim p as integer ptr = @*cptr(integer ptr, A)
  swap *cptr(long ptr, A), *cptr(long ptr, A + 4)
  print *cptr(zstring ptr, A)
  cptr(Pair ptr, A)->b += 1
  print cptr(integer ptr, A)[3]
  with *cptr(Pair ptr, A)
    .a = 2
  end with
  print *cptr(double ptr, A) + *cptr(single ptr, A)
  *cptr(longint ptr, A) = 5
  print *cptr(longint ptr, A) * 3
  print *cptr(wstring ptr, A)
  print len(*cptr(string ptr, A))
  print p
end if
print "ok"
