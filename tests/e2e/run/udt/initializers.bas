' Field initializers fill every new record, STRING ones included; fields
' without one start cleared
TYPE Settings
  width AS INTEGER = 80
  ratio AS DOUBLE = 1.5
  title AS STRING = "untitled"
  code AS STRING * 3 = "abc"
  unset AS INTEGER
END TYPE
DIM s AS Settings
PRINT s.width; s.ratio; " "; s.title; " "; s.code; s.unset
s.title = s.title + "!"
DIM t AS Settings
PRINT t.title; " "; s.title
