' What a classic program meets that this language defines differently from
' QBasic, one line each, as the README lists them.
LINE INPUT "Name"; n$
PRINT "["; n$; "]"
LINE INPUT "Town: ", t$
PRINT "["; t$; "]"
INPUT "Number"; x
PRINT x
PRINT SQR(-1), LOG(0), ERR
PRINT VAL(" 12 34"), INSTR("abc", "")
a% = 7
PRINT a% ^ -1, SQR(a%), LOG(a%), ATN(a%)
PRINT CSNG(SQR(a%))
PRINT FRE(0) > 0, FRE(-1) > 0
