' A link name the assembler reads as a register or operand word, given by
' ALIAS, cannot be written in Intel syntax: an error, not an assembler failure
SUB foo ALIAS "cx" (n AS INTEGER)
  PRINT n
END SUB
DECLARE FUNCTION bar ALIAS "EAX" () AS INTEGER
EXTERN v ALIAS "rip" AS LONG
EXTERN w ALIAS "Offset" AS LONG
SUB fine ALIAS "cxx" ()
END SUB
