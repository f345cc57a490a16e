' Names of an EXTERN "C" block link as written: one the assembler reads as
' a register or operand word is an error there (C++ names are mangled, and
' a plain SUB outside the block takes a "$")
EXTERN "C"
DECLARE FUNCTION eax() AS LONG
SUB cx()
END SUB
DIM SHARED rip AS LONG
DECLARE FUNCTION fine ALIAS "fine_c" () AS LONG
DECLARE FUNCTION eaxx() AS LONG
END EXTERN
EXTERN "C++"
DECLARE FUNCTION ecx() AS LONG
END EXTERN
SUB edx()
END SUB
