' UTF-8 source with a BOM: wide literals, lengths, case, search, conversion
DIM w AS WSTRING * 40 = "Grüße, Καλημέρα"
PRINT w; LEN(w)
PRINT UCASE(w); " "; LCASE(w)
PRINT INSTR(w, "Κ"); MID(w, 8, 4); LEFT(w, 5); RIGHT(w, 3)
DIM n AS STRING = "plain"
DIM mix AS WSTRING * 40 = n & " " & w
PRINT mix; LEN(mix)
DIM codes AS STRING
FOR i AS INTEGER = 1 TO 5
  codes &= HEX(ASC(MID(w, i, 1))) & " "
NEXT
PRINT codes
PRINT WCHR(&h263A); LEN(WCHR(&h263A, &h263B)); WSTR(3.5); LEN(WSTRING(3, &h41))
DIM p AS WSTRING PTR = @w
PRINT (*p)[2]; LEN(*p)
