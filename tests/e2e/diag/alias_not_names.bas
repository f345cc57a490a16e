' An ALIAS goes as it stands into the C, the IR and the assembly, which read
' only plain names: any other text is an error, not a failure of gcc, llc or as
DECLARE FUNCTION f ALIAS "a&b" () AS LONG
DECLARE FUNCTION g ALIAS "café" () AS LONG
SUB s ALIAS "two words" ()
END SUB
DECLARE SUB d ALIAS "1st" ()
EXTERN v ALIAS "v.w" AS LONG
TYPE T ALIAS "T-1"
  x AS LONG
END TYPE
ENUM E ALIAS "E+"
  one
END ENUM
NAMESPACE n ALIAS "n:m"
END NAMESPACE
DECLARE FUNCTION fine ALIAS "$Fine_2" () AS LONG
EXTERN ok ALIAS "_ok9" AS LONG
