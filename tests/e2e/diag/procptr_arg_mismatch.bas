function apply(f as function(byref zz as integer) as double, byval v as double) as double
  dim r as double = f(v)
  return f(v)
end function
