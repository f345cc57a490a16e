' The conversion functions take texts too, through the VAL family
DIM s AS STRING = "  -42.75xyz"
DIM z AS ZSTRING * 8 = "255"
DIM w AS WSTRING * 8 = "1e3"
DIM f AS STRING * 6 = "&h7F"
PRINT CINT(s); CLNG(s); CLNGINT(s); CDBL(s); CSNG(s)
PRINT CUBYTE(z); CBYTE(z); CUSHORT(z); CULNG(z); CULNGINT(z)
PRINT CDBL(w); CINT(w); CSNG(w)
PRINT CINT(f); CBOOL(f); CBOOL(""); CBOOL("0")
PRINT CINT("12.7") + 1; CDBL("3.25") * 2; CLNGINT("9223372036854775807")
PRINT CINT<8>("300"); CUINT<16>("70000")
