' Variables of one name in two namespaces and in the global one, each its
' own, together with procedure locals and block locals of that name.
NAMESPACE A
  DIM count AS INTEGER = 1
  DIM SHARED total AS DOUBLE = 1.5
  SUB Bump()
    count += 10
  END SUB
END NAMESPACE
NAMESPACE B
  DIM count AS INTEGER = 2
  DIM total AS STRING * 4 = "b"
  NAMESPACE Inner
    DIM count AS INTEGER = 3
  END NAMESPACE
END NAMESPACE
DIM SHARED count AS INTEGER = 4
DIM total AS LONG = 5
SUB Show()
  DIM count AS INTEGER = 6
  PRINT count; A.count; B.count; B.Inner.count; .count
END SUB
A.Bump()
Show()
PRINT count; A.count; B.count; B.Inner.count; A.total; B.total; total
SCOPE
  DIM count AS INTEGER = 7
  PRINT count
END SCOPE
PRINT count
