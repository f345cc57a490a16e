' Escaped literals keep every character after each escape: the length and
' the codes of named, decimal, hexadecimal, octal, binary and Unicode escapes,
' in narrow and wide literals, in variables, constants and folded joins.
SUB Show(BYREF s AS STRING)
  PRINT LEN(s); ":";
  FOR i AS INTEGER = 1 TO LEN(s)
    PRINT ASC(s, i);
  NEXT
  PRINT
END SUB
SUB ShowW(BYREF w AS WSTRING)
  PRINT LEN(w); ":";
  FOR i AS INTEGER = 1 TO LEN(w)
    PRINT ASC(w, i);
  NEXT
  PRINT
END SUB

PRINT !"x\ty|"
DIM s AS STRING = !"1\t2\t3"
Show s
Show !"a\65bc"
Show !"a\x41bc"
Show !"a\&h41\&o101\&b1000001bc"
Show !"q\"q\\b\r\n"
CONST k = !"k\x4B\107"
Show k
Show !"a\tb" + !"\65c"
Show "plain\t"
DIM w AS WSTRING * 20 = !"w\u00e9\x41z"
ShowW w
ShowW WSTR(!"a\u0041bc")
ShowW !"\u20ACx\65"
