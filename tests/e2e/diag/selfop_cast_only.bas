' A self-operator on a record that converts only by CAST: the sum is a number
' and the store back fails; the error is reported once and nothing is freed twice.
type Counter
  n as integer
  declare operator cast() as integer
end type
operator Counter.cast() as integer
  return n
end operator
dim c as Counter
c += 1
