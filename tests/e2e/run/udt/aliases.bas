' Type aliases: several names for one type, a fixed-length string alias,
' an alias of a record type, and a pointer alias to a type declared later
TYPE AS LONG Count32, Tally
TYPE Money AS DOUBLE, Name8 AS STRING * 8
TYPE NodePtr AS Node PTR
TYPE Node
  value AS INTEGER
  nxt AS NodePtr
END TYPE
TYPE Record AS Node
DIM a AS Count32 = 2147483647
DIM b AS Tally = a
b = b + 1
DIM m AS Money = 0.1
DIM nm AS Name8 = "aliased-name"
PRINT a; b; m * 3; " "; nm
DIM first AS Record, second AS Node
first.value = 1
second.value = 2
first.nxt = 0
second.nxt = 0
PRINT first.value + second.value; first.nxt = 0
