' A value that no field takes, returned or assigned to a record result
TYPE R
  a AS INTEGER
END TYPE
FUNCTION f() AS R
  RETURN TYPE 1
END FUNCTION
FUNCTION g() AS R
  g = TYPE 1
END FUNCTION
FUNCTION h() AS R
  RETURN TYPE(3)
END FUNCTION
DIM x AS R
x = TYPE 1
