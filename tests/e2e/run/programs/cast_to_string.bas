' a CAST operator to string serves assignments and PRINT
type T
  v as integer
  declare operator cast() as string
end type
operator T.cast() as string
  return "T" & v
end operator
dim x as T
x.v = 3
dim s as string = x
print s
print x
