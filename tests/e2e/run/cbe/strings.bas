' String concatenation, length and comparison
DIM s AS STRING = "foo"
DIM t AS STRING
t = s + "bar"
PRINT t
PRINT t = "foobar"
PRINT "abc" < "abd"
PRINT "x"; "y"; "z"
