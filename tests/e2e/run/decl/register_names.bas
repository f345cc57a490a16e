' Module-level variables and procedures named like the assembler's registers
' (a warning each) and operand words, or like the C output's string type,
' still build and run under every back end
DIM SHARED dx(3) AS INTEGER = {1, 2, -1, -2}
DIM SHARED cx AS LONG = 40
DIM SHARED qword AS STRING
DIM al AS DOUBLE = 0.5
DIM SHARED near AS INTEGER = 7, flat AS INTEGER = 1

SUB offset(n AS INTEGER)
  near += n
  flat *= n
END SUB

SUB bx(n AS INTEGER)
  cx += n
  qword &= STR(n)
END SUB

FUNCTION esi(a AS INTEGER) AS INTEGER
  RETURN a + dx(a MOD 4)
END FUNCTION

FUNCTION rip() AS STRING
  RETURN "[" & qword & "]"
END FUNCTION

FUNCTION zqstring(s AS STRING) AS STRING
  RETURN UCASE(s)
END FUNCTION

DIM p AS SUB(AS INTEGER) = @bx
FOR i AS INTEGER = 0 TO 3
  bx(esi(i))
NEXT
p(2)
offset(3)
PRINT cx; " "; rip(); al * 4; near; flat; " "; zqstring("end")
