' A literal holding zero bytes keeps every byte when assigned, appended,
' concatenated, compared, passed or returned
FUNCTION byv(BYVAL s AS STRING) AS INTEGER
  RETURN LEN(s)
END FUNCTION
FUNCTION byr(s AS STRING) AS INTEGER
  RETURN LEN(s)
END FUNCTION
FUNCTION ret() AS STRING
  RETURN !"r\0s"
END FUNCTION
FUNCTION codes(s AS STRING) AS STRING
  DIM t AS STRING
  FOR i AS INTEGER = 1 TO LEN(s)
    t &= " " & STR(ASC(s, i))
  NEXT
  RETURN t
END FUNCTION
DIM s AS STRING = !"a\0b"
DIM t AS STRING
t = !"xy\0z"
PRINT LEN(s); LEN(t); LEN(!"a\0b"); LEN(s & !"\0q"); LEN(!"\0\0" & s)
t &= !"\0w"
PRINT codes(t); codes(s + !"\0")
PRINT byv(!"p\0q"); byr(!"p\0q"); LEN(ret()); codes(ret())
PRINT LEN(MID(!"ab\0cd", 2)); INSTR(!"ab\0cd", "c"); INSTR(s & !"x\0y", !"\0y")
PRINT (s = !"a\0b"); (s = !"a\0c"); (!"a\0b" = !"a\0c"); (!"a\0b" < !"a\0c"); (!"a\0" > !"a")
DIM a(1) AS STRING = {!"m\0n", "k"}
PRINT LEN(a(0)); LEN(a(1)); LEN(UCASE(!"a\0b"))
SELECT CASE s
CASE !"a\0c": PRINT "wrong"
CASE !"a\0b": PRINT "right"
END SELECT
